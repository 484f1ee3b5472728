// MemoryDimAlgoVirtualPlatform: everything comes from the base class.
#include "fsmsadf/resource_allocation/flow/virtual_platform/memory_dim.h"

namespace FSMSADF
{

MemoryDimAlgoVirtualPlatform::MemoryDimAlgoVirtualPlatform() = default;

MemoryDimAlgoVirtualPlatform::~MemoryDimAlgoVirtualPlatform() = default;

} // namespace FSMSADF
