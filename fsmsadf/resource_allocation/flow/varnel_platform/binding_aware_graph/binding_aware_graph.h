// BindingAwareGraphVarnelPlatform: the binding-aware graph of the Varnel
// platform type. Its processors divide the TDMA slice into slots of a fixed
// length, each preceded by a context switch, and count an actor's work in
// whole slots; a channel on a connection is moved by DMA, through a forward
// chain (source stage, DMA engine, network, destination stage) and a return
// chain ("be_") that gives the destination buffer's space back to the
// source. The tile model and everything else come from the base class.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VARNEL_PLATFORM_BINDING_AWARE_GRAPH_BINDING_AWARE_GRAPH_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VARNEL_PLATFORM_BINDING_AWARE_GRAPH_BINDING_AWARE_GRAPH_H

#include "fsmsadf/resource_allocation/flow/base_platform/binding_aware_graph.h"

namespace FSMSADF
{

class BindingAwareGraphVarnelPlatform : public BindingAwareGraphBase
{
public:
    explicit BindingAwareGraphVarnelPlatform(PlatformBinding *pb) : BindingAwareGraphBase(pb) {}
    ~BindingAwareGraphVarnelPlatform() override;

    void modelActorOnProcessor(Actor *a, Processor *p, Scenario *s) override;
    void modelChannelOnConnection(Channel *c, ChannelBindingConstraints *cbc, Connection *conn,
                                  Scenario *s) override;

    // Worst-case response time of `et` units of work when the slice holds
    // n = floor(slice / (slotLength + cso)) slots, each of slotLength units
    // of work after a context switch: whole wheels for every n x slotLength
    // units, the rest in whole slots after one more wait. Closed form in 64
    // bits; nothing when et > 0 and n x slotLength <= 0.
    static std::optional<int64_t> responseTime(int et, int cso, int slotLength, int slice, int wheel);
    // Whether an actor with `et` units of work can be modelled on p with
    // the slice and gets a finite response time there.
    static bool hasFiniteResponseTime(const Processor *p, int slice, int et);
};

} // namespace FSMSADF

#endif
