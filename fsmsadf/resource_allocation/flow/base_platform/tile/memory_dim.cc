// MemoryDimAlgoBase: input checks, the starting binding, the storage
// distributions of every scenario, the selection that walks them and the
// buffer-size constraints of the binding "0".
#include "fsmsadf/resource_allocation/flow/base_platform/tile/memory_dim.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <memory>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/port.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/base/scenariograph.h"
#include "sdf/analysis/buffersizing/buffer.h"
#include "sdf/base/timed/graph.h"

namespace FSMSADF
{

namespace
{

// The size a distribution gives a channel name; 0 when it has none.
unsigned int sizeOf(const StorageDistribution &d, const CString &channel)
{
    auto i = d.getChannelSizes().find(channel);
    return i == d.getChannelSizes().end() ? 0 : i->second;
}

// Keeps a running maximum. The fields it works on start at 0, so neither the order of scenarios
// nor a channel seen several times affects the result.
void raise(unsigned int &value, unsigned int to)
{
    value = std::max(value, to);
}

} // namespace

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
    // Comes after the null checks because it dereferences the list. If the list is empty, it gains
    // the "initial" binding that flow state 3 later clones.
    addInitialPlatformBindingWhenEmpty(*platformBindings, platformGraph, applicationGraph);
    selectedStorageDistribution.clear();
}

// The whole trade-off of every scenario is stored: the result document
// lists it, and the later passes of state 2 walk it.
bool MemoryDimAlgoBase::computeStorageDistributions()
{
    if (applicationGraph == nullptr)
        throw CException("No application graph given.");
    if (!applicationGraph->hasIsolatedScenarios())
        throw CException("Graph has no isolated scenarios.");
    // The selection holds iterators into the sets that this call replaces further down, so it is
    // emptied before any of them can dangle.
    selectedStorageDistribution.clear();

    for (Scenario *s : applicationGraph->getScenarios())
    {
        ScenarioGraph *g = s->getScenarioGraph();
        // The extracted graph belongs to this iteration. The self-loops are added to it alone, and
        // the scenario graph keeps its own channels.
        std::unique_ptr<SDF::TimedSDFgraph> sdf(g->extractSDFgraph(s));

        // A self-loop with one token on every actor keeps it from firing
        // concurrently with itself.
        std::vector<SDF::SDFactor *> actors(sdf->actorsBegin(), sdf->actorsEnd());
        for (SDF::SDFactor *a : actors)
            sdf->createChannel(a, 1, a, 1, 1);

        SDF::SDFstateSpaceBufferAnalysis analysis;
        std::unique_ptr<SDF::SDFstateSpaceBufferAnalysis::DistributionSet> result(
            analysis.analyze(sdf.get(), std::numeric_limits<double>::max()));

        StorageDistributions distributions;
        // The result is a linked list of sets, each with a linked list of distributions; both
        // levels are flattened into one ordered set.
        for (auto *set = result.get(); set != nullptr; set = set->next)
            for (auto *d = set->distributions; d != nullptr; d = d->next)
            {
                StorageDistribution point;
                point.setThroughput(d->thr);
                // The channels of g come first in the extracted graph,
                // with the same ids; the self-loops follow and are not
                // read.
                for (const auto &c : g->getChannels())
                    point.getChannelSize(c.get()) = c->getId() < d->sp.size() ? d->sp[c->getId()] : 0;
                distributions.insert(point);
            }
        // Relies on the set being sorted by rising throughput, so looking at the first element is
        // enough. It also guarantees a non-empty set, without which the begin() stored below could
        // not be dereferenced.
        if (distributions.empty() || distributions.begin()->getThroughput() != 0)
        {
            // The zero point is the position before the first real choice. With throughputs 0, 0.1
            // and 0.25, the first selection moves to 0.1, the second to 0.25, and the third finds
            // nothing further.
            StorageDistribution zero;
            zero.setThroughput(0);
            for (const auto &c : g->getChannels())
                zero.getChannelSize(c.get()) = 0;
            distributions.insert(zero);
        }

        g->setStorageDistributions(s, distributions);
        // The iterator must come from the set held by the scenario graph, since the local one is
        // destroyed at the end of this iteration.
        selectedStorageDistribution[s] = g->getStorageDistributions(s).begin();
    }
    return true;
}

bool MemoryDimAlgoBase::selectStorageDistribution()
{
    bool moved = false;
    // Every scenario advances by at most one step per call, and one that has reached its last
    // point stays there. With sets of three and two points, successive calls return true, true,
    // false.
    for (auto &[s, position] : selectedStorageDistribution)
    {
        ScenarioGraph *g = s->getScenarioGraph();
        const StorageDistributions &distributions = g->getStorageDistributions(s);
        // Testing the successor first keeps the position off end(), so it can still be
        // dereferenced by the message below and by flow state 3.
        if (std::next(position) != distributions.end())
        {
            ++position;
            moved = true;
        }
        logMsg("Selected distribution of size " + CString(position->getSize()) + " with throughput " +
                   CString(position->getThroughput()) + " for scenario graph '" + g->getName() + "'",
               0, std::cerr);
    }
    if (!moved)
        logMsg("No storage distribution left.", 0, std::cerr);
    return moved;
}

