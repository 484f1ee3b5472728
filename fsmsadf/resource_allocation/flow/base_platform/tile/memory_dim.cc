// MemoryDimAlgoBase: input checks, the starting binding and the look-ups.
// The three flow steps are not built yet and fail as not available.
#include "fsmsadf/resource_allocation/flow/base_platform/tile/memory_dim.h"

#include "base/exception/exception.h"
#include "fsmsadf/resource_allocation/flow/unavailable.h"

namespace FSMSADF
{

MemoryDimAlgoBase::MemoryDimAlgoBase() : applicationGraph(nullptr), platformGraph(nullptr), platformBindings(nullptr)
{
}

MemoryDimAlgoBase::~MemoryDimAlgoBase() = default;

void MemoryDimAlgoBase::init()
{
    if (applicationGraph == nullptr)
        throw CException("No application graph given.");
    if (!applicationGraph->hasIsolatedScenarios())
        throw CException("Graph has no isolated scenarios.");
    if (platformGraph == nullptr)
        throw CException("No platform graph given.");
    if (platformBindings == nullptr)
        throw CException("No list of platform bindings given.");
    addInitialPlatformBindingWhenEmpty(*platformBindings, platformGraph, applicationGraph);
    selectedStorageDistribution.clear();
}

bool MemoryDimAlgoBase::computeStorageDistributions()
{
    return stepNotAvailable("Computing storage distributions");
}

bool MemoryDimAlgoBase::selectStorageDistribution()
{
    return stepNotAvailable("Selecting a storage distribution");
}

bool MemoryDimAlgoBase::estimateStorageDistribution()
{
    return stepNotAvailable("Estimating the storage distribution");
}

PlatformBinding *MemoryDimAlgoBase::getInitialPlatformBinding() const
{
    return findInitialPlatformBinding(platformBindings);
}

PlatformBinding *MemoryDimAlgoBase::getPlatformBinding(const CString &name) const
{
    return findPlatformBinding(platformBindings, name);
}

} // namespace FSMSADF
