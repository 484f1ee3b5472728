// SDFstateSpaceThroughputAnalysis: the throughput of a timed SDF graph
// (graph iterations per time unit) in self-timed execution with unbounded
// channels and unlimited auto-concurrency, found by executing the state
// space until a state recurs. A graph that is not strongly connected is
// analysed one strongly connected component at a time; the slowest
// component, scaled to iterations of the whole graph, decides.
//
// Results are exact ratios turned into a double by one division of the
// reduced ratio, so two analyses that find the same ratio give the same
// double (the storage exploration compares them for equality).
#ifndef RYVO_SDF_ANALYSIS_THROUGHPUT_STATESPACE_H
#define RYVO_SDF_ANALYSIS_THROUGHPUT_STATESPACE_H

#include <cstdint>
#include <memory>

#include "sdf/analysis/throughput/selftimed.h"

namespace SDF
{

class TimedSDFgraph;

class SDFstateSpaceThroughputAnalysis
{
public:
    // The executable state space of one strongly connected graph.
    class TransitionSystem
    {
    public:
        typedef SelfTimedState State;

        // Chooses the reference actor: the first actor with the smallest
        // repetition entry. Throws CException for a graph that cannot be
        // executed (see flattenGraph) or that is not strongly connected,
        // whose execution would never recur.
        explicit TransitionSystem(TimedSDFgraph *g);
        ~TransitionSystem();

        // The throughput of the graph, or 0 on deadlock.
        double runUntilRecurrence();

        State getCurrentState() const { return execution->currentState(); }
        unsigned int getReferenceActor() const { return execution->referenceActor(); }
        uint64_t getReferenceCount() const { return execution->referenceCount(); }
        uint64_t nrStoredStates() const { return execution->nrStoredStates(); }

    private:
        TimedSDFgraph *graph;
        std::unique_ptr<SelfTimedGraph> flat;
        std::unique_ptr<SelfTimedExecution> execution;
    };

    // Iterations per time unit; 0 when the graph deadlocks; 2147483647.0
    // when no strongly connected component has a channel (nothing limits
    // the throughput). Throws CException naming the graph when it has no
    // actors or inconsistent rates (no periodic execution exists).
    double analyze(TimedSDFgraph *g);

    // States stored by the last analysis, over all components.
    uint64_t nrStoredStates() const { return storedStates; }

private:
    ThroughputRatio analyzeRatio(TimedSDFgraph *g);

    uint64_t storedStates = 0;
};

} // namespace SDF

#endif
