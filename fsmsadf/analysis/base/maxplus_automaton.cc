// Throughput of an FSM-SADF graph through its max-plus automaton (see the
// header). Automaton states are indexed (FSM state label) * n + token, and
// the automaton is built straight into the flat arrays its cycle mean reads.
#include "fsmsadf/analysis/base/maxplus_automaton.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "base/exception/exception.h"
#include "base/system/resources.h"
#include "fsmsadf/analysis/base/scenario_fsm.h"
#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/base/scenariograph.h"
#include "sdf/analysis/maxplus/mpexplore.h"
#include "sdf/analysis/mcm/howard.h"
#include "sdf/analysis/mcm/mcmgraph.h"
#include "sdf/base/timed/graph.h"

namespace FSMSADF
{
namespace
{
const char *const tokensDiffer = "Persistent initial tokens do not match in all scenarios.";

typedef MPExploreMaxPlusAutomaton::MaxPlusAutomaton Automaton;
typedef ::FSM::Labeled::FiniteStateMachine<unsigned int, CString> ScenarioMachine;
} // namespace

namespace
{
// The name of every token without a persistent name, by channel name and
// position in the channel: "channel[k]", chosen once over all scenario
// graphs so that the token has one name in every scenario graph that holds
// its channel. A name that the user gave some token, or that an earlier
// token got, is skipped: "channel[k+1]" and on.
typedef std::map<std::pair<CString, unsigned int>, CString> GeneratedTokenNames;

GeneratedTokenNames generatedTokenNames(const std::vector<const ScenarioGraph *> &graphs)
{
    std::set<CString> taken;
    for (const ScenarioGraph *sg : graphs)
        for (const auto &c : sg->getChannels())
            taken.insert(c->getPersistentTokenNames().begin(), c->getPersistentTokenNames().end());
    GeneratedTokenNames generated;
    for (const ScenarioGraph *sg : graphs)
        for (const auto &c : sg->getChannels())
            for (unsigned int k = static_cast<unsigned int>(c->getPersistentTokenNames().size());
                 k < c->getInitialTokens(); k++)
            {
                CString &name = generated[std::make_pair(c->getName(), k)];
                if (!name.empty())
                    continue;
                for (unsigned int m = k; name.empty() || taken.count(name) != 0; m++)
                    name = c->getName() + "[" + CString(m) + "]";
                taken.insert(name);
            }
    return generated;
}

// The scenario graphs whose tokens share names with those of sg: every
// scenario graph of its application graph.
std::vector<const ScenarioGraph *> namesakeGraphs(const ScenarioGraph *sg)
{
    std::vector<const ScenarioGraph *> graphs;
    if (const Graph *g = sg->getGraph())
        for (const auto &other : g->getScenarioGraphs())
            graphs.push_back(other.get());
    if (std::find(graphs.begin(), graphs.end(), sg) == graphs.end())
        graphs.push_back(sg);
    return graphs;
}

// The names of the initial tokens of c, oldest first.
std::vector<CString> tokenNamesOf(const Channel *c, const GeneratedTokenNames &generated)
{
    std::vector<CString> names;
    names.reserve(c->getInitialTokens());
    const CStrings &given = c->getPersistentTokenNames();
    auto name = given.begin();
    for (unsigned int k = 0; k < c->getInitialTokens(); k++)
        names.push_back(name != given.end() ? *name++ : generated.at(std::make_pair(c->getName(), k)));
    return names;
}

std::vector<PersistentToken> persistentTokensOf(const ScenarioGraph *sg, const GeneratedTokenNames &generated)
{
    std::vector<PersistentToken> tokens;
    unsigned int position = 0;
    for (const auto &c : sg->getChannels())
        for (CString &name : tokenNamesOf(c.get(), generated))
            tokens.push_back(PersistentToken{std::move(name), position++, c->getName()});
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const PersistentToken &a, const PersistentToken &b) { return a.name < b.name; });
    for (size_t i = 1; i < tokens.size(); i++)
        if (tokens[i].name == tokens[i - 1].name)
            throw CException("Persistent token '" + tokens[i].name + "' occurs twice in scenario graph '" +
                             sg->getName() + "'.");
    return tokens;
}
} // namespace

std::vector<PersistentToken> persistentTokensOf(const ScenarioGraph *sg)
{
    return persistentTokensOf(sg, generatedTokenNames(namesakeGraphs(sg)));
}

