// TileBindingAlgoVarnelPlatform: candidates of the platform's class; the schedule
// construction and the throughput check are in time_slice_allocation.cc.
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding.h"

#include "fsmsadf/resource_allocation/flow/varnel_platform/graph_binding.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/time_slice_allocation.h"

namespace FSMSADF
{

TileBindingAlgoVarnelPlatform::TileBindingAlgoVarnelPlatform()
{
    static const VarnelSearchRule rule;
    sliceRule = &rule;
}

TileBindingAlgoVarnelPlatform::~TileBindingAlgoVarnelPlatform() = default;

GraphBindingBase *TileBindingAlgoVarnelPlatform::createGraphBinding(PlatformBinding *binding)
{
    return new GraphBindingVarnelPlatform(binding);
}

} // namespace FSMSADF
