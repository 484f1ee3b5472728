// sdf/analysis/maxplus: max-plus state-space exploration: iteration matrices and their HSDF graph.
//
// Max-plus state-space exploration of a timed SDF graph, iteration by
// iteration: one iteration fires every actor as often as its entry of the
// repetition vector, choosing actors in cyclic list order.
//
// Exploration: one analysis over a decorated graph.
//   Call order: decorate the timed graph (GraphDecoration::Graph), set it on
//   an Exploration (with the timed graph for convertMatrixToHSDF), call one
//   operation, release the exploration, then the decorated graph.
//   Input: any timed SDF graph; the iteration matrix needs nothing more. The
//   explorations on concrete states that run until a state recurs
//   (exploreThroughput, exploreThroughputBackward, computeLatencyBound) need
//   a strongly connected graph and refuse others; iterateToPeriodicState
//   stops after a bounded number of iterations and compares the averaged
//   states with a tolerance relative to their magnitude. The backward
//   exploration normalises by the tokens present (its times fall below 0).
//   Returns: matrices, vectors and graphs made with new, owned by the
//   caller; the exploration keeps nothing after the call. A graph that
//   deadlocks within its first iteration gives "Graph is deadlocked".
//   Use:
//     GraphDecoration::Graph dg(timedGraph);
//     Exploration e(&dg);
//     std::unique_ptr<MaxPlus::Matrix> m(e.computeIterationMatrix());
//
// Iteration matrix: entry (j, k) is the delay from initial token k to the
// token at place j after the iteration. Tokens are numbered channel by
// channel in list order, oldest first within a channel.
#ifndef RYVO_SDF_ANALYSIS_MAXPLUS_MPEXPLORE_H
#define RYVO_SDF_ANALYSIS_MAXPLUS_MPEXPLORE_H

#include <memory>
#include <unordered_set>
#include <vector>

#include "base/maxplus/mpmatrix.h"
#include "sdf/analysis/maxplus/mpdecoration.h"
#include "sdf/analysis/maxplus/mpstate.h"

namespace SDF
{
class TimedSDFgraph;

namespace MaxPlusAnalysis
{
// Initial states; every channel gets a FIFO of its capacity.
// Every initial token at time 0; offset 0, iteration count 0.
State *initialState(const GraphDecoration::Graph &g);
// Initial token k at time v[k] (v has one entry per initial token).
State *stateFromVector(const GraphDecoration::Graph &g, const MaxPlus::Vector &v);
// Initial token k at time k; offset left at its default.
State *numberedState(const GraphDecoration::Graph &g);
// Initial token k holds the unit token of k.
SymbolicState *initialSymbolicState(const GraphDecoration::Graph &g);

// Firing rules; the actor must be enabled in the state.
void fire(State &s, const GraphDecoration::Actor &a);
void fireQuantised(State &s, const GraphDecoration::Actor &a, MaxPlus::MPTime period);
void fireBackward(State &s, const GraphDecoration::Actor &a);
// An actor without input ports starts from the zero token: not before the
// iteration starts, like the quantised concrete firing.
void fireSymbolic(SymbolicState &s, const GraphDecoration::Actor &a, unsigned int nrInitialTokens);

// The visited states of an exploration, hashed by State::hash; two states
// are one element when neither is smaller. Owns the stored states.
class StateSet
{
public:
    // Stores the state (taking ownership).
    void insert(State *s);
    // The stored state equal to s, or none.
    const State *find(const State &s) const;
    size_t size() const { return states.size(); }

private:
    struct Hash
    {
        size_t operator()(const State *s) const { return s->hash(); }
    };
    struct Same
    {
        bool operator()(const State *a, const State *b) const { return !(*a < *b) && !(*b < *a); }
    };
    std::vector<std::unique_ptr<State>> owned;
    std::unordered_set<const State *, Hash, Same> states;
};

class Exploration
{
public:
    Exploration() = default;
    explicit Exploration(GraphDecoration::Graph *g, TimedSDFgraph *sdf = nullptr) : graph(g), sdfGraph(sdf) {}

    void setGraph(GraphDecoration::Graph *g) { graph = g; }
    void setSDFgraph(TimedSDFgraph *g) { sdfGraph = g; }

    MaxPlus::Matrix *computeIterationMatrix();
    // Iterations per time unit.
    double exploreThroughput();
    double exploreThroughputBackward();
    MaxPlus::MPTime computeLatencyBound(const MaxPlus::Vector &start, const MaxPlus::Vector &reference,
                                        MaxPlus::MPTime period);
    // The normalised token vector of the periodic regime (new, the caller
    // owns it) and the time one iteration takes in it.
    void iterateToPeriodicState(MaxPlus::Vector *&vector, MaxPlus::MPTime &time);
    // A homogeneous timed SDF graph whose iteration has the iteration
    // matrix as timing; needs the timed graph as well. The caller owns it.
    // Defined in mphsdf.cc.
    TimedSDFgraph *convertMatrixToHSDF();

    MaxPlus::MPTime normalize(State &s) const { return s.normalize(); }
    // The state must hold a token.
    MaxPlus::MPTime firstTokenTime(const State &s) const;

    // The firing order of the first iteration of the last exploration that
    // replays it (actor indices); kept until the exploration object goes.
    const std::vector<unsigned int> &getSchedule() const { return schedule; }

    // Iterations iterateToPeriodicState runs before it gives up.
    static constexpr unsigned int maxPeriodicIterations = 100000;

private:
    template <class Enabled, class Fire> void runFirstIteration(Enabled enabled, Fire fire, bool record);
    void fireSchedule(State &s, void (*fireActor)(State &, const GraphDecoration::Actor &)) const;
    void requireStronglyConnected() const;
    double throughputUntilRecurrence(bool backward);

    GraphDecoration::Graph *graph = nullptr;
    TimedSDFgraph *sdfGraph = nullptr;
    std::vector<unsigned int> schedule;
};

// Each decorates the graph, runs the exploration of the same name and
// releases the decoration.
double exploreThroughput(const TimedSDFgraph *g);
double exploreThroughputBackward(const TimedSDFgraph *g);
MaxPlus::MPTime computeLatencyBound(const TimedSDFgraph *g, const MaxPlus::Vector &start,
                                    const MaxPlus::Vector &reference, MaxPlus::MPTime period);
void iterateToPeriodicState(const TimedSDFgraph *g, MaxPlus::Vector *&vector, MaxPlus::MPTime &time);

// Replaces the first occurrence of `searched` until none is left; the
// replacement must not contain the searched text (throws otherwise).
CString &replaceAll(CString &text, const CString &searched, const CString &replacement);
} // namespace MaxPlusAnalysis
} // namespace SDF

#endif
