// sdf/analysis/buffersizing: buffer sizing: the storage/throughput trade-off of a timed SDF graph.
//
// SDFstateSpaceBufferAnalysis: the trade-off between the storage that the
// channels of a timed SDF graph get and the throughput the graph reaches.
// Starting from a lower bound per channel, distributions are evaluated by
// self-timed execution with bounded channels; the channels on cycles of
// storage dependencies are enlarged by their step, giving sets of
// distributions of equal total size in increasing size. Per size only the
// distributions with the best throughput are kept, and a size whose best
// throughput is no better than the previous size's is dropped. The search
// stops at the first size that reaches the throughput bound or the
// maximal throughput of the graph.
//
// The distributions of one set are evaluated together, on several threads
// (DistributionEvaluator), and then walked in list order, so the result
// does not depend on the number of threads. The number of evaluations is
// bounded (a budget, the same on every machine): the search grows
// combinatorially with the channels on dependency cycles. A graph whose
// parts no channel joins is explored one part at a time, and the fronts
// are combined: sizes add up, the throughput is the smallest of the parts,
// and a combined set lists every combination of the parts' distributions
// (the last part's varying fastest).
//
// The sets form a doubly linked list in increasing size; each set's
// distributions a doubly linked list, newest first. Deleting a set deletes
// its distributions and every set after it, so the first set owns the
// whole result: wrap it in std::unique_ptr at once. A set that the search
// has not explored yet (after the last one an incremental search returned)
// lists no distributions: they are made when it is explored, and only as
// many as the budget lets be evaluated.
//
// Contract of SDFstateSpaceBufferAnalysis:
// - Call order: setEvaluationBudget() and setWorkers() when the defaults
//   do not fit; then analyze() any number of times, or initSearch()
//   followed by findNextDistributionSet() until it returns none. The
//   getters report on the last search; a new search starts from scratch.
//   One search at a time per object; its worker threads end with it.
// - Input: a timed SDF graph that the throughput analysis accepts (see
//   statespace.h) and in which every actor has an input channel (the
//   memory dimensioning adds a self-loop with one token to each); errors
//   throw CException naming the graph. The graph is only read, and must
//   stay unchanged during an incremental search.
// - Output: analyze() returns the first set, which the caller owns with
//   the whole list; sizes are by channel id, throughputs in iterations of
//   the whole graph. findNextDistributionSet() returns sets this object
//   owns until the next search or its destruction.
// - When the budget is spent, the search stops with a warning on standard
//   error naming the graph and keeps the Pareto points found so far.
// - Use:
//     SDFstateSpaceBufferAnalysis analysis;
//     std::unique_ptr<SDFstateSpaceBufferAnalysis::DistributionSet> front(analysis.analyze(g, DBL_MAX));
//     for (auto *s = front.get(); s != nullptr; s = s->next) use(s->sz, s->thr, s->distributions->sp);
#ifndef RYVO_SDF_ANALYSIS_BUFFERSIZING_BUFFER_H
#define RYVO_SDF_ANALYSIS_BUFFERSIZING_BUFFER_H

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "sdf/analysis/buffersizing/evaluator.h"
#include "sdf/analysis/throughput/selftimed.h"

namespace SDF
{

class TimedSDFgraph;

class SDFstateSpaceBufferAnalysis
{
public:
    struct Distribution
    {
        // Total size: the sum of sp.
        unsigned int sz = 0;
        // Size of each channel in tokens, by channel id.
        std::vector<unsigned int> sp;
        // Throughput reached; 0 before evaluation and on deadlock.
        double thr = 0;
        // Channels on storage-dependency cycles of the evaluation.
        std::vector<bool> dependencies;
        // A hash of sp that is the sum of one term per channel, so that the
        // hash of a distribution one step larger on one channel takes two
        // terms, not a pass over all sizes.
        uint64_t sizesHash = 0;
        Distribution *prev = nullptr;
        Distribution *next = nullptr;
    };

    struct DistributionSet
    {
        DistributionSet() = default;
        DistributionSet(const DistributionSet &) = delete;
        DistributionSet &operator=(const DistributionSet &) = delete;
        ~DistributionSet();

        // Largest throughput of its distributions.
        double thr = 0;
        // Total size of each of its distributions.
        unsigned int sz = 0;
        // First of its distributions; owned.
        Distribution *distributions = nullptr;
        DistributionSet *prev = nullptr;
        // Owned: see the file comment.
        DistributionSet *next = nullptr;
    };

    // The state space of the graph with bounded channels.
    class TransitionSystem
    {
    public:
        typedef SelfTimedState State;

        // Chooses the reference actor as the throughput analysis does.
        // Throws CException for a graph that cannot be executed.
        explicit TransitionSystem(TimedSDFgraph *g);
        ~TransitionSystem();