std::vector<std::vector<CString>> initialTokenNames(const ScenarioGraph *sg)
{
    const GeneratedTokenNames generated = generatedTokenNames(namesakeGraphs(sg));
    std::vector<std::vector<CString>> names;
    names.reserve(sg->getChannels().size());
    for (const auto &c : sg->getChannels())
        names.push_back(tokenNamesOf(c.get(), generated));
    return names;
}

namespace
{
[[noreturn]] void tokenMissing(const PersistentToken &odd, const ScenarioGraph *holder, const ScenarioGraph *other)
{
    throw CException(CString(tokensDiffer) + " Channel '" + odd.channel + "' holds token '" + odd.name +
                     "' in scenario graph '" + holder->getName() + "' but not in scenario graph '" +
                     other->getName() + "'.");
}

// The tokens of the scenario graphs of g in name order: those of every
// scenario graph, and the optional ones that only some hold. Throws naming
// a channel whose tokens differ between two scenario graphs otherwise.
// `tokensOf` receives the tokens of each scenario graph.
std::vector<CString> sharedTokenNames(const Graph *g, const GeneratedTokenNames &generated,
                                      const OptionalTokens &optional,
                                      std::unordered_map<const ScenarioGraph *, std::vector<PersistentToken>> &tokensOf)
{
    const Graph::ScenarioGraphs &graphs = g->getScenarioGraphs();
    if (graphs.empty())
        throw CException("No scenario graphs found.");
    const ScenarioGraph *front = graphs.front().get();
    const std::vector<PersistentToken> &first = tokensOf[front] = persistentTokensOf(front, generated);
    std::vector<CString> names;
    for (const PersistentToken &t : first)
        names.push_back(t.name);
    for (const auto &sg : graphs)
    {
        if (sg.get() == front)
            continue;
        const std::vector<PersistentToken> &other = tokensOf[sg.get()] = persistentTokensOf(sg.get(), generated);
        // Both lists are in name order: walk them side by side, so that the
        // first name in order that only one of the two graphs holds is the
        // one reported.
        std::vector<CString> merged;
        size_t i = 0;
        size_t k = 0;
        while (i < names.size() || k < other.size())
        {
            if (k == other.size() || (i < names.size() && names[i] < other[k].name))
            {
                // Every token that is not optional came from the first
                // graph: the others' were checked against it.
                if (!optional || !optional(names[i]))
                    for (const PersistentToken &t : first)
                        if (t.name == names[i])
                            tokenMissing(t, front, sg.get());
                merged.push_back(names[i++]);
            }
            else if (i == names.size() || other[k].name < names[i])
            {
                if (!optional || !optional(other[k].name))
                    tokenMissing(other[k], sg.get(), front);
                merged.push_back(other[k++].name);
            }
            else
            {
                merged.push_back(names[i++]);
                k++;
            }
        }
        names.swap(merged);
    }
    return names;
}
} // namespace

