// MemoryDimAlgoVarnelPlatform: memory dimensioning for the Varnel platform
// type. It differs from the base class only in how the storage of a
// channel is split over its source, destination and in-tile buffers.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VARNEL_PLATFORM_MEMORY_DIM_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VARNEL_PLATFORM_MEMORY_DIM_H

#include "fsmsadf/resource_allocation/flow/base_platform/tile/memory_dim.h"

namespace FSMSADF
{

class MemoryDimAlgoVarnelPlatform : public MemoryDimAlgoBase
{
public:
    MemoryDimAlgoVarnelPlatform();
    ~MemoryDimAlgoVarnelPlatform() override;

    // Flow state 3 with the Varnel buffer split.
    bool estimateStorageDistribution() override;

    // src = Rsrc, dst = Rdst, mem = the storage left by both (S - Rsrc -
    // Rdst) when that is larger than M, else M, and at least T.
    static BufferSizeVector splitStorage(const ChannelStorage &c);
};

} // namespace FSMSADF

#endif
