// fsmsadf/resource_allocation/flow/virtual_platform: the Virtual type's memory dimensioning, tile binding, time slices.
//
// TileBindingAlgoVirtualPlatform: the tile binding for the Virtual platform type.
// Its schedule construction bisects between the smallest and the largest TDMA slice;
// its throughput check models the binding on a binding-aware graph of the
// Virtual platform.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VIRTUAL_PLATFORM_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VIRTUAL_PLATFORM_BINDING_H

#include "fsmsadf/resource_allocation/flow/base_platform/tile/binding.h"

namespace FSMSADF
{

class TileBindingAlgoVirtualPlatform : public TileBindingAlgoBase
{
public:
    TileBindingAlgoVirtualPlatform();
    ~TileBindingAlgoVirtualPlatform() override;

    // A candidate of this platform's class.
    GraphBindingBase *createGraphBinding(PlatformBinding *binding) override;
    // Flow state 7 and the throughput check of a binding; defined in
    // time_slice_allocation.cc.
    bool constructTileSchedules(unsigned int maxNrBindings) override;
    double analyzeThroughput(PlatformBinding *binding) override;
};

} // namespace FSMSADF

#endif
