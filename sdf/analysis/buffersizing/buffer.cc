// Storage/throughput trade-off exploration (see the header).
#include "sdf/analysis/buffersizing/buffer.h"

#include <algorithm>
#include <cfloat>
#include <iostream>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "base/system/resources.h"
#include "base/math/fraction.h"
#include "sdf/analysis/throughput/statespace.h"
#include "sdf/base/timed/graph.h"

namespace SDF
{

struct SDFstateSpaceBufferAnalysis::GraphPart
{
    SelfTimedGraph graph;
    // One iteration of the whole graph is `scale` iterations of the part.
    uint64_t scale = 1;
    // The id in the whole graph of each of the part's channels.
    std::vector<uint32_t> channels;
    std::vector<unsigned int> minSz;
    std::vector<unsigned int> minStep;
    // The largest step: a distribution grows only into sets at most this
    // much larger.
    unsigned int maxStep = 0;
    // The different steps of the channels that are not self-loops, in
    // increasing order, and the index of each channel's step among them.
    std::vector<unsigned int> steps;
    std::vector<uint32_t> stepIndex;
    unsigned int lowerBoundSize = 0;
    // In iterations of the whole graph, as the evaluations give it.
    double maxThroughput = 0;
    std::unique_ptr<DistributionEvaluator> evaluator;
};

// The pending distributions of each unexplored size whose hash falls in
// the shard, each size in an open-addressing hash set (linear probing, at
// most half full; an empty slot has no base).
struct SDFstateSpaceBufferAnalysis::Shard
{
    struct Table
    {
        std::vector<Pending> slots;
        size_t count = 0;
    };
    std::unordered_map<unsigned int, Table> bySize;