namespace
{
// computeScenarioMatrices that also tells whether some scenario's iteration
// is empty (no actor fires: inconsistent rates).
ScenarioMatrices *scenarioMatrices(const Graph *g, const OptionalTokens &optional, bool &emptyIteration)
{
    emptyIteration = false;
    auto matrices = std::make_unique<ScenarioMatrices>();
    std::vector<const ScenarioGraph *> graphs;
    for (const auto &sg : g->getScenarioGraphs())
        graphs.push_back(sg.get());
    for (Scenario *s : g->getScenarios())
        if (s->getScenarioGraph() != nullptr &&
            std::find(graphs.begin(), graphs.end(), s->getScenarioGraph()) == graphs.end())
            graphs.push_back(s->getScenarioGraph());
    std::unordered_map<const ScenarioGraph *, std::vector<PersistentToken>> tokensOf;
    const GeneratedTokenNames generated = generatedTokenNames(graphs);
    const std::vector<CString> names = sharedTokenNames(g, generated, optional, tokensOf);
    const unsigned int n = (unsigned int)names.size();

    for (Scenario *s : g->getScenarios())
    {
        const ScenarioGraph *sg = s->getScenarioGraph();
        if (sg == nullptr)
            throw CException("Scenario '" + s->getName() + "' has no scenario graph.");
        auto known = tokensOf.find(sg);
        const std::vector<PersistentToken> &tokens =
            known != tokensOf.end() ? known->second : (tokensOf[sg] = persistentTokensOf(sg, generated));
        // Per token of the graph, its position in this scenario graph's
        // iteration matrix; absent tokens keep their time.
        const unsigned int absent = ~0u;
        std::vector<unsigned int> positions(n, absent);
        bool complete = true;
        {
            size_t k = 0;
            for (unsigned int i = 0; i < n; i++)
            {
                while (k < tokens.size() && tokens[k].name < names[i])
                    k++;
                if (k < tokens.size() && tokens[k].name == names[i])
                    positions[i] = tokens[k].position;
                else
                    complete = false;
            }
        }

        std::unique_ptr<SDF::TimedSDFgraph> sdf(g->extractSDFgraph(s));
        SDF::MaxPlusAnalysis::GraphDecoration::Graph decorated(sdf.get());
        if (decorated.repetitions->allZero())
            emptyIteration = true;
        // Refused before the exploration allocates: one symbolic token of
        // one entry per initial token for every token, and the matrix.
        const unsigned int nrTokens = decorated.nrInitialTokens;
        const uint64_t matrixBytes = MaxPlus::Matrix::bytesFor(nrTokens);
        Base::checkFitsInMemory(matrixBytes > UINT64_MAX / 2 ? UINT64_MAX : 2 * matrixBytes,
                          "The max-plus analysis of application '" + g->getName() + "' (scenario '" +
                              s->getName() + "', " + CString(nrTokens) + " initial tokens)");
        SDF::MaxPlusAnalysis::Exploration exploration(&decorated, sdf.get());
        std::unique_ptr<MaxPlus::Matrix> full(exploration.computeIterationMatrix());
        std::unique_ptr<MaxPlus::Matrix> restricted;
        if (complete)
            restricted.reset(full->restrictTo(positions));
        else
        {
            restricted = std::make_unique<MaxPlus::Matrix>(n);
            for (unsigned int a = 0; a < n; a++)
                for (unsigned int b = 0; b < n; b++)
                {
                    if (positions[a] != absent && positions[b] != absent)
                        restricted->put(a, b, full->get(positions[a], positions[b]));
                    else if (a == b)
                        restricted->put(a, b, MaxPlus::MPTime(0.0));
                }
        }

        matrices->set(s->getName(), std::move(restricted));
    }
    return matrices.release();
}
} // namespace

ScenarioMatrices *computeScenarioMatrices(const Graph *g)
{
    return computeScenarioMatrices(g, nullptr);
}

ScenarioMatrices *computeScenarioMatrices(const Graph *g, const OptionalTokens &optional)
{
    bool emptyIteration = false;
    return scenarioMatrices(g, optional, emptyIteration);
}

namespace
{
// What one automaton state or edge was taken to need when the automaton
// lived in ordered sets and two maximum-cycle-mean graphs. Its flat arrays
// and their cycle mean take less (about 50 bytes per edge at the peak), so
// the bound now refuses early rather than late.
constexpr uint64_t bytesPerAutomatonElement = 256;

// Throws before the automaton is built when its states and edges (one per
// finite matrix entry of each FSM edge's scenario) exceed the memory the
// process may use.
void checkAutomatonFits(const Graph *g, const ScenarioMachine &fsm, const ScenarioMatrices &matrices,
                        size_t nrFsmStates, unsigned int n)
{
    std::map<CString, uint64_t> finiteEntries;
    for (const auto &[scenario, m] : matrices)
    {
        uint64_t count = 0;
        for (unsigned int r = 0; r < m->getSize(); r++)
            for (unsigned int c = 0; c < m->getSize(); c++)
                count += MaxPlus::MP_ISMINUSINFINITY(m->get(r, c)) ? 0 : 1;
        finiteEntries[scenario] = count;
    }
    uint64_t edges = 0;
    for (::FSM::Abstract::State *q : *fsm.getStates())
        for (::FSM::Abstract::Edge *e : *q->getOutgoingEdges())
        {
            auto found = finiteEntries.find(static_cast<const ScenarioMachine::EdgeType *>(e)->getLabel());
            edges += found != finiteEntries.end() ? found->second : 0;
        }
    const uint64_t states = uint64_t(nrFsmStates) * n;
    Base::checkFitsInMemory((states + edges) * bytesPerAutomatonElement,
                      "The max-plus automaton of application '" + g->getName() + "' (" + CString(states) +
                          " states, " + CString(edges) + " edges over " + CString(n) + " persistent tokens)");
}
} // namespace

