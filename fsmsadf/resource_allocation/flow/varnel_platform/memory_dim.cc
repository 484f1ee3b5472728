// MemoryDimAlgoVarnelPlatform: the Varnel buffer split, not built yet.
#include "fsmsadf/resource_allocation/flow/varnel_platform/memory_dim.h"

#include "fsmsadf/resource_allocation/flow/unavailable.h"

namespace FSMSADF
{

MemoryDimAlgoVarnelPlatform::MemoryDimAlgoVarnelPlatform() = default;

MemoryDimAlgoVarnelPlatform::~MemoryDimAlgoVarnelPlatform() = default;

bool MemoryDimAlgoVarnelPlatform::estimateStorageDistribution()
{
    return stepNotAvailable("Estimating the storage distribution");
}

} // namespace FSMSADF
