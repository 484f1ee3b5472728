// PlatformBindings: the flow's list of platform bindings, owned by the flow
// object and changed in place by its algorithm objects. The binding named
// "initial" is the starting point of every flow and stays first; the
// algorithms replace only the bindings after it.
//
// Also the look-ups and the start of the list that both algorithm objects
// share.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_PLATFORM_BINDINGS_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_PLATFORM_BINDINGS_H

#include <list>
#include <memory>

#include "fsmsadf/resource_allocation/platform/platform_binding.h"

namespace FSMSADF
{

typedef std::list<std::unique_ptr<PlatformBinding>> PlatformBindings;

// The first binding of that name in the list; throws CException when there
// is none, or no list.
PlatformBinding *findPlatformBinding(const PlatformBindings *bindings, const CString &name);
// The first binding named "initial"; throws CException when there is none,
// or no list.
PlatformBinding *findInitialPlatformBinding(const PlatformBindings *bindings);
// On an empty list, appends a binding "initial" with a tile binding per
// tile and a connection binding per connection and nothing bound; a list
// that holds bindings is left as it is.
void addInitialPlatformBindingWhenEmpty(PlatformBindings &bindings, PlatformGraph *platformGraph,
                                        Graph *applicationGraph);

} // namespace FSMSADF

#endif
