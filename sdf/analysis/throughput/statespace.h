// sdf/analysis/throughput: throughput by self-timed state-space execution, on the engine buffer sizing shares.
//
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
//
// Contract of SDFstateSpaceThroughputAnalysis:
// - Call order: analyze() as often as wanted, on any graphs; the object
//   keeps nothing between calls but nrStoredStates() of the last one. A
//   TransitionSystem (one strongly connected graph) is constructed, then
//   runUntilRecurrence() is called, then its getters read the last run.
// - Input: a timed SDF graph with at least one actor, ids equal to list
//   positions, consistent positive rates, every channel connected at both
//   ends and an execution time given for every actor (not -1). Anything
//   else throws CException naming the graph (and the actor or channel).
//   The graph is only read and stays the caller's.
// - Output: a value; nothing is allocated for the caller to release.
// - Use:
//     SDFstateSpaceThroughputAnalysis analysis;
//     const double thr = analysis.analyze(graph);   // 0 on deadlock
//     const uint64_t work = analysis.nrStoredStates();
#ifndef RYVO_SDF_ANALYSIS_THROUGHPUT_STATESPACE_H
#define RYVO_SDF_ANALYSIS_THROUGHPUT_STATESPACE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "sdf/analysis/throughput/selftimed.h"

namespace SDF
{

class TimedSDFgraph;

// The result when nothing limits the throughput: 2147483647 per time unit.
ThroughputRatio unboundedThroughput();

// The throughput of one strongly connected component of a graph, in
// iterations of the whole graph.
struct ComponentThroughput
{
    // The component's actors, ascending ids.
    std::vector<uint32_t> actors;
    ThroughputRatio throughput;
};

// The throughput of every strongly connected component of g that has a
// channel, in the order of stronglyConnectedComponents; flat is g
// flattened. Adds the states the executions stored to storedStates. The
// minimum over the list (unboundedThroughput() when it is empty) is the
// throughput of g; the minimum over the components inside a part of g
// that no channel leaves or enters is that part's throughput.
std::vector<ComponentThroughput> componentThroughputs(TimedSDFgraph *g, const SelfTimedGraph &flat,
                                                      uint64_t &storedStates);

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
