// GraphBindingVirtualPlatform: the candidate bindings of the Virtual platform
// type. They bind like the base class; the class only carries the platform
// type through every clone, so that the later steps of the flow model each
// candidate for this platform.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VIRTUAL_PLATFORM_GRAPH_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VIRTUAL_PLATFORM_GRAPH_BINDING_H

#include "fsmsadf/resource_allocation/flow/base_platform/tile/graph_binding.h"

namespace FSMSADF
{

class GraphBindingVirtualPlatform : public GraphBindingBase
{
public:
    explicit GraphBindingVirtualPlatform(const PlatformBinding *binding);
    ~GraphBindingVirtualPlatform() override;

    GraphBindingBase *clone() const override;

private:
    GraphBindingVirtualPlatform(const PlatformBinding *binding, CloneTag tag);
};

} // namespace FSMSADF

#endif
