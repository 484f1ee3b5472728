// TileBindingAlgoVarnelPlatform: the schedule construction is not built yet.
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding.h"

#include "fsmsadf/resource_allocation/flow/unavailable.h"

namespace FSMSADF
{

TileBindingAlgoVarnelPlatform::TileBindingAlgoVarnelPlatform() = default;

TileBindingAlgoVarnelPlatform::~TileBindingAlgoVarnelPlatform() = default;

bool TileBindingAlgoVarnelPlatform::constructTileSchedules(unsigned int)
{
    return stepNotAvailable("Constructing schedules per tile");
}

} // namespace FSMSADF
