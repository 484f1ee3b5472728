// BindingAwareGraphVirtualPlatform: nothing beyond the base models.
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding_aware_graph/binding_aware_graph.h"

namespace FSMSADF
{

BindingAwareGraphVirtualPlatform::~BindingAwareGraphVirtualPlatform() = default;

// Unlike the Varnel check, this has no separate test on the slice and no slot length: the base
// class's responseTime alone decides.
bool BindingAwareGraphVirtualPlatform::hasFiniteResponseTime(const Processor *p, int slice, int et)
{
    return responseTime(et, p->getContextSwitchOverhead(), slice, p->getWheelsize()).has_value();
}

} // namespace FSMSADF