        // Executes the graph with channel c bounded by sp[c]; returns the
        // throughput (0 on deadlock) and sets the dependency flags. Throws
        // CException when an actor has no input channel or the graph is not
        // connected: the reference actor's iterations would not measure
        // the whole graph, or the execution would not end.
        double runUntilRecurrence(const std::vector<unsigned int> &sp, std::vector<bool> &dependencies);

        State getCurrentState() const { return execution->currentState(); }
        uint64_t nrStoredStates() const { return execution->nrStoredStates(); }

    private:
        TimedSDFgraph *graph;
        std::unique_ptr<SelfTimedGraph> flat;
        std::unique_ptr<SelfTimedExecution> execution;
    };

    SDFstateSpaceBufferAnalysis();
    ~SDFstateSpaceBufferAnalysis();
    SDFstateSpaceBufferAnalysis(const SDFstateSpaceBufferAnalysis &) = delete;
    SDFstateSpaceBufferAnalysis &operator=(const SDFstateSpaceBufferAnalysis &) = delete;

    // The Pareto points of g up to the throughput bound, smallest first;
    // the caller owns the result (see the file comment).
    DistributionSet *analyze(TimedSDFgraph *g, double throughputBound);

    // The same search one Pareto point at a time: each call to
    // findNextDistributionSet returns the next set with a higher throughput,
    // or none when the maximal throughput has been reached. The sets stay
    // owned by this object until the next search or its destruction. For
    // a graph of several unconnected parts the first call explores every
    // part to its maximal throughput; the calls walk the combined points.
    void initSearch(TimedSDFgraph *g);
    DistributionSet *findNextDistributionSet();

    // Evaluated distributions after which a search stops, the same on
    // every machine. Generous: a ring of 50 actors with self-loops needs
    // 131071, the graphs the memory dimensioning usually explores far
    // fewer; a search that grows combinatorially stops within a few
    // minutes even when each evaluation takes a millisecond.
    static constexpr uint64_t defaultEvaluationBudget = 150000;
    // At least 1; applies to the searches started afterwards.
    void setEvaluationBudget(uint64_t budget);
    uint64_t getEvaluationBudget() const { return evaluationBudget; }
    // Threads that evaluate at once; 0 (the default) takes the number of
    // processors the process may run on. Fewer run when the system refuses
    // to start more. The result is the same for every number.
    void setWorkers(unsigned int n) { workers = n; }

    // Figures of the last search.
    double getMaxThroughput() const { return maxThroughput; }
    unsigned int getLowerBoundSize() const { return lowerBoundSize; }
    const std::vector<unsigned int> &getMinimalSizes() const { return minSz; }
    const std::vector<unsigned int> &getSizeSteps() const { return minStep; }
    // States stored over all evaluations of the last search.
    uint64_t nrStoredStates() const { return storedStates; }
    // Distributions evaluated by the last search, and whether it stopped
    // because that reached the budget.
    uint64_t nrEvaluations() const { return evaluations; }
    bool budgetSpent() const { return budgetExhausted; }

private:
    // One part of the graph that no channel joins to the rest, explored
    // on its own (the whole graph when it is connected).
    struct GraphPart;

    void reset(TimedSDFgraph *g);
    // Computes the bounds and the maximal throughput of the whole graph and
    // of its parts, and prepares the exploration of each part.
    void computeBounds();
    void exploreDistributionSets(double throughputBound);
    void exploreDistributionSet(DistributionSet *set);
    // Makes the distributions one step larger on each channel on a
    // dependency cycle of each of the set's distributions (in list order,
    // channels in id order), except those made already, and puts them into
    // the sets of their sizes.
    void expandDistributions(DistributionSet *set);
    // Evaluates the set's distributions in list order, as many as the
    // budget allows; deletes those left unevaluated when it runs out (and
    // of its pending distributions makes only those evaluated).
    void evaluateDistributions(DistributionSet *set);
    // The first distribution of a search.
    void insertFirstDistribution(Distribution *d);
    void pruneDistributionSet(DistributionSet *set);
    Distribution *newDistribution(unsigned int sz, const std::vector<unsigned int> &sp);
    // Takes the set out of the list and deletes it with its distributions.
    void removeDistributionSet(DistributionSet *set);
    // Deletes every set after `set`.
    void deleteSetsAfter(DistributionSet *set);
    // A first set of throughput 0 is reported as size 0, all channels 0.
    void zeroDeadlockedFirstSet();
    // Explores every part to the bound and puts the combined front into
    // the list of sets.
    void exploreParts(double throughputBound);
    void combineFronts(const std::vector<std::unique_ptr<DistributionSet>> &fronts, double throughputBound);
    // The stop rule of the walk, for a search whose maximal throughput is
    // maxThr.
    static bool stopsAt(const DistributionSet *set, double throughputBound, double maxThr);
    DistributionSet *nextCombinedSet();
    void warnBudgetSpent() const;

