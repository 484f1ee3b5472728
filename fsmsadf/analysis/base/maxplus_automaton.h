// fsmsadf/analysis/base: scenario repetition vectors, scenario FSMs, throughput by max-plus automaton.
//
// Throughput of an FSM-SADF application graph through its max-plus
// automaton: per scenario the max-plus matrix of one iteration over the
// graph's persistent tokens, the minimal scenario FSM, the automaton whose
// states pair an FSM state with a token and whose edges carry the matrix
// entries, and the maximum cycle mean of that automaton. The throughput,
// in graph iterations per time unit, is 1 over the maximum cycle mean.
//
// Contract of throughputMaxPlusAutomaton / MPExploreMaxPlusAutomaton:
//  - needs a graph with a scenario FSM, at least one scenario and one
//    initial token, in which every scenario graph holds the same tokens:
//    a token with a persistent name is that token; a token without one is
//    named after its channel and its position there ("channel[k]"), so
//    that scenario graphs sharing the channel share the token; a name that
//    the user gave another token is skipped ("channel[k+1]" and on), the
//    choice made once for all scenario graphs. Scenario
//    graphs whose tokens differ give "Persistent initial tokens do not
//    match in all scenarios." naming the channel;
//  - the automaton edge from (state q, token i) to (state q2, token j) of a
//    scenario with matrix M weighs M(j, i): the delay from token i as the
//    scenario finds it to token j as the scenario leaves it;
//  - returns NaN when the iteration of some scenario is empty (its rates
//    are inconsistent, so no actor fires in it);
//  - otherwise returns 1 / mcm unchanged: +infinity when every cycle
//    weighs 0, a negative value when the automaton has no cycle (no
//    scenario sequence repeats). Compare results with
//    throughputMeetsConstraint, never with a bare >=, so that such values
//    and NaN are never taken as met;
//  - the caller's graph is not changed (throughputMaxPlusAutomaton works on
//    a copy); everything created is released before the call returns.
//  Use:
//      double t = FSMSADF::throughputMaxPlusAutomaton(graph);
//      if (FSMSADF::throughputMeetsConstraint(t, graph->getThroughputConstraint()))
//          /* the binding meets the constraint */;
#ifndef RYVO_FSMSADF_ANALYSIS_BASE_MAXPLUS_AUTOMATON_H
#define RYVO_FSMSADF_ANALYSIS_BASE_MAXPLUS_AUTOMATON_H

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "base/maxplus/mptype.h"
#include "fsmsadf/analysis/base/scenario_matrices.h"
#include "sdf/analysis/mcm/karp.h"

namespace FSMSADF
{
class Graph;
class ScenarioGraph;

// Tells of a persistent token name whether a scenario graph may lack it:
// the tokens that a model of the graph adds for an actor or channel that
// only some scenario graphs hold. Such a token passes unchanged through
// the iteration of a scenario whose graph lacks it (the identity entry of
// that scenario's matrix); every other token must be in every scenario
// graph.
typedef std::function<bool(const CString &)> OptionalTokens;

// The analysis object; holds no data.
class MPExploreMaxPlusAutomaton
{
public:
    // The automaton as its cycle mean reads it, in flat arrays: state
    // (q, i) of minimal FSM state label q and token index i is node
    // q * tokens + i, and the edges entering each state are listed with
    // their source and their weight (a finite matrix entry) truncated
    // toward zero. Of parallel edges only the heaviest is kept: with one
    // step per edge a lighter one never lies on a heavier cycle.
    class MaxPlusAutomaton
    {
    public:
        MaxPlusAutomaton(unsigned int nrFsmStates, unsigned int nrTokens);

        unsigned int nrStates() const { return nrFsmStates * nrTokens; }
        unsigned int stateOf(unsigned int fsmState, unsigned int token) const { return fsmState * nrTokens + token; }
        std::pair<unsigned int, unsigned int> getStateLabel(unsigned int s) const
        {
            return std::make_pair(s / nrTokens, s % nrTokens);
        }
        unsigned int nrEdges() const { return static_cast<unsigned int>(edges.src.size()); }

        // Edges are added state by state in state order: the edges that
        // enter the next state, then endState. A weight beyond what the
        // cycle mean can sum is kept as 0 and remembered (weightsFit).
        void addEdge(unsigned int src, MaxPlus::MPTime weight)
        {
            const double w = double(weight);
            fits = fits && std::fabs(w) <= weightLimit;
            edges.add(src, fits ? static_cast<int64_t>(w) : 0);
        }
        void endState() { edges.endNode(); }
        bool weightsFit() const { return fits; }

        // The maximum cycle mean over the automaton's edges, each one step:
        // Karp's value, found by Howard's policy iteration. Needs every
        // state ended and weightsFit.
        MaxPlus::MPTime calculateMaxCycleMean() const;

    private:
        unsigned int nrFsmStates;
        unsigned int nrTokens;
        // SDF::mcmWeightLimit of the number of states.
        double weightLimit;
        SDF::MCMinEdges edges;
        bool fits = true;
    };

    // The throughput of g; reads g and extracts its scenarios' SDF graphs.
    double analyze(const Graph *g);
    // The same, with the tokens that scenario graphs may lack.
    double analyze(const Graph *g, const OptionalTokens &optional);
};

// One token of a scenario graph: its name and its position among all
// initial tokens of the graph (channels in list order, oldest first), the
// row and column of the token in the scenario's iteration matrix.
struct PersistentToken
{
    CString name;
    unsigned int position;
    CString channel;
};

// The names of the initial tokens of each channel of sg, in the order of
// its channels, oldest first: the persistent names, and the generated ones
// (see the contract above) for the tokens without one.
std::vector<std::vector<CString>> initialTokenNames(const ScenarioGraph *sg);

// The tokens of a scenario graph in name order (see the contract above for
// the names of unnamed tokens, chosen over all scenario graphs of its
// application graph). Throws when a name occurs twice.
std::vector<PersistentToken> persistentTokensOf(const ScenarioGraph *sg);

// One matrix per scenario of g, over the tokens shared by all its scenario
// graphs in name order: entry (a, b) is the delay from token b at the start
// of the scenario's iteration to token a at its end. The caller owns it.
ScenarioMatrices *computeScenarioMatrices(const Graph *g);
// The same over the tokens of all scenario graphs; a token that a
// scenario graph lacks must be optional and keeps its time there.
ScenarioMatrices *computeScenarioMatrices(const Graph *g, const OptionalTokens &optional);

// The throughput of g, computed on a copy of g.
double throughputMaxPlusAutomaton(const Graph *g);

// True only for a throughput that is a number and at least the constraint.
bool throughputMeetsConstraint(double throughput, double constraint);
} // namespace FSMSADF

#endif
