// MemoryDimAlgoVirtualPlatform: memory dimensioning for the Virtual
// platform type, which splits a channel's storage over its buffers by the
// rule of the base class.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VIRTUAL_PLATFORM_MEMORY_DIM_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VIRTUAL_PLATFORM_MEMORY_DIM_H

#include "fsmsadf/resource_allocation/flow/base_platform/tile/memory_dim.h"

namespace FSMSADF
{

class MemoryDimAlgoVirtualPlatform : public MemoryDimAlgoBase
{
public:
    MemoryDimAlgoVirtualPlatform();
    ~MemoryDimAlgoVirtualPlatform() override;
};

} // namespace FSMSADF

#endif