// Example: S = 7, M = 4, T = 5, Rsrc = 2, Rdst = 3 gives half = 4, so mem = 4, src = max(4, 5, 2)
// = 5 and dst = max(4, 3) = 4.
BufferSizeVector MemoryDimAlgoBase::splitStorage(const ChannelStorage &c)
{
    BufferSizeVector sizes;
    // Rounds up without computing S + 1, which would wrap to 0 for the largest unsigned value.
    unsigned int half = (c.S >> 1) + (c.S & 1);
    sizes[BufferLocation::Mem] = c.M;
    sizes[BufferLocation::Src] = std::max({half, c.T, c.Rsrc});
    sizes[BufferLocation::Dst] = std::max(half, c.Rdst);
    return sizes;
}

bool MemoryDimAlgoBase::estimateStorageDistribution()
{
    return estimateStorageWith(&MemoryDimAlgoBase::splitStorage);
}

// Gathers the maxima of all scenarios per channel name first and writes constraints only
// afterwards. The maxima are local, so nothing carries over from an earlier pass.
bool MemoryDimAlgoBase::estimateStorageWith(StorageSplit split)
{
    if (platformBindings == nullptr)
        throw CException("No list of platform bindings given.");
    // Every pass starts again from a fresh copy of "initial".
    platformBindings->remove_if([](const std::unique_ptr<PlatformBinding> &b) { return !b->isInitial(); });
    PlatformBinding *initial = getInitialPlatformBinding();
    std::unique_ptr<PlatformBinding> binding(initial->clone(*initial));
    binding->setName("0");
    // The plain pointer stays valid after the move, because only ownership passes to the list and
    // the binding itself stays where it is.
    PlatformBinding *zero = binding.get();
    platformBindings->push_back(std::move(binding));

    // Keyed by channel name: the scenario graphs of isolated scenarios are
    // copies that keep the names, so a channel gets one split everywhere.
    std::map<CString, ChannelStorage> storage;
    // Sizes 3 and 5 for one channel name in two scenarios give S = 5. While a scenario still
    // stands on its zero point it contributes 0, leaving the token counts and rates to set the
    // lower limits.
    for (const auto &[s, position] : selectedStorageDistribution)
        for (const auto &c : s->getScenarioGraph()->getChannels())
            raise(storage[c->getName()].S, sizeOf(*position, c->getName()));

    const Graph::Scenarios &scenarios = applicationGraph->getScenarios();
    for (Scenario *s : scenarios)
    {
        ScenarioGraph *g = s->getScenarioGraph();
        const StorageDistributions &distributions = g->getStorageDistributions(s);
        // Skips the zero point. The search ignores the current selection, so M stays the same from
        // pass to pass while the stored distributions do.
        auto lowest = std::find_if(distributions.begin(), distributions.end(),
                                   [](const StorageDistribution &d) { return d.getThroughput() > 0; });
        // A scenario without positive throughput adds nothing to M; if this holds for all
        // scenarios, M remains 0.
        if (lowest == distributions.end())
            continue;
        for (const auto &c : g->getChannels())
            raise(storage[c->getName()].M, sizeOf(*lowest, c->getName()));
    }

    for (Scenario *s : scenarios)
        for (const auto &c : s->getScenarioGraph()->getChannels())
        {
            ChannelStorage &cs = storage[c->getName()];
            raise(cs.Rsrc, c->getSrcPort()->getRate(s));
            raise(cs.Rdst, c->getDstPort()->getRate(s));
            raise(cs.T, c->getInitialTokens());
        }

    // Needs its own loop: splitting during the gathering would give earlier scenarios sizes from
    // incomplete maxima, and one channel could then differ between scenarios.
    for (Scenario *s : scenarios)
    {
        ScenarioGraph *g = s->getScenarioGraph();
        ScenarioBindingConstraints *constraints = zero->getConstraints()->getConstraints(s);
        for (const auto &c : g->getChannels())
        {
            BufferSizeVector sizes = split(storage[c->getName()]);
            // The sizes are equal for equal names, but they are stored under each scenario's own
            // channel object.
            constraints->getConstraints(c.get())->setBufferSize(sizes);
            logMsg("Storage space of channel '" + c->getName() + "' in scenario graph '" + g->getName() +
                       "' (mem/src/dst): " + CString(sizes[BufferLocation::Mem]) + " / " +
                       CString(sizes[BufferLocation::Src]) + " / " + CString(sizes[BufferLocation::Dst]) +
                       " tokens",
                   0, std::cerr);
        }
    }
    return true;
}

PlatformBinding *MemoryDimAlgoBase::getInitialPlatformBinding() const
{
    return findInitialPlatformBinding(platformBindings);
}

// The list owns the result. A pointer to a binding other than "initial" is valid only until the
// next run of flow state 3, which removes those bindings.
PlatformBinding *MemoryDimAlgoBase::getPlatformBinding(const CString &name) const
{
    return findPlatformBinding(platformBindings, name);
}

} // namespace FSMSADF
