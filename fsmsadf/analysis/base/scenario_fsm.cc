// Scenario FSM conversions and scenario synchronisation (see the header).
// Pairs of states are keyed by creation numbers, never by pointer value.
#include "fsmsadf/analysis/base/scenario_fsm.h"

#include <map>
#include <unordered_map>
#include <utility>

#include "base/exception/exception.h"
#include "fsmsadf/base/actor.h"
#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/fsm.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/port.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/base/scenariograph.h"

namespace FSMSADF
{

// Converts an application's scenario FSM step by step: to a machine with scenario names on its
// edges, to its minimal form, and to machines with max-plus matrices on the edges. The conversions
// written out here copy all states first, recording each copy in stateOf, and then translate the
// edges through that map. A unique_ptr holds the unfinished result, so a throw frees it, and
// release() hands it to the caller. Matrices on unmerged edges stay the property of the
// ScenarioMatrices map, which must therefore outlive the machine. Apart from this, the last
// function adds a synchronising actor to every scenario graph of a copied graph.
typedef ::FSM::Labeled::FiniteStateMachine<unsigned int, CString> ScenarioMachine;

MaxPlus::Matrix *MatrixLabeledScenarioFSM::adoptMatrix(MaxPlus::Matrix *m)
{
    // The matrix lives as long as the machine. Growth of the vector moves only the owning
    // pointers, so edge labels that point to the matrix stay valid.
    ownMatrices.emplace_back(m);
    return m;
}

EdgeLabeledScenarioFSM *createEdgeLabeledScenarioFSM(const FSM *fsm)
{
    auto result = std::make_unique<EdgeLabeledScenarioFSM>();
    std::unordered_map<const FSMstate *, EdgeLabeledScenarioFSM::StateType *> stateOf;
    // A transition may lead to a state later in the list, so every state needs its copy before the
    // first edge is made.
    for (const std::unique_ptr<FSMstate> &s : fsm->getStates())
    {
        auto *ns = new EdgeLabeledScenarioFSM::StateType(s->getId());
        result->addState(ns);
        stateOf[s.get()] = ns;
    }
    for (const std::unique_ptr<FSMstate> &s : fsm->getStates())
        for (const std::unique_ptr<FSMtransition> &t : s->getTransitions())
        {
            const FSMstate *dst = t->getDestination();
            auto found = stateOf.find(dst);
            // A null destination is not in stateOf, so the first test also keeps
            // dst->getScenario() from being called on null.
            if (found == stateOf.end() || dst->getScenario() == nullptr)
                throw CException("Transition '" + t->getName() + "' of scenario FSM state '" + s->getName() +
                                 "' leads to a state outside the FSM or without scenario.");
            // The label names the scenario being entered: a transition from a state with scenario
            // A to one with scenario B becomes an edge labelled B.
            result->addEdge(stateOf[s.get()], dst->getScenario()->getName(), found->second);
        }
    // The lookup fails both for an unset initial state and for one that is not among the FSM's
    // states.
    auto initial = stateOf.find(fsm->getInitialState());
    if (initial == stateOf.end())
        throw CException("Scenario FSM has no initial state.");
    result->setInitialState(initial->second);
    return result.release();
}

ScenarioMachine *createMinimalScenarioFSM(const FSM *fsm)
{
    // The intermediate machine is deleted on return; only the minimal one reaches the caller.
    std::unique_ptr<EdgeLabeledScenarioFSM> edgeLabeled(createEdgeLabeledScenarioFSM(fsm));
    return edgeLabeled->minimize();
}

namespace
{
// An empty matrix-labelled machine with a copy of every state of fsm (same
// label) and the same initial state; stateOf maps fsm's states to the copies.
std::unique_ptr<MatrixLabeledScenarioFSM>
copyStates(const ScenarioMachine *fsm,
           std::unordered_map<const ::FSM::Abstract::State *, MatrixLabeledScenarioFSM::StateType *> &stateOf)
{
    auto result = std::make_unique<MatrixLabeledScenarioFSM>();
    for (::FSM::Abstract::State *s : *fsm->getStates())
    {
        auto *ns = new MatrixLabeledScenarioFSM::StateType(static_cast<ScenarioMachine::StateType *>(s)->getLabel());
        result->addState(ns);
        stateOf[s] = ns;
    }
    // An unset initial state is accepted here and stays unset in the copy.
    if (fsm->getInitialState() != nullptr)
        result->setInitialState(stateOf.at(fsm->getInitialState()));
    return result;
}
} // namespace

MatrixLabeledScenarioFSM *createMatrixLabeledScenarioFSM(const ScenarioMachine *fsm, const ScenarioMatrices *matrices)
{
    std::unordered_map<const ::FSM::Abstract::State *, MatrixLabeledScenarioFSM::StateType *> stateOf;
    std::unique_ptr<MatrixLabeledScenarioFSM> result = copyStates(fsm, stateOf);
    // Each edge yields one edge, so parallel edges with different scenarios stay separate. Several
    // edges with the same label share one matrix object.
    for (::FSM::Abstract::Edge *e : *fsm->getEdges())
        result->addEdge(stateOf.at(e->getSource()),
                        matrices->at(static_cast<ScenarioMachine::EdgeType *>(e)->getLabel()),
                        stateOf.at(e->getDestination()));
    return result.release();
}

MatrixLabeledScenarioFSM *createMergedMatrixLabeledScenarioFSM(const ScenarioMachine *fsm,
                                                               const ScenarioMatrices *matrices)
{
    std::unordered_map<const ::FSM::Abstract::State *, MatrixLabeledScenarioFSM::StateType *> stateOf;
    std::unique_ptr<MatrixLabeledScenarioFSM> result = copyStates(fsm, stateOf);
    // The edge made so far for each (source, destination), by creation numbers.
    std::map<std::pair<uint64_t, uint64_t>, MatrixLabeledScenarioFSM::EdgeType *> made;
    for (::FSM::Abstract::Edge *e : *fsm->getEdges())
    {
        MaxPlus::Matrix *m = matrices->at(static_cast<ScenarioMachine::EdgeType *>(e)->getLabel());
        // The pair is ordered, so edges that run in opposite directions between two states are not
        // merged.
        const std::pair<uint64_t, uint64_t> key(e->getSource()->getCreationNumber(),
                                                e->getDestination()->getCreationNumber());
        auto found = made.find(key);
        if (found == made.end())
        {
            // The first edge borrows the map's matrix as it is; a new matrix is made only when a
            // parallel edge turns up.
            made[key] = result->addEdge(stateOf.at(e->getSource()), m, stateOf.at(e->getDestination()));
            continue;
        }
        MatrixLabeledScenarioFSM::EdgeType *edge = found->second;
        const unsigned int size = matrices->getMatrixSize();
        // The maximum goes into a fresh matrix because the present label may belong to the map and
        // be shared with other edges. If three parallel edges hold 3, 5 and 4 at one position, the
        // label holds 3, then 5, then 5, and the machine has adopted two matrices.
        MaxPlus::Matrix *merged = result->adoptMatrix(new MaxPlus::Matrix(size));
        edge->label->maximum(m, merged);
        edge->label = merged;
    }
    return result.release();
}

Graph *synchronizeScenarios(const Graph *g)
{
    std::unique_ptr<Graph> copy(g->clone(GraphComponent(g->getParent(), g->getId(), g->getName())));
    // The default scenario must be the copy's own, since rates and times are keyed by scenario
    // pointer.
    Scenario *dflt = copy->getDefaultScenario();
    for (const std::unique_ptr<ScenarioGraph> &sg : copy->getScenarioGraphs())
    {
        if (sg->getChannels().empty())
            throw CException("Scenario graph '" + sg->getName() + "' has no channel to synchronise with.");
        // Picked before the new channels are created, so that it is one of the graph's original
        // channels.
        Channel *c0 = sg->getChannels().front().get();

        Actor *sync = sg->createActor();
        sync->setName("sync-actor");
        sync->setExecutionTime(dflt, "sync", 0);
        sync->setDefaultProcessorType("sync");

        Channel *self = sg->createChannel(sync, sync);
        self->setName("sync-selfedge");
        self->getSrcPort()->setRate(dflt, 1);
        self->getDstPort()->setRate(dflt, 1);
        // One token with rates of 1 lets the actor fire only once at a time: the next firing has
        // to wait for the token to come back.
        self->setInitialTokens(1);
        self->setPersistentTokenNames(CString("sync-selfedge-persistent-token"));

        Channel *src = sg->createChannel(c0->getSrcActor(), sync);
        src->setName("sync-src");
        // Taking over the source rates and consuming 1 token per firing keeps the balance of c0.
        // With rates 3 and 2 on c0, each source firing causes 3 firings of the sync actor, and
        // these put 3 tokens on sync-dst, which is drained 2 at a time.
        src->getSrcPort()->setRates(c0->getSrcPort()->getRates());
        src->getDstPort()->setRate(dflt, 1);
        src->setInitialTokens(0);

        Channel *dst = sg->createChannel(sync, c0->getDstActor());
        dst->setName("sync-dst");
        dst->getSrcPort()->setRate(dflt, 1);
        dst->getDstPort()->setRates(c0->getDstPort()->getRates());
        // All of c0's initial tokens go on the second channel, so its destination actor finds as
        // many tokens at the start here as on c0.
        dst->setInitialTokens(c0->getInitialTokens());
        CString names;
        // Two initial tokens give "sync-dst-persistent-0,sync-dst-persistent-1".
        for (unsigned int i = 0; i < c0->getInitialTokens(); i++)
            names += (i == 0 ? CString("") : CString(",")) + "sync-dst-persistent-" + CString(i);
        if (c0->getInitialTokens() > 0)
            dst->setPersistentTokenNames(names);
    }
    return copy.release();
}

} // namespace FSMSADF
