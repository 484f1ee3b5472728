// Throughput of an FSM-SADF graph through its max-plus automaton (see the
// header). Automaton states are indexed (FSM state label) * n + token, so
// edges are added without label look-ups.
#include "fsmsadf/analysis/base/maxplus_automaton.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "base/exception/exception.h"
#include "fsmsadf/analysis/base/scenario_fsm.h"
#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/base/scenariograph.h"
#include "sdf/analysis/maxplus/mpexplore.h"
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

std::vector<CString> initialTokenNames(const Channel *c)
{
    std::vector<CString> names;
    names.reserve(c->getInitialTokens());
    for (const CString &name : c->getPersistentTokenNames())
        if (names.size() < c->getInitialTokens())
            names.push_back(name);
    for (unsigned int k = (unsigned int)names.size(); k < c->getInitialTokens(); k++)
        names.push_back(c->getName() + "[" + CString(k) + "]");
    return names;
}

std::vector<PersistentToken> persistentTokensOf(const ScenarioGraph *sg)
{
    std::vector<PersistentToken> tokens;
    unsigned int position = 0;
    for (const auto &c : sg->getChannels())
        for (CString &name : initialTokenNames(c.get()))
            tokens.push_back(PersistentToken{std::move(name), position++, c->getName()});
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const PersistentToken &a, const PersistentToken &b) { return a.name < b.name; });
    for (size_t i = 1; i < tokens.size(); i++)
        if (tokens[i].name == tokens[i - 1].name)
            throw CException("Persistent token '" + tokens[i].name + "' occurs twice in scenario graph '" +
                             sg->getName() + "'.");
    return tokens;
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
std::vector<CString> sharedTokenNames(const Graph *g, const OptionalTokens &optional,
                                      std::unordered_map<const ScenarioGraph *, std::vector<PersistentToken>> &tokensOf)
{
    const Graph::ScenarioGraphs &graphs = g->getScenarioGraphs();
    if (graphs.empty())
        throw CException("No scenario graphs found.");
    const ScenarioGraph *front = graphs.front().get();
    const std::vector<PersistentToken> &first = tokensOf[front] = persistentTokensOf(front);
    std::vector<CString> names;
    for (const PersistentToken &t : first)
        names.push_back(t.name);
    for (const auto &sg : graphs)
    {
        if (sg.get() == front)
            continue;
        const std::vector<PersistentToken> &other = tokensOf[sg.get()] = persistentTokensOf(sg.get());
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
    std::unordered_map<const ScenarioGraph *, std::vector<PersistentToken>> tokensOf;
    const std::vector<CString> names = sharedTokenNames(g, optional, tokensOf);
    const unsigned int n = (unsigned int)names.size();

    for (Scenario *s : g->getScenarios())
    {
        const ScenarioGraph *sg = s->getScenarioGraph();
        if (sg == nullptr)
            throw CException("Scenario '" + s->getName() + "' has no scenario graph.");
        auto known = tokensOf.find(sg);
        const std::vector<PersistentToken> &tokens =
            known != tokensOf.end() ? known->second : (tokensOf[sg] = persistentTokensOf(sg));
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

        MaxPlus::Matrix *&slot = (*matrices)[s->getName()];
        delete slot;
        slot = restricted.release();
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

MaxPlus::MPTime MPExploreMaxPlusAutomaton::MaxPlusAutomaton::calculateMaxCycleMean() const
{
    SDF::MCMgraph graph;
    std::unordered_map<const ::FSM::Abstract::State *, SDF::_MCMnode *> nodeOf;
    unsigned int nodeId = 0;
    for (::FSM::Abstract::State *s : *getStates())
    {
        auto *node = new SDF::_MCMnode;
        node->id = nodeId++;
        node->visible = true;
        graph.addNode(node);
        nodeOf[s] = node;
    }
    unsigned int edgeId = 0;
    for (::FSM::Abstract::State *s : *getStates())
        for (::FSM::Abstract::Edge *e : *s->getOutgoingEdges())
        {
            auto *edge = new SDF::_MCMedge;
            edge->id = edgeId++;
            edge->visible = true;
            edge->src = nodeOf.at(s);
            edge->dst = nodeOf.at(e->getDestination());
            edge->weight = double(static_cast<const EdgeType *>(e)->getLabel());
            edge->delay = 1.0;
            graph.addEdge(edge);
        }
    std::unique_ptr<SDF::MCMgraph> pruned(graph.dropDominatedEdges());
    return MaxPlus::MPTime(pruned->getMaximumCycleMean());
}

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

    Automaton automaton;
    const size_t nrFsmStates = fsm->getStates()->size();
    std::vector<Automaton::StateType *> stateOf(nrFsmStates * n, nullptr);
    for (::FSM::Abstract::State *q : *fsm->getStates())
    {
        const unsigned int label = static_cast<const ScenarioMachine::StateType *>(q)->getLabel();
        if (label >= nrFsmStates)
            throw CException("Minimal scenario FSM has a state label out of range.");
        for (unsigned int i = 0; i < n; i++)
        {
            auto *s = new Automaton::StateType(std::make_pair(label, i));
            automaton.addState(s);
            stateOf[size_t(label) * n + i] = s;
        }
    }

    for (::FSM::Abstract::State *q : *fsm->getStates())
    {
        const unsigned int from = static_cast<const ScenarioMachine::StateType *>(q)->getLabel();
        for (::FSM::Abstract::Edge *e : *q->getOutgoingEdges())
        {
            const CString &scenario = static_cast<const ScenarioMachine::EdgeType *>(e)->getLabel();
            const unsigned int to = static_cast<const ScenarioMachine::StateType *>(e->getDestination())->getLabel();
            auto m = matrices->find(scenario);
            if (m == matrices->end())
                throw CException("Scenario '" + scenario + "' of the scenario FSM is not a scenario of the graph.");
            const MaxPlus::Matrix &M = *m->second;
            // Edge (from, i) -> (to, j): token i as the scenario finds it
            // becomes token j as it leaves it, entry (j, i) of the matrix.
            for (unsigned int i = 0; i < n; i++)
                for (unsigned int j = 0; j < n; j++)
                {
                    const MaxPlus::MPTime w = M.get(j, i);
                    if (!MaxPlus::MP_ISMINUSINFINITY(w))
                        automaton.addEdge(stateOf[size_t(from) * n + i], w, stateOf[size_t(to) * n + j]);
                }
        }
    }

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
