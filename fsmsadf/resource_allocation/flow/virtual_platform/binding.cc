// TileBindingAlgoVirtualPlatform: candidates of the platform's class; the
// schedule construction is not built yet.
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"

#include "fsmsadf/resource_allocation/flow/unavailable.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/graph_binding.h"

namespace FSMSADF
{

TileBindingAlgoVirtualPlatform::TileBindingAlgoVirtualPlatform() = default;

TileBindingAlgoVirtualPlatform::~TileBindingAlgoVirtualPlatform() = default;

GraphBindingBase *TileBindingAlgoVirtualPlatform::createGraphBinding(PlatformBinding *binding)
{
    return new GraphBindingVirtualPlatform(binding);
}

bool TileBindingAlgoVirtualPlatform::constructTileSchedules(unsigned int)
{
    return stepNotAvailable("Constructing schedules per tile");
}

} // namespace FSMSADF
