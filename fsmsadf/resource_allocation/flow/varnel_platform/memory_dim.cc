// MemoryDimAlgoVarnelPlatform: the source and destination buffers hold one
// firing's worth of tokens (the port rates), the source buffer also the
// channel's initial tokens; the in-tile buffer takes the rest of the
// selected storage, at least the lowest positive point and the initial
// tokens.
#include "fsmsadf/resource_allocation/flow/varnel_platform/memory_dim.h"

#include <algorithm>

namespace FSMSADF
{

MemoryDimAlgoVarnelPlatform::MemoryDimAlgoVarnelPlatform() = default;

MemoryDimAlgoVarnelPlatform::~MemoryDimAlgoVarnelPlatform() = default;

BufferSizeVector MemoryDimAlgoVarnelPlatform::splitStorage(const ChannelStorage &c)
{
    BufferSizeVector sizes;
    // A channel between tiles starts with its initial tokens in the source
    // buffer: one that cannot hold them could never be modelled, whatever
    // storage distribution were selected.
    sizes[BufferLocation::Src] = std::max(c.Rsrc, c.T);
    sizes[BufferLocation::Dst] = c.Rdst;
    unsigned int mem = c.M;
    // Unsigned 32-bit throughout, as the sizes are.
    if (c.Rsrc + c.Rdst < c.S && c.S - c.Rsrc - c.Rdst > c.M)
        mem = c.S - c.Rsrc - c.Rdst;
    if (mem < c.T)
        mem = c.T;
    sizes[BufferLocation::Mem] = mem;
    return sizes;
}

bool MemoryDimAlgoVarnelPlatform::estimateStorageDistribution()
{
    return estimateStorageWith(&MemoryDimAlgoVarnelPlatform::splitStorage);
}

} // namespace FSMSADF