    // Puts p into the table of its size unless a distribution of the same
    // sizes is in it; true when p went in. nrChannels and step describe
    // the part explored.
    static bool insert(Table &t, const Pending &p, size_t nrChannels, const std::vector<unsigned int> &step);
    static bool sameSizes(const Pending &a, const Pending &b, size_t nrChannels, const std::vector<unsigned int> &step);
};

// Whether a and b give the same sizes (both grow from distributions of
// nrChannels channels by their channel's step).
bool SDFstateSpaceBufferAnalysis::Shard::sameSizes(const Pending &a, const Pending &b, size_t nrChannels,
                                                  const std::vector<unsigned int> &step)
{
    if (a.base == b.base)
        return a.channel == b.channel;
    if (a.channel == b.channel)
        return std::equal(a.base, a.base + nrChannels, b.base);
    if (a.base[a.channel] + step[a.channel] != b.base[a.channel] ||
        b.base[b.channel] + step[b.channel] != a.base[b.channel])
        return false;
    const size_t i = std::min(a.channel, b.channel);
    const size_t j = std::max(a.channel, b.channel);
    return std::equal(a.base, a.base + i, b.base) && std::equal(a.base + i + 1, a.base + j, b.base + i + 1) &&
           std::equal(a.base + j + 1, a.base + nrChannels, b.base + j + 1);
}

bool SDFstateSpaceBufferAnalysis::Shard::insert(Table &t, const Pending &p, size_t nrChannels,
                                               const std::vector<unsigned int> &step)
{
    if (2 * (t.count + 1) > t.slots.size())
    {
        std::vector<Pending> old(std::max<size_t>(16, 2 * t.slots.size()), Pending{nullptr, 0, 0});
        old.swap(t.slots);
        const size_t mask = t.slots.size() - 1;
        for (const Pending &q : old)
        {
            if (q.base == nullptr)
                continue;
            size_t k = q.hash & mask;
            while (t.slots[k].base != nullptr)
                k = (k + 1) & mask;
            t.slots[k] = q;
        }
    }
    const size_t mask = t.slots.size() - 1;
    size_t k = p.hash & mask;
    for (; t.slots[k].base != nullptr; k = (k + 1) & mask)
        if (t.slots[k].hash == p.hash && sameSizes(t.slots[k], p, nrChannels, step))
            return false;
    t.slots[k] = p;
    t.count++;
    return true;
}

namespace
{
void deleteDistributions(SDFstateSpaceBufferAnalysis::Distribution *d)
{
    while (d != nullptr)
    {
        SDFstateSpaceBufferAnalysis::Distribution *next = d->next;
        delete d;
        d = next;
    }
}

// Puts d after `tail`, the last distribution of the set (none when the
// set's list is empty), and makes d the last.
void appendDistribution(SDFstateSpaceBufferAnalysis::DistributionSet *set,
                        SDFstateSpaceBufferAnalysis::Distribution *&tail, SDFstateSpaceBufferAnalysis::Distribution *d)
{
    d->prev = tail;
    if (tail != nullptr)
        tail->next = d;
    else
        set->distributions = d;
    tail = d;
}

// The parts of g that no channel joins, each in ascending actor ids, in the
// order of their first actors.
std::vector<std::vector<uint32_t>> unconnectedParts(const SelfTimedGraph &g)
{
    const uint32_t none = ~uint32_t(0);
    std::vector<std::vector<uint32_t>> neighbours(g.nrActors());
    for (uint32_t c = 0; c < g.nrChannels(); c++)
    {
        neighbours[g.srcActor[c]].push_back(g.dstActor[c]);
        neighbours[g.dstActor[c]].push_back(g.srcActor[c]);
    }
    std::vector<uint32_t> partOf(g.nrActors(), none);
    std::vector<std::vector<uint32_t>> parts;
    for (uint32_t root = 0; root < g.nrActors(); root++)
    {
        if (partOf[root] != none)
            continue;
        const uint32_t k = static_cast<uint32_t>(parts.size());
        parts.emplace_back(1, root);
        partOf[root] = k;
        std::vector<uint32_t> todo(1, root);
        while (!todo.empty())
        {
            const uint32_t a = todo.back();
            todo.pop_back();
            for (uint32_t b : neighbours[a])
            {
                if (partOf[b] == none)
                {
                    partOf[b] = k;
                    parts[k].push_back(b);
                    todo.push_back(b);
                }
            }
        }
        std::sort(parts[k].begin(), parts[k].end());
    }
    return parts;
}
} // namespace

SDFstateSpaceBufferAnalysis::DistributionSet::~DistributionSet()
{
    deleteDistributions(distributions);
    // The sets after this one, one at a time so that a long list does not
    // nest destructor calls.
    DistributionSet *rest = next;
    while (rest != nullptr)
    {
        DistributionSet *following = rest->next;
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
}

SDFstateSpaceBufferAnalysis::TransitionSystem::TransitionSystem(TimedSDFgraph *g) : graph(g)
{
    flat = std::make_unique<SelfTimedGraph>(flattenGraph(g));
    execution = std::make_unique<SelfTimedExecution>(*flat);
}

SDFstateSpaceBufferAnalysis::TransitionSystem::~TransitionSystem() = default;

double SDFstateSpaceBufferAnalysis::TransitionSystem::runUntilRecurrence(const std::vector<unsigned int> &sp,
                                                                         std::vector<bool> &dependencies)
{
    return execution->runBounded(sp, dependencies).value();
}

SDFstateSpaceBufferAnalysis::SDFstateSpaceBufferAnalysis()
    : graph(nullptr), part(nullptr), distributionSets(nullptr), currentSet(nullptr), lowerBoundSize(0),
      maxThroughput(0), storedStates(0), searchDone(false), combined(false), partsExplored(false),
      evaluationBudget(defaultEvaluationBudget), workers(0), evaluations(0), allowance(0), budgetExhausted(false)
{
    for (unsigned int s = 0; s < nrShards; s++)
        unexplored.push_back(std::make_unique<Shard>());
}

SDFstateSpaceBufferAnalysis::~SDFstateSpaceBufferAnalysis()
{
    delete distributionSets;
}

void SDFstateSpaceBufferAnalysis::setEvaluationBudget(uint64_t budget)
{
    evaluationBudget = std::max<uint64_t>(budget, 1);
}

void SDFstateSpaceBufferAnalysis::reset(TimedSDFgraph *g)
{
    delete distributionSets;
    distributionSets = nullptr;
    currentSet = nullptr;
    parts.clear();
    part = nullptr;
    forgetAll();
    graph = g;
    minSz.clear();
    minStep.clear();
    lowerBoundSize = 0;
    maxThroughput = 0;
    storedStates = 0;
    searchDone = false;
    combined = false;
    partsExplored = false;
    evaluations = 0;
    allowance = 0;
    budgetExhausted = false;
}

SDFstateSpaceBufferAnalysis::DistributionSet *SDFstateSpaceBufferAnalysis::analyze(TimedSDFgraph *g,
                                                                                  double throughputBound)
{
    reset(g);
    computeBounds();
    exploreParts(throughputBound);
    parts.clear();
    part = nullptr;
    // The caller owns the result from here on.
    DistributionSet *result = distributionSets;
    distributionSets = nullptr;
    return result;
}

void SDFstateSpaceBufferAnalysis::computeBounds()
{
    SelfTimedGraph whole = flattenGraph(graph);
    const std::vector<ComponentThroughput> components = componentThroughputs(graph, whole, storedStates);
    ThroughputRatio maxRatio = unboundedThroughput();
    for (const ComponentThroughput &c : components)
        if (c.throughput < maxRatio)
            maxRatio = c.throughput;
    maxThroughput = maxRatio.value();

    for (uint32_t c = 0; c < whole.nrChannels(); c++)
    {
        const unsigned int p = whole.srcRate[c];
        const unsigned int q = whole.dstRate[c];
        const unsigned int d = whole.initialTokens[c];
        const unsigned int s = gcd(p, q);
        minStep.push_back(s);
        if (whole.isSelfLoop(c))
            // A firing claims its output space at its start and frees its
            // input tokens' space only at its end.
            minSz.push_back(p + std::max(q, d));
        else
            minSz.push_back(std::max(d, p + q - s + d % s));
        lowerBoundSize += minSz.back();
    }

    // By default one thread for every processor the process may run on
    // (its affinity mask, which taskset and container limits narrow).
    const unsigned int nrWorkers = workers != 0 ? workers : Base::usableProcessors();
    const std::vector<std::vector<uint32_t>> actorsOfParts = unconnectedParts(whole);
    if (actorsOfParts.size() == 1)
    {
        auto p = std::make_unique<GraphPart>();
        p->graph = std::move(whole);
        for (uint32_t c = 0; c < p->graph.nrChannels(); c++)
            p->channels.push_back(c);
        p->minSz = minSz;
        p->minStep = minStep;
        p->lowerBoundSize = lowerBoundSize;
        p->maxThroughput = maxThroughput;
        parts.push_back(std::move(p));
    }
    else
    {
        // The part of each actor, to find the part of each component and
        // channel; a part's channels keep their order (partGraphs).
        std::vector<uint32_t> partOf(whole.nrActors());
        for (uint32_t k = 0; k < actorsOfParts.size(); k++)
            for (uint32_t a : actorsOfParts[k])
                partOf[a] = k;
        std::vector<uint64_t> scales;
        std::vector<SelfTimedGraph> graphs = partGraphs(whole, actorsOfParts, scales);
        for (uint32_t k = 0; k < graphs.size(); k++)
        {
            auto p = std::make_unique<GraphPart>();
            p->graph = std::move(graphs[k]);
            p->scale = scales[k];
            ThroughputRatio partMax = unboundedThroughput();
            for (const ComponentThroughput &c : components)
                if (partOf[c.actors[0]] == k && c.throughput < partMax)
                    partMax = c.throughput;
            p->maxThroughput = partMax.value();
            parts.push_back(std::move(p));
        }
        for (uint32_t c = 0; c < whole.nrChannels(); c++)
        {
            GraphPart &p = *parts[partOf[whole.srcActor[c]]];
            p.channels.push_back(c);
            p.minSz.push_back(minSz[c]);
            p.minStep.push_back(minStep[c]);
            p.lowerBoundSize += minSz[c];
        }
    }
    for (std::unique_ptr<GraphPart> &p : parts)
    {
        for (uint32_t c = 0; c < p->graph.nrChannels(); c++)
        {
            p->maxStep = std::max(p->maxStep, p->minStep[c]);
            if (!p->graph.isSelfLoop(c))
                p->steps.push_back(p->minStep[c]);
        }
        std::sort(p->steps.begin(), p->steps.end());
        p->steps.erase(std::unique(p->steps.begin(), p->steps.end()), p->steps.end());
        for (unsigned int step : p->minStep)
            p->stepIndex.push_back(static_cast<uint32_t>(
                std::lower_bound(p->steps.begin(), p->steps.end(), step) - p->steps.begin()));
        p->evaluator = std::make_unique<DistributionEvaluator>(p->graph, p->scale, nrWorkers);
    }
}

SDFstateSpaceBufferAnalysis::Distribution *SDFstateSpaceBufferAnalysis::newDistribution(
    unsigned int sz, const std::vector<unsigned int> &sp)
{
    Distribution *d = new Distribution;
    d->sz = sz;
    d->sp = sp;
    return d;
}

bool SDFstateSpaceBufferAnalysis::stopsAt(const DistributionSet *set, double throughputBound, double maxThr)
{
    // With a maximal throughput of 0 every distribution deadlocks: no
    // larger size can do better, also when the bound is 0.
    return (throughputBound <= set->thr || set->thr == maxThr) &&
           (throughputBound != 0 || set->thr > 0 || maxThr == 0);
}

void SDFstateSpaceBufferAnalysis::exploreParts(double throughputBound)
{
    std::vector<std::unique_ptr<DistributionSet>> fronts;
    for (size_t k = 0; k < parts.size(); k++)
    {
        part = parts[k].get();
        // Every later part keeps one evaluation for its lower bound, so
        // that each part has a point to combine.
        const uint64_t reserved = parts.size() - 1 - k;
        allowance = evaluationBudget > evaluations + reserved ? evaluationBudget - evaluations - reserved : 1;
        exploreDistributionSets(throughputBound);
        fronts.emplace_back(distributionSets);
        distributionSets = nullptr;
        forgetAll();
    }
    part = nullptr;
    if (fronts.size() == 1)
        distributionSets = fronts[0].release();
    else
        combineFronts(fronts, throughputBound);
    zeroDeadlockedFirstSet();
    if (budgetExhausted)
        warnBudgetSpent();
}

void SDFstateSpaceBufferAnalysis::exploreDistributionSets(double throughputBound)
{
    insertFirstDistribution(newDistribution(part->lowerBoundSize, part->minSz));

    DistributionSet *set = distributionSets;
    DistributionSet *stop = nullptr;
    while (set != nullptr)
    {
        exploreDistributionSet(set);
        if (stopsAt(set, throughputBound, part->maxThroughput))
        {
            stop = set;
            break;
        }
        DistributionSet *next = set->next;
        if (budgetExhausted)
        {
            // The sets after this one were never evaluated.
            stop = set->distributions != nullptr ? set : set->prev;
            if (set->distributions == nullptr)
                removeDistributionSet(set);
            break;
        }
        if (set->distributions == nullptr)
            removeDistributionSet(set);
        set = next;
    }
    if (stop != nullptr)
        deleteSetsAfter(stop);
}

void SDFstateSpaceBufferAnalysis::exploreDistributionSet(DistributionSet *set)
{
    // Expansion inserts only larger distributions, into later sets, so this
    // set's list does not change during the walk.
    evaluateDistributions(set);
    expandDistributions(set);
    pruneDistributionSet(set);
}

void SDFstateSpaceBufferAnalysis::evaluateDistributions(DistributionSet *set)
{
    // `made` lists the distributions to evaluate, in list order: those made
    // of the pending ones first (never more than the budget allows), then
    // the others while the budget lasts.
    makePending(set);
    // Every set a distribution pruned so far can have grown into is made.
    while (!retired.empty() && retired.front()->sz + part->maxStep <= set->sz)
        retired.pop_front();
    Distribution *d = made.empty() ? set->distributions : made.back()->next;
    for (; d != nullptr && made.size() < allowance; d = d->next)
        made.push_back(d);
    jobs.clear();
    for (Distribution *m : made)
        jobs.push_back(DistributionEvaluator::Job{&m->sp, 0, &m->dependencies});
    if (d != nullptr)
    {
        // Out of budget: what was not evaluated has no throughput to keep.
        budgetExhausted = true;
        if (d->prev != nullptr)
            d->prev->next = nullptr;
        else
            set->distributions = nullptr;
        deleteDistributions(d);
    }
    const uint64_t before = part->evaluator->nrStoredStates();
    part->evaluator->evaluate(jobs);
    storedStates += part->evaluator->nrStoredStates() - before;
    evaluations += jobs.size();
    allowance -= jobs.size();
    for (size_t k = 0; k < jobs.size(); k++)
        made[k]->thr = jobs[k].thr;
}

namespace
{
// The hash term of channel c holding v tokens: a strong mix of both, so
// that sums of terms spread over all bits (the top bits pick the shard, the
// low bits the slot).
inline uint64_t sizeTerm(uint32_t c, unsigned int v)
{
    uint64_t x = ((uint64_t(c) << 32) | v) * 0x9e3779b97f4a7c15ULL;
    x ^= x >> 29;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 32;
    return x;
}

uint64_t hashOfSizes(const std::vector<unsigned int> &sp)
{
    uint64_t h = 0;
    for (uint32_t c = 0; c < sp.size(); c++)
        h += sizeTerm(c, sp[c]);
    return h;
}

// Expansions below this many are looked up, and pending distributions
// below this many made, on the calling thread: waking the threads would
// cost more.
constexpr size_t minSpreadExpansions = 2048;
// Pending distributions made by one task.
constexpr size_t madePerTask = 256;
// The expansions of a set are found in chunks of at least this many
// distributions, and at most this many chunks.
constexpr size_t minPerChunk = 256;
constexpr size_t maxChunks = 64;
} // namespace

void SDFstateSpaceBufferAnalysis::forgetAll()
{
    for (std::unique_ptr<Shard> &shard : unexplored)
        shard->bySize.clear();
    pendingOfSize.clear();
    retired.clear();
}

const unsigned int *SDFstateSpaceBufferAnalysis::sizesToGrowFrom(const DistributionSet *set,
                                                                 const Distribution *d) const
{
    // The first set holds only the first distribution, of the minimal
    // sizes, which last as long as the part.
    return set == distributionSets ? part->minSz.data() : d->sp.data();
}

void SDFstateSpaceBufferAnalysis::makePending(DistributionSet *set)
{
    made.clear();
    const auto entry = pendingOfSize.find(set->sz);
    if (entry == pendingOfSize.end())
        return;
    const std::vector<Pending> &pending = entry->second;
    // The set lists its distributions newest first and the budget takes
    // them in list order: those beyond it are never made.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(pending.size(), allowance));
    if (count < pending.size())
        budgetExhausted = true;
    made.assign(count, nullptr);
    const size_t nrChannels = part->minSz.size();
    const std::vector<unsigned int> &step = part->minStep;
    const size_t nrTasks = (count + madePerTask - 1) / madePerTask;
    try
    {
        part->evaluator->forEach(nrTasks, count >= minSpreadExpansions, [&](size_t task) {
            const size_t end = std::min(count, (task + 1) * madePerTask);
            for (size_t k = task * madePerTask; k < end; k++)
            {
                const Pending &p = pending[pending.size() - 1 - k];
                auto d = std::make_unique<Distribution>();
                d->sz = set->sz;
                d->sp.assign(p.base, p.base + nrChannels);
                d->sp[p.channel] += step[p.channel];
                d->sizesHash = p.hash;
                made[k] = d.release();
            }
        });
    }
    catch (...)
    {
        for (Distribution *d : made)
            delete d;
        throw;
    }
    Distribution *rest = set->distributions;
    Distribution *tail = nullptr;
    for (Distribution *d : made)
        appendDistribution(set, tail, d);
    if (tail != nullptr)
    {
        tail->next = rest;
        if (rest != nullptr)
            rest->prev = tail;
    }
    pendingOfSize.erase(entry);
}

void SDFstateSpaceBufferAnalysis::findExpansions(const DistributionSet *set)
{
    expanded.clear();
    for (const Distribution *d = set->distributions; d != nullptr; d = d->next)
        expanded.push_back(d);
    nrChunks = std::min<size_t>(maxChunks, (expanded.size() + minPerChunk - 1) / minPerChunk);
    if (chunks.size() < nrChunks)
        chunks.resize(nrChunks);
    const std::vector<unsigned int> &step = part->minStep;
    const bool spread = nrChunks > 1;
    auto range = [&](size_t c) {
        return std::make_pair(expanded.size() * c / nrChunks, expanded.size() * (c + 1) / nrChunks);
    };

    // Two walks over each chunk's flags: the first counts its expansions
    // (in all and per shard), the second writes them where the counts of
    // the chunks before it end, in expansion order and grouped by shard
    // (chunks in order, so each shard keeps expansion order).
    auto walk = [&](size_t c, auto &&visit) {
        const auto [first, last] = range(c);
        for (size_t k = first; k < last; k++)
        {
            const Distribution *d = expanded[k];
            for (uint32_t i = 0; i < d->dependencies.size(); i++)
            {
                if (!d->dependencies[i] || part->graph.isSelfLoop(i))
                    continue;
                visit(Expansion{d->sizesHash - sizeTerm(i, d->sp[i]) + sizeTerm(i, d->sp[i] + step[i]),
                                static_cast<uint32_t>(k), i});
            }
        }
    };
    part->evaluator->forEach(nrChunks, spread, [&](size_t c) {
        ExpansionChunk &chunk = chunks[c];
        chunk.count = 0;
        chunk.perShard.assign(nrShards, 0);
        walk(c, [&chunk](const Expansion &e) {
            chunk.count++;
            chunk.perShard[shardOf(e.hash)]++;
        });
    });
    size_t total = 0;
    for (size_t c = 0; c < nrChunks; c++)
    {
        chunks[c].start = total;
        total += chunks[c].count;
    }
    shardBegin.assign(nrShards + 1, 0);
    for (size_t c = 0; c < nrChunks; c++)
        for (unsigned int s = 0; s < nrShards; s++)
            shardBegin[s + 1] += chunks[c].perShard[s];
    for (unsigned int s = 0; s < nrShards; s++)
        shardBegin[s + 1] += shardBegin[s];
    {
        std::vector<uint32_t> fill(shardBegin.begin(), shardBegin.end() - 1);
        for (size_t c = 0; c < nrChunks; c++)
        {
            for (unsigned int s = 0; s < nrShards; s++)
            {
                const uint32_t n = chunks[c].perShard[s];
                chunks[c].perShard[s] = fill[s];
                fill[s] += n;
            }
        }
    }
    expansions.resize(total);
    byShard.resize(total);
    part->evaluator->forEach(nrChunks, spread, [&](size_t c) {
        ExpansionChunk &chunk = chunks[c];
        size_t k = chunk.start;
        walk(c, [&](const Expansion &e) {
            expansions[k] = e;
            byShard[chunk.perShard[shardOf(e.hash)]++] = static_cast<uint32_t>(k);
            k++;
        });
    });
}

void SDFstateSpaceBufferAnalysis::expandDistributions(DistributionSet *set)
{
    for (const Distribution *d = set->distributions; d != nullptr; d = d->next)
        if (set->thr < d->thr)
            set->thr = d->thr;
    // The larger distributions of a search that has run out of budget
    // would never be evaluated.
    if (budgetExhausted)
        return;

    findExpansions(set);
    const std::vector<unsigned int> &step = part->minStep;

    isNew.assign(expansions.size(), 0);
    const size_t nrChannels = part->minSz.size();
    part->evaluator->forEach(nrShards, expansions.size() >= minSpreadExpansions, [&](size_t s) {
        Shard &shard = *unexplored[s];
        // This set no longer receives distributions: its entry goes, on the
        // shard's own thread. Once the budget is spent nothing is looked up
        // any more, so a set that returned above may keep its entry until
        // the search ends.
        shard.bySize.erase(set->sz);
        for (uint32_t k = shardBegin[s]; k < shardBegin[s + 1]; k++)
        {
            const Expansion &e = expansions[byShard[k]];
            const Distribution *from = expanded[e.from];
            const Pending p{sizesToGrowFrom(set, from), e.channel, e.hash};
            isNew[byShard[k]] = Shard::insert(shard.bySize[from->sz + step[e.channel]], p, nrChannels, step);
        }
    });

    // The new distributions go to the pending lists of their sizes, in
    // expansion order: each chunk counts its own by size, then writes them
    // where the counts before it end.
    const std::vector<uint32_t> &stepIndex = part->stepIndex;
    const size_t nrSizes = part->steps.size();
    part->evaluator->forEach(nrChunks, nrChunks > 1, [&](size_t c) {
        ExpansionChunk &chunk = chunks[c];
        chunk.perSize.assign(nrSizes, 0);
        for (size_t k = chunk.start; k < chunk.start + chunk.count; k++)
            if (isNew[k])
                chunk.perSize[stepIndex[expansions[k].channel]]++;
    });
    targets.assign(nrSizes, nullptr);
    for (size_t j = 0; j < nrSizes; j++)
    {
        size_t added = 0;
        for (size_t c = 0; c < nrChunks; c++)
            added += chunks[c].perSize[j];
        if (added == 0)
            continue;
        const unsigned int sz = set->sz + part->steps[j];
        setOfSize(sz, set);
        targets[j] = &pendingOfSize[sz];
        size_t at = targets[j]->size();
        targets[j]->resize(at + added);
        for (size_t c = 0; c < nrChunks; c++)
        {
            const size_t n = chunks[c].perSize[j];
            chunks[c].perSize[j] = at;
            at += n;
        }
    }
    part->evaluator->forEach(nrChunks, nrChunks > 1, [&](size_t c) {
        ExpansionChunk &chunk = chunks[c];
        for (size_t k = chunk.start; k < chunk.start + chunk.count; k++)
        {
            if (!isNew[k])
                continue;
            const Expansion &e = expansions[k];
            const size_t j = stepIndex[e.channel];
            (*targets[j])[chunk.perSize[j]++] = Pending{sizesToGrowFrom(set, expanded[e.from]), e.channel, e.hash};
        }
    });
}

void SDFstateSpaceBufferAnalysis::insertFirstDistribution(Distribution *d)
{
    d->sizesHash = hashOfSizes(d->sp);
    distributionSets = new DistributionSet;
    distributionSets->sz = d->sz;
    distributionSets->distributions = d;
}

SDFstateSpaceBufferAnalysis::DistributionSet *SDFstateSpaceBufferAnalysis::setOfSize(unsigned int sz,
                                                                                    DistributionSet *from)
{
    // The sets are in increasing size and `from` is smaller than sz.
    DistributionSet *t = from;
    while (t->next != nullptr && t->next->sz <= sz)
        t = t->next;
    if (t->sz == sz)
        return t;
    DistributionSet *s = new DistributionSet;
    s->sz = sz;
    s->prev = t;
    s->next = t->next;
    if (t->next != nullptr)
        t->next->prev = s;
    t->next = s;
    return s;
}

void SDFstateSpaceBufferAnalysis::pruneDistributionSet(DistributionSet *set)
{
    if (set->prev != nullptr && set->prev->thr >= set->thr)
    {
        // A larger size that brings no gain. Sets that reach less than the
        // set before them (their distributions grew from poorer ones) go
        // too: the list keeps only Pareto points, in increasing throughput.
        for (Distribution *d = set->distributions; d != nullptr;)
        {
            Distribution *next = d->next;
            retire(d);
            d = next;
        }
        set->distributions = nullptr;
        return;
    }
    Distribution *d = set->distributions;
    while (d != nullptr)
    {
        Distribution *next = d->next;
        if (d->thr < set->thr)
        {
            if (d->prev != nullptr)
                d->prev->next = d->next;
            else
                set->distributions = d->next;
            if (d->next != nullptr)
                d->next->prev = d->prev;
            retire(d);
        }
        d = next;
    }
}

void SDFstateSpaceBufferAnalysis::removeDistributionSet(DistributionSet *set)
{
    if (set->prev != nullptr)
        set->prev->next = set->next;
    else
        distributionSets = set->next;
    if (set->next != nullptr)
        set->next->prev = set->prev;
    if (currentSet == set)
        currentSet = nullptr;
    set->next = nullptr;
    delete set;
}

void SDFstateSpaceBufferAnalysis::deleteSetsAfter(DistributionSet *set)
{
    // Only the walk's end deletes later sets: nothing is inserted after it.
    forgetAll();
    DistributionSet *rest = set->next;
    set->next = nullptr;
    delete rest;
}

void SDFstateSpaceBufferAnalysis::zeroDeadlockedFirstSet()
{
    DistributionSet *first = distributionSets;
    if (first == nullptr || first->thr != 0)
        return;
    first->sz = 0;
    if (first->distributions != nullptr)
    {
        first->distributions->sz = 0;
        std::fill(first->distributions->sp.begin(), first->distributions->sp.end(), 0);
    }
}

void SDFstateSpaceBufferAnalysis::combineFronts(const std::vector<std::unique_ptr<DistributionSet>> &fronts,
                                                double throughputBound)
{
    // The graph reaches throughput t with the smallest set of each part
    // that reaches t; every throughput of a part's point is a candidate.
    // The part whose point it is takes exactly that point, so the combined
    // set reaches exactly t; and the next candidate changes that part's
    // point, so the combined sizes grow strictly.
    std::vector<double> candidates;
    for (const std::unique_ptr<DistributionSet> &front : fronts)
        for (const DistributionSet *s = front.get(); s != nullptr; s = s->next)
            candidates.push_back(s->thr);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    const size_t nrChannels = minSz.size();
    std::vector<const DistributionSet *> chosen;
    for (const std::unique_ptr<DistributionSet> &front : fronts)
        chosen.push_back(front.get());
    DistributionSet *last = nullptr;
    for (double t : candidates)
    {
        bool reached = true;
        for (const DistributionSet *&s : chosen)
        {
            while (s != nullptr && s->thr < t)
                s = s->next;
            reached = reached && s != nullptr;
        }
        if (!reached)
            break;

        DistributionSet *set = new DistributionSet;
        set->thr = t;
        for (const DistributionSet *s : chosen)
            set->sz += s->sz;
        set->prev = last;
        if (last != nullptr)
            last->next = set;
        else
            distributionSets = set;
        last = set;

        // Every combination of the parts' distributions, the last part's
        // varying fastest, each part's in its list order.
        std::vector<const Distribution *> pick;
        for (const DistributionSet *s : chosen)
            pick.push_back(s->distributions);
        Distribution *tail = nullptr;
        for (;;)
        {
            Distribution *d = newDistribution(set->sz, std::vector<unsigned int>(nrChannels, 0));
            d->thr = t;
            d->dependencies.assign(nrChannels, false);
            for (size_t k = 0; k < parts.size(); k++)
            {
                for (size_t i = 0; i < parts[k]->channels.size(); i++)
                {
                    d->sp[parts[k]->channels[i]] = pick[k]->sp[i];
                    d->dependencies[parts[k]->channels[i]] = pick[k]->dependencies[i];
                }
            }
            appendDistribution(set, tail, d);

            // The next combination, like an odometer.
            bool more = false;
            for (size_t k = parts.size(); k-- > 0 && !more;)
            {
                pick[k] = pick[k]->next;
                more = pick[k] != nullptr;
                if (!more)
                    pick[k] = chosen[k]->distributions;
            }
            if (!more)
                break;
        }
        if (stopsAt(set, throughputBound, maxThroughput))
            break;
    }
}

void SDFstateSpaceBufferAnalysis::warnBudgetSpent() const
{
    logWarning("The storage exploration of graph " + quoted(graph->getName()) + " stopped after " +
                   CString(static_cast<unsigned long long>(evaluations)) +
                   " evaluated distributions, its budget; the Pareto points found so far are kept.",
               0, std::cerr);
}

void SDFstateSpaceBufferAnalysis::initSearch(TimedSDFgraph *g)
{
    reset(g);
    computeBounds();
    if (parts.size() > 1)
    {
        // The combination needs the parts' whole fronts: the first call
        // of findNextDistributionSet explores them.
        combined = true;
        return;
    }
    part = parts[0].get();
    allowance = evaluationBudget;
    insertFirstDistribution(newDistribution(lowerBoundSize, minSz));
}

SDFstateSpaceBufferAnalysis::DistributionSet *SDFstateSpaceBufferAnalysis::nextCombinedSet()
{
    if (!partsExplored)
    {
        exploreParts(DBL_MAX);
        partsExplored = true;
    }
    const double reached = currentSet != nullptr ? currentSet->thr : 0;
    DistributionSet *set = currentSet != nullptr ? currentSet->next : distributionSets;
    while (set != nullptr && !(set->thr > reached || maxThroughput == 0))
        set = set->next;
    if (set == nullptr)
        searchDone = true;
    currentSet = set;
    return set;
}

SDFstateSpaceBufferAnalysis::DistributionSet *SDFstateSpaceBufferAnalysis::findNextDistributionSet()
{
    if (parts.empty() || searchDone)
        return nullptr;
    if (currentSet != nullptr && currentSet->thr == maxThroughput)
        return nullptr;
    if (combined)
        return nextCombinedSet();
    if (budgetExhausted)
    {
        searchDone = true;
        return nullptr;
    }

    const double reached = currentSet != nullptr ? currentSet->thr : 0;
    DistributionSet *set = currentSet != nullptr ? currentSet->next : distributionSets;
    while (set != nullptr)
    {
        exploreDistributionSet(set);
        if (set->thr > reached || maxThroughput == 0)
            break;
        DistributionSet *next = set->next;
        DistributionSet *kept = set->distributions != nullptr ? set : set->prev;
        if (set->distributions == nullptr)
            removeDistributionSet(set);
        if (budgetExhausted)
        {
            // Nothing after this point was evaluated.
            if (kept != nullptr)
                deleteSetsAfter(kept);
            set = nullptr;
            break;
        }
        set = next;
    }
    if (set != nullptr && (set->thr == maxThroughput || budgetExhausted))
        deleteSetsAfter(set);
    zeroDeadlockedFirstSet();
    if (budgetExhausted)
        warnBudgetSpent();
    // Once the walk has run out of sets, starting it again from the first
    // set would only find the same points again.
    if (set == nullptr)
        searchDone = true;
    currentSet = set;
    return set;
}

} // namespace SDF
