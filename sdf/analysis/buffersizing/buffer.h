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
// The sets form a doubly linked list in increasing size; each set's
// distributions a doubly linked list, newest first. Deleting a set deletes
// its distributions and every set after it, so the first set owns the
// whole result: wrap it in std::unique_ptr at once.
#ifndef RYVO_SDF_ANALYSIS_BUFFERSIZING_BUFFER_H
#define RYVO_SDF_ANALYSIS_BUFFERSIZING_BUFFER_H

#include <cstdint>
#include <memory>
#include <vector>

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
    // owned by this object until the next search or its destruction.
    void initSearch(TimedSDFgraph *g);
    DistributionSet *findNextDistributionSet();

    // Figures of the last search.
    double getMaxThroughput() const { return maxThroughput; }
    unsigned int getLowerBoundSize() const { return lowerBoundSize; }
    const std::vector<unsigned int> &getMinimalSizes() const { return minSz; }
    const std::vector<unsigned int> &getSizeSteps() const { return minStep; }
    // States stored over all evaluations of the last search.
    uint64_t nrStoredStates() const { return storedStates; }

private:
    void reset(TimedSDFgraph *g);
    void computeBounds();
    void exploreDistributionSets(double throughputBound);
    void exploreDistributionSet(DistributionSet *set);
    void expandDistribution(Distribution *d, DistributionSet *set);
    void evaluateDistribution(Distribution *d);
    bool insertDistribution(Distribution *d);
    void pruneDistributionSet(DistributionSet *set);
    Distribution *newDistribution(unsigned int sz, const std::vector<unsigned int> &sp);
    // Takes the set out of the list and deletes it with its distributions.
    void removeDistributionSet(DistributionSet *set);
    // Deletes every set after `set`.
    void deleteSetsAfter(DistributionSet *set);
    // A first set of throughput 0 is reported as size 0, all channels 0.
    void zeroDeadlockedFirstSet();

    TimedSDFgraph *graph;
    std::unique_ptr<TransitionSystem> transitionSystem;
    DistributionSet *distributionSets;
    DistributionSet *currentSet;
    std::vector<unsigned int> minSz;
    std::vector<unsigned int> minStep;
    unsigned int lowerBoundSize;
    double maxThroughput;
    uint64_t storedStates;
    // The incremental search has run out of sets.
    bool searchDone;
};

} // namespace SDF

#endif
