// BindingAwareGraphVirtualPlatform: the binding-aware graph of the Virtual
// platform type. It uses every model of the base class unchanged: TDMA
// response times on the actors and the bandwidth-based connection chain.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VIRTUAL_PLATFORM_BINDING_AWARE_GRAPH_BINDING_AWARE_GRAPH_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VIRTUAL_PLATFORM_BINDING_AWARE_GRAPH_BINDING_AWARE_GRAPH_H

#include "fsmsadf/resource_allocation/flow/base_platform/binding_aware_graph.h"

namespace FSMSADF
{

class BindingAwareGraphVirtualPlatform : public BindingAwareGraphBase
{
public:
    explicit BindingAwareGraphVirtualPlatform(PlatformBinding *pb) : BindingAwareGraphBase(pb) {}
    ~BindingAwareGraphVirtualPlatform() override;

    // Whether an actor with `et` units of work has a finite response time
    // on p with the slice (the rule of modelActorOnProcessor).
    static bool hasFiniteResponseTime(const Processor *p, int slice, int et);
};

} // namespace FSMSADF

#endif