    TimedSDFgraph *graph;
    std::vector<std::unique_ptr<GraphPart>> parts;
    // The part being explored.
    GraphPart *part;
    DistributionSet *distributionSets;
    DistributionSet *currentSet;
    std::vector<unsigned int> minSz;
    std::vector<unsigned int> minStep;
    unsigned int lowerBoundSize;
    double maxThroughput;
    uint64_t storedStates;
    // The incremental search has run out of sets.
    bool searchDone;
    // The incremental search walks the combined front of several parts,
    // explored by its first step.
    bool combined;
    bool partsExplored;
    uint64_t evaluationBudget;
    unsigned int workers;
    uint64_t evaluations;
    // Evaluations the part being explored may still make.
    uint64_t allowance;
    bool budgetExhausted;
    std::vector<DistributionEvaluator::Job> jobs;

    // A distribution one step larger on one channel than an evaluated
    // distribution whose sizes `base` points to. The sets not yet explored
    // hold their distributions in this form, in the order they were found:
    // a set is made of them when it is explored, and only as many as the
    // budget lets be evaluated (a search that ends at its budget leaves
    // most of the last set unevaluated). The distributions they grew from
    // live until then (see retired).
    struct Pending
    {
        const unsigned int *base;
        uint32_t channel;
        // The hash of the sizes: a sum of one term per channel, so that the
        // hash of a distribution one step larger on one channel takes two
        // terms, not a pass over all sizes.
        uint64_t hash;
    };
    std::unordered_map<unsigned int, std::vector<Pending>> pendingOfSize;
    // The distributions pruned after their expansion, in increasing size;
    // each is freed once every set it can have grown into is explored.
    std::deque<std::unique_ptr<Distribution>> retired;
    void retire(Distribution *d) { retired.emplace_back(d); }

    // The look-up of duplicates among the pending distributions of every
    // set not yet explored, by size, in constant expected time: the sets of
    // a large graph hold a million. Only unexplored sets receive new
    // distributions, so a set's entry goes when it is expanded.
    // The look-up is split into shards by hash: the expansions of one set
    // are looked up shard by shard, each shard on a thread of its own and
    // in expansion order, so the first of equal expansions is the one
    // kept, as it would be one after the other; only the making of new
    // sets stays on the calling thread.
    static constexpr unsigned int nrShards = 64;
    struct Shard;
    static unsigned int shardOf(uint64_t hash) { return static_cast<unsigned int>(hash >> 58); }
    void forgetAll();
    std::vector<std::unique_ptr<Shard>> unexplored;
    // The sizes the pending distributions of a set grow from: a first set
    // whose throughput is 0 is reported with sizes 0 before the search has
    // explored its successors, so its distribution's sizes do not last.
    const unsigned int *sizesToGrowFrom(const DistributionSet *set, const Distribution *d) const;
    // Makes the pending distributions of the set that the budget lets be
    // evaluated, newest first, ahead of the set's list, and lists them in
    // `made`.
    void makePending(DistributionSet *set);
    // The set of size sz, made when there is none, after `from`.
    DistributionSet *setOfSize(unsigned int sz, DistributionSet *from);

    // The expansions of the set being explored, in expansion order (the
    // distribution they grow from by index in `expanded`), whether each is
    // new, and their indices grouped by shard, in the same order within a
    // shard. They are found in chunks of the set's distributions, on the
    // worker threads.
    struct Expansion
    {
        uint64_t hash;
        uint32_t from;
        uint32_t channel;
    };
    struct ExpansionChunk
    {
        // Its expansions: how many, and the index of the first in
        // expansion order.
        size_t count = 0;
        size_t start = 0;
        // Its expansions by shard, and then where they go in byShard.
        std::vector<uint32_t> perShard;
        // Its new distributions by size (one per step of the part), and
        // then where they go in the pending list of their size.
        std::vector<size_t> perSize;
    };
    void findExpansions(const DistributionSet *set);
    std::vector<const Distribution *> expanded;
    std::vector<ExpansionChunk> chunks;
    size_t nrChunks = 0;
    // The pending list of the size of each step of the part.
    std::vector<std::vector<Pending> *> targets;
    std::vector<Expansion> expansions;
    std::vector<uint8_t> isNew;
    std::vector<uint32_t> byShard;
    std::vector<uint32_t> shardBegin;
    // The distributions of the set being evaluated, in list order.
    std::vector<Distribution *> made;
};

} // namespace SDF

#endif
