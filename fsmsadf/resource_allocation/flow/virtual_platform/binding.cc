// TileBindingAlgoVirtualPlatform: the schedule construction is not built yet.
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"

#include "fsmsadf/resource_allocation/flow/unavailable.h"

namespace FSMSADF
{

TileBindingAlgoVirtualPlatform::TileBindingAlgoVirtualPlatform() = default;

TileBindingAlgoVirtualPlatform::~TileBindingAlgoVirtualPlatform() = default;

bool TileBindingAlgoVirtualPlatform::constructTileSchedules(unsigned int)
{
    return stepNotAvailable("Constructing schedules per tile");
}

} // namespace FSMSADF
