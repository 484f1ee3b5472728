// TileBindingAlgoVarnelPlatform: candidates of the platform's class; the
// schedule construction is not built yet.
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding.h"

#include "fsmsadf/resource_allocation/flow/unavailable.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/graph_binding.h"

namespace FSMSADF
{

TileBindingAlgoVarnelPlatform::TileBindingAlgoVarnelPlatform() = default;

TileBindingAlgoVarnelPlatform::~TileBindingAlgoVarnelPlatform() = default;

GraphBindingBase *TileBindingAlgoVarnelPlatform::createGraphBinding(PlatformBinding *binding)
{
    return new GraphBindingVarnelPlatform(binding);
}

bool TileBindingAlgoVarnelPlatform::constructTileSchedules(unsigned int)
{
    return stepNotAvailable("Constructing schedules per tile");
}

} // namespace FSMSADF
