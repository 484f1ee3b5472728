// TileBindingAlgoVirtualPlatform: candidates of the platform's class; the schedule
// construction and the throughput check are in time_slice_allocation.cc.
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"

#include "fsmsadf/resource_allocation/flow/virtual_platform/graph_binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/time_slice_allocation.h"

namespace FSMSADF
{

TileBindingAlgoVirtualPlatform::TileBindingAlgoVirtualPlatform()
{
    static const VirtualSearchRule rule;
    sliceRule = &rule;
}

TileBindingAlgoVirtualPlatform::~TileBindingAlgoVirtualPlatform() = default;

GraphBindingBase *TileBindingAlgoVirtualPlatform::createGraphBinding(PlatformBinding *binding)
{
    return new GraphBindingVirtualPlatform(binding);
}

} // namespace FSMSADF