MPExploreMaxPlusAutomaton::MaxPlusAutomaton::MaxPlusAutomaton(unsigned int nrFsmStates, unsigned int nrTokens)
    : nrFsmStates(nrFsmStates), nrTokens(nrTokens), weightLimit(SDF::mcmWeightLimit(nrFsmStates * nrTokens))
{
    edges.first.reserve(size_t(nrFsmStates) * nrTokens + 1);
}

MaxPlus::MPTime MPExploreMaxPlusAutomaton::MaxPlusAutomaton::calculateMaxCycleMean() const
{
    if (edges.nrNodes() != nrStates() || !fits)
        throw CException("The max-plus automaton is incomplete or has a weight too large for its cycle mean.");
    return MaxPlus::MPTime(SDF::maximumCycleMeanHoward(edges));
}

namespace
{
// One edge of the scenario FSM by the labels of its ends, with its
// scenario's matrix.
struct FsmEdge
{
    unsigned int from;
    unsigned int to;
    const MaxPlus::Matrix *matrix;
};

// Karp's error for a weight too large, naming the edge as the cycle-mean
// graph of the automaton numbers it when it is built edge by edge (states
// in FSM state order, per state its edges in FSM edge order) and pruned of
// dominated parallel edges: so the message is the one that graph gives.
// Only reached on that error, so it may be slow.
[[noreturn]] void throwWeightTooLarge(const ScenarioMachine &fsm, const ScenarioMatrices &matrices, unsigned int n)
{
    const size_t nrFsmStates = fsm.getStates()->size();
    std::vector<size_t> position(nrFsmStates, 0);
    size_t p = 0;
    for (::FSM::Abstract::State *q : *fsm.getStates())
        position[static_cast<const ScenarioMachine::StateType *>(q)->getLabel()] = p++;
    SDF::MCMgraph graph;
    std::vector<SDF::_MCMnode *> nodes;
    for (size_t v = 0; v < nrFsmStates * n; v++)
    {
        auto *node = new SDF::_MCMnode;
        node->id = static_cast<unsigned int>(v);
        node->visible = true;
        graph.addNode(node);
        nodes.push_back(node);
    }
    unsigned int edgeId = 0;
    for (::FSM::Abstract::State *q : *fsm.getStates())
        for (unsigned int i = 0; i < n; i++)
            for (::FSM::Abstract::Edge *e : *q->getOutgoingEdges())
            {
                const unsigned int to =
                    static_cast<const ScenarioMachine::StateType *>(e->getDestination())->getLabel();
                const MaxPlus::Matrix &M =
                    *matrices.at(static_cast<const ScenarioMachine::EdgeType *>(e)->getLabel());
                for (unsigned int j = 0; j < n; j++)
                {
                    const MaxPlus::MPTime w = M.get(j, i);
                    if (MaxPlus::MP_ISMINUSINFINITY(w))
                        continue;
                    auto *edge = new SDF::_MCMedge;
                    edge->id = edgeId++;
                    edge->visible = true;
                    edge->src = nodes[position[static_cast<const ScenarioMachine::StateType *>(q)->getLabel()] * n + i];
                    edge->dst = nodes[position[to] * n + j];
                    edge->weight = double(w);
                    edge->delay = 1.0;
                    graph.addEdge(edge);
                }
            }
    std::unique_ptr<SDF::MCMgraph> pruned(graph.dropDominatedEdges());
    SDF::maximumCycleMeanKarp(pruned.get());
    throw CException("The max-plus automaton has a weight too large for its cycle mean.");
}
} // namespace

double MPExploreMaxPlusAutomaton::analyze(const Graph *g)
{
    return analyze(g, nullptr);
}

