// Storage/throughput trade-off exploration (see the header).
#include "sdf/analysis/buffersizing/buffer.h"

#include <algorithm>

#include "base/exception/exception.h"
#include "base/math/fraction.h"
#include "sdf/analysis/throughput/statespace.h"
#include "sdf/base/timed/graph.h"

namespace SDF
{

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
    : graph(nullptr), distributionSets(nullptr), currentSet(nullptr), lowerBoundSize(0), maxThroughput(0),
      storedStates(0), searchDone(false)
{
}

SDFstateSpaceBufferAnalysis::~SDFstateSpaceBufferAnalysis()
{
    delete distributionSets;
}

void SDFstateSpaceBufferAnalysis::reset(TimedSDFgraph *g)
{
    delete distributionSets;
    distributionSets = nullptr;
    currentSet = nullptr;
    transitionSystem.reset();
    graph = g;
    minSz.clear();
    minStep.clear();
    lowerBoundSize = 0;
    maxThroughput = 0;
    storedStates = 0;
    searchDone = false;
}

SDFstateSpaceBufferAnalysis::DistributionSet *SDFstateSpaceBufferAnalysis::analyze(TimedSDFgraph *g,
                                                                                  double throughputBound)
{
    reset(g);
    computeBounds();
    transitionSystem = std::make_unique<TransitionSystem>(g);
    exploreDistributionSets(throughputBound);
    transitionSystem.reset();
    // The caller owns the result from here on.
    DistributionSet *result = distributionSets;
    distributionSets = nullptr;
    return result;
}

void SDFstateSpaceBufferAnalysis::computeBounds()
{
    SDFstateSpaceThroughputAnalysis throughput;
    maxThroughput = throughput.analyze(graph);
    storedStates += throughput.nrStoredStates();

    for (auto it = graph->channelsBegin(); it != graph->channelsEnd(); ++it)
    {
        const SDFchannel *c = *it;
        const unsigned int p = c->getSrcPort()->getRate();
        const unsigned int q = c->getDstPort()->getRate();
        const unsigned int d = c->getInitialTokens();
        const unsigned int s = gcd(p, q);
        minStep.push_back(s);
        if (c->getSrcActor()->getId() == c->getDstActor()->getId())
            // A firing claims its output space at its start and frees its
            // input tokens' space only at its end.
            minSz.push_back(p + std::max(q, d));
        else
            minSz.push_back(std::max(d, p + q - s + d % s));
        lowerBoundSize += minSz.back();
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

void SDFstateSpaceBufferAnalysis::exploreDistributionSets(double throughputBound)
{
    insertDistribution(newDistribution(lowerBoundSize, minSz));

    DistributionSet *set = distributionSets;
    DistributionSet *stop = nullptr;
    while (set != nullptr)
    {
        exploreDistributionSet(set);
        // With a maximal throughput of 0 every distribution deadlocks: no
        // larger size can do better, also when the bound is 0.
        if ((throughputBound <= set->thr || set->thr == maxThroughput) &&
            (throughputBound != 0 || set->thr > 0 || maxThroughput == 0))
        {
            stop = set;
            break;
        }
        DistributionSet *next = set->next;
        if (set->distributions == nullptr)
            removeDistributionSet(set);
        set = next;
    }
    if (stop != nullptr)
        deleteSetsAfter(stop);
    zeroDeadlockedFirstSet();
}

void SDFstateSpaceBufferAnalysis::exploreDistributionSet(DistributionSet *set)
{
    // Expansion inserts only larger distributions, into later sets, so this
    // set's list does not change during the walk.
    for (Distribution *d = set->distributions; d != nullptr; d = d->next)
        expandDistribution(d, set);
    pruneDistributionSet(set);
}

void SDFstateSpaceBufferAnalysis::expandDistribution(Distribution *d, DistributionSet *set)
{
    evaluateDistribution(d);
    if (set->thr < d->thr)
        set->thr = d->thr;

    for (unsigned int i = 0; i < d->dependencies.size(); i++)
    {
        if (!d->dependencies[i])
            continue;
        const SDFchannel *c = graph->getChannel(i);
        if (c->getSrcActor()->getId() == c->getDstActor()->getId())
            continue;
        Distribution *larger = newDistribution(d->sz + minStep[i], d->sp);
        larger->sp[i] += minStep[i];
        if (!insertDistribution(larger))
            delete larger;
    }
}

void SDFstateSpaceBufferAnalysis::evaluateDistribution(Distribution *d)
{
    d->dependencies.assign(d->sp.size(), false);
    d->thr = transitionSystem->runUntilRecurrence(d->sp, d->dependencies);
    storedStates += transitionSystem->nrStoredStates();
}

bool SDFstateSpaceBufferAnalysis::insertDistribution(Distribution *d)
{
    if (distributionSets == nullptr)
    {
        distributionSets = new DistributionSet;
        distributionSets->sz = d->sz;
        distributionSets->distributions = d;
        return true;
    }

    DistributionSet *t = distributionSets;
    while (t->next != nullptr && t->next->sz <= d->sz)
        t = t->next;
    if (t == nullptr)
        throw CException(RYVO_SOURCE_LOCATION + "checkDistributions list cannnot be empty");

    if (t->sz == d->sz)
    {
        for (const Distribution *e = t->distributions; e != nullptr; e = e->next)
            if (e->sp == d->sp)
                return false;
        d->prev = nullptr;
        d->next = t->distributions;
        if (t->distributions != nullptr)
            t->distributions->prev = d;
        t->distributions = d;
        return true;
    }

    DistributionSet *s = new DistributionSet;
    s->sz = d->sz;
    s->distributions = d;
    s->prev = t;
    s->next = t->next;
    if (t->next != nullptr)
        t->next->prev = s;
    t->next = s;
    return true;
}

void SDFstateSpaceBufferAnalysis::pruneDistributionSet(DistributionSet *set)
{
    if (set->prev != nullptr && set->prev->thr >= set->thr)
    {
        // A larger size that brings no gain. Sets that reach less than the
        // set before them (their distributions grew from poorer ones) go
        // too: the list keeps only Pareto points, in increasing throughput.
        deleteDistributions(set->distributions);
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
            delete d;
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

void SDFstateSpaceBufferAnalysis::initSearch(TimedSDFgraph *g)
{
    reset(g);
    computeBounds();
    transitionSystem = std::make_unique<TransitionSystem>(g);
    insertDistribution(newDistribution(lowerBoundSize, minSz));
}

SDFstateSpaceBufferAnalysis::DistributionSet *SDFstateSpaceBufferAnalysis::findNextDistributionSet()
{
    if (transitionSystem == nullptr || searchDone)
        return nullptr;
    if (currentSet != nullptr && currentSet->thr == maxThroughput)
        return nullptr;

    const double reached = currentSet != nullptr ? currentSet->thr : 0;
    DistributionSet *set = currentSet != nullptr ? currentSet->next : distributionSets;
    while (set != nullptr)
    {
        exploreDistributionSet(set);
        if (set->thr > reached || maxThroughput == 0)
            break;
        DistributionSet *next = set->next;
        if (set->distributions == nullptr)
            removeDistributionSet(set);
        set = next;
    }
    if (set != nullptr && set->thr == maxThroughput)
        deleteSetsAfter(set);
    zeroDeadlockedFirstSet();
    // Once the walk has run out of sets, starting it again from the first
    // set would only find the same points again.
    if (set == nullptr)
        searchDone = true;
    currentSet = set;
    return set;
}

} // namespace SDF
