// MemoryDimAlgoBase: the memory-dimensioning algorithm object of a flow
// (flow states 1 to 3): storage distributions per scenario, the selection
// of one per scenario, and the buffer-size constraints of a fresh binding
// "0" cloned from "initial".
//
// The object holds the flow's application graph, platform graph and
// binding list without owning them. The selection points into the storage
// distributions stored in the scenario graphs, so those sets must not be
// replaced while it is in use.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_TILE_MEMORY_DIM_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_TILE_MEMORY_DIM_H

#include <map>

#include "base/string/cstring.h"

#include "base/order/creation.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/storage_distribution.h"
#include "fsmsadf/resource_allocation/flow/platform_bindings.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

namespace FSMSADF
{

class MemoryDimAlgoBase
{
public:
    MemoryDimAlgoBase();
    virtual ~MemoryDimAlgoBase();

    // Flow state 1.
    virtual bool computeStorageDistributions();
    // Flow state 2; false when no scenario has a further distribution.
    virtual bool selectStorageDistribution();
    // Flow state 3.
    virtual bool estimateStorageDistribution();

    void setApplicationGraph(Graph *g) { applicationGraph = g; }
    void setPlatformGraph(PlatformGraph *g) { platformGraph = g; }
    void setPlatformBindings(PlatformBindings *b) { platformBindings = b; }

    // Checks the inputs, creates "initial" on an empty list and clears the
    // selection.
    void init();

    PlatformBinding *getInitialPlatformBinding() const;
    PlatformBinding *getPlatformBinding(const CString &name) const;

    // What the buffer split of a channel works from, all in tokens and
    // taken as the largest over the scenarios: S the size in the selected
    // distributions, M the size in the lowest distribution with a positive
    // throughput, the rates of both ports and the initial tokens.
    struct ChannelStorage
    {
        unsigned int S = 0;
        unsigned int M = 0;
        unsigned int Rsrc = 0;
        unsigned int Rdst = 0;
        unsigned int T = 0;
    };
    // The split of the base class and of the Virtual platform: src =
    // max(ceil(S/2), T, Rsrc), dst = max(ceil(S/2), Rdst), mem = M.
    static BufferSizeVector splitStorage(const ChannelStorage &c);

protected:
    typedef BufferSizeVector (*StorageSplit)(const ChannelStorage &);
    // Flow state 3 with the given split of each channel's storage.
    bool estimateStorageWith(StorageSplit split);

    typedef std::map<Scenario *, StorageDistributions::const_iterator, CreationOrder<Scenario>> Selection;

    Graph *applicationGraph;
    PlatformGraph *platformGraph;
    PlatformBindings *platformBindings;
    Selection selectedStorageDistribution;
};

} // namespace FSMSADF

#endif
