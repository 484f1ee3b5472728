// fsmsadf/resource_allocation/flow/varnel_platform: the Varnel type's memory dimensioning, tile binding, time slices.
//
// TileBindingAlgoVarnelPlatform: the tile binding for the Varnel platform type.
// Its schedule construction walks down from the largest TDMA slice in steps of one slot plus one context switch;
// its throughput check models the binding on a binding-aware graph of the
// Varnel platform.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VARNEL_PLATFORM_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VARNEL_PLATFORM_BINDING_H

#include "fsmsadf/resource_allocation/flow/base_platform/tile/binding.h"

namespace FSMSADF
{

class TileBindingAlgoVarnelPlatform : public TileBindingAlgoBase
{
public:
    TileBindingAlgoVarnelPlatform();
    ~TileBindingAlgoVarnelPlatform() override;

    // A candidate of this platform's class.
    GraphBindingBase *createGraphBinding(PlatformBinding *binding) override;
    // Flow state 7 and the throughput check of a binding; defined in
    // time_slice_allocation.cc.
    bool constructTileSchedules(unsigned int maxNrBindings) override;
    double analyzeThroughput(PlatformBinding *binding) override;
};

} // namespace FSMSADF

#endif