double MPExploreMaxPlusAutomaton::analyze(const Graph *g, const OptionalTokens &optional)
{
    bool emptyIteration = false;
    std::unique_ptr<ScenarioMatrices> matrices(scenarioMatrices(g, optional, emptyIteration));
    // Nothing fires in such an iteration, so every token waits for nothing
    // and the cycle mean says nothing of the graph: no throughput.
    if (emptyIteration)
        return std::nan("");
    if (g->getFSM() == nullptr)
        throw CException("Graph has no scenario FSM.");
    std::unique_ptr<ScenarioMachine> fsm(createMinimalScenarioFSM(g->getFSM()));

    const unsigned int n = matrices->getMatrixSize();
    if (n == 0)
        throw CException("Graph has no initial tokens. Cannot compute throughput");

    const size_t nrFsmStates = fsm->getStates()->size();
    checkAutomatonFits(g, *fsm, *matrices, nrFsmStates, n);

    for (::FSM::Abstract::State *q : *fsm->getStates())
        if (static_cast<const ScenarioMachine::StateType *>(q)->getLabel() >= nrFsmStates)
            throw CException("Minimal scenario FSM has a state label out of range.");

    // The FSM's edges with their matrices, grouped by destination and,
    // within one destination, by source (FSM edge order otherwise).
    std::vector<FsmEdge> fsmEdges;
    for (::FSM::Abstract::State *q : *fsm->getStates())
    {
        const unsigned int from = static_cast<const ScenarioMachine::StateType *>(q)->getLabel();
        for (::FSM::Abstract::Edge *e : *q->getOutgoingEdges())
        {
            const CString &scenario = static_cast<const ScenarioMachine::EdgeType *>(e)->getLabel();
            const unsigned int to = static_cast<const ScenarioMachine::StateType *>(e->getDestination())->getLabel();
            const MaxPlus::Matrix *m = matrices->find(scenario);
            if (m == nullptr)
                throw CException("Scenario '" + scenario + "' of the scenario FSM is not a scenario of the graph.");
            fsmEdges.push_back(FsmEdge{from, to, m});
        }
    }
    std::stable_sort(fsmEdges.begin(), fsmEdges.end(), [](const FsmEdge &a, const FsmEdge &b) {
        return a.to != b.to ? a.to < b.to : a.from < b.from;
    });

    // Edge (from, i) -> (to, j) of an FSM edge weighs entry (j, i) of its
    // scenario's matrix: token i as the scenario finds it becomes token j
    // as it leaves it. The edges entering (to, j) are those of row j of the
    // matrices of the FSM edges into `to`; FSM edges between the same two
    // states give parallel edges, of which only the heaviest is kept.
    Automaton automaton(static_cast<unsigned int>(nrFsmStates), n);
    size_t group = 0;
    for (unsigned int to = 0; to < nrFsmStates; to++)
    {
        size_t groupEnd = group;
        while (groupEnd < fsmEdges.size() && fsmEdges[groupEnd].to == to)
            groupEnd++;
        for (unsigned int j = 0; j < n; j++)
        {
            for (size_t first = group; first < groupEnd;)
            {
                size_t last = first + 1;
                while (last < groupEnd && fsmEdges[last].from == fsmEdges[first].from)
                    last++;
                const unsigned int from = fsmEdges[first].from;
                for (unsigned int i = 0; i < n; i++)
                {
                    MaxPlus::MPTime w = fsmEdges[first].matrix->get(j, i);
                    for (size_t k = first + 1; k < last; k++)
                    {
                        const MaxPlus::MPTime other = fsmEdges[k].matrix->get(j, i);
                        if (MaxPlus::MP_ISMINUSINFINITY(w) ||
                            (!MaxPlus::MP_ISMINUSINFINITY(other) && double(other) > double(w)))
                            w = other;
                    }
                    if (!MaxPlus::MP_ISMINUSINFINITY(w))
                        automaton.addEdge(automaton.stateOf(from, i), w);
                }
                first = last;
            }
            automaton.endState();
        }
        group = groupEnd;
    }
    if (!automaton.weightsFit())
        throwWeightTooLarge(*fsm, *matrices, n);

    const MaxPlus::MPTime mcm = automaton.calculateMaxCycleMean();
    return 1.0 / double(mcm);
}

double throughputMaxPlusAutomaton(const Graph *g)
{
    std::unique_ptr<Graph> copy(g->clone(GraphComponent(g->getParent(), g->getId(), g->getName())));
    MPExploreMaxPlusAutomaton analysis;
    return analysis.analyze(copy.get());
}

bool throughputMeetsConstraint(double throughput, double constraint)
{
    if (std::isnan(throughput) || std::isnan(constraint) || throughput < 0)
        return false;
    return throughput >= constraint;
}
} // namespace FSMSADF
