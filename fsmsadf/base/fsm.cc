// The scenario FSM: reading, writing, cloning and printing states and
// transitions. A state is added to its FSM before its transitions are
// cloned, so cloning stops at cycles; states that the initial state cannot
// reach are not copied.
#include "fsmsadf/base/fsm.h"

#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// ---- FSMtransition ----

FSMtransition::FSMtransition(const GraphComponent &c)
    : GraphComponent(c), source(nullptr), destination(nullptr)
{
}

FSMtransition::~FSMtransition() = default;

FSMtransition *FSMtransition::create(const GraphComponent &c) const
{
    return new FSMtransition(c);
}

FSMtransition *FSMtransition::copyAs(const GraphComponent &c) const
{
    FSMtransition *t = create(c);
    t->setName(getName());
    return t;
}

// Looks for the destination by name among the states already in the target FSM and clones it only
// when absent. For A -> B -> A, cloning A adds a new A, its transition clones B, and B's
// transition back finds the new A and links to it. Names therefore act as the identity of states,
// and the transition must already have a destination.
FSMtransition *FSMtransition::clone(const GraphComponent &c) const
{
    std::unique_ptr<FSMtransition> t(copyAs(c));
    FSMstate *src = dynamic_cast<FSMstate *>(c.getParent());
    if (src == nullptr)
        throw CException(RYVO_SOURCE_LOCATION + "Parent of FSMtransition should be an FSMstate.");
    FSM *fsm = src->getFSM();
    FSMstate *dst = nullptr;
    for (const auto &s : fsm->getStates())
    {
        if (s->getName() == destination->getName())
        {
            dst = s.get();
            break;
        }
    }
    // This recursion copies whatever the destination leads to before it returns. Until then t
    // still owns the unfinished transition and frees it if a lookup throws.
    if (dst == nullptr)
        dst = destination->clone(GraphComponent(fsm, destination->getId()));
    // Ownership is let go just before connect, which stores the pointer in the source state;
    // keeping it in t as well would delete it twice.
    FSMtransition *copy = t.release();
    copy->connect(src, dst);
    return copy;
}

// To be called once per transition: a second call would give the same pointer a second owner.
void FSMtransition::connect(FSMstate *src, FSMstate *dst)
{
    source = src;
    destination = dst;
    src->addTransition(this);
}

std::ostream &FSMtransition::print(std::ostream &out) const
{
    out << "transition src: " << source->getName() << std::endl;
    out << "transition dst: " << destination->getName() << std::endl;
    return out;
}

// ---- FSMstate ----

FSMstate::FSMstate(const GraphComponent &c) : GraphComponent(c), scenario(nullptr)
{
}

FSMstate::~FSMstate() = default;

FSMstate *FSMstate::create(const GraphComponent &c) const
{
    return new FSMstate(c);
}

FSMstate *FSMstate::copyAs(const GraphComponent &c) const
{
    FSMstate *s = create(c);
    s->setName(getName());
    return s;
}

FSMstate *FSMstate::clone(const GraphComponent &c) const
{
    // Owned here while the parent is checked, so that a wrong parent frees the copy.
    std::unique_ptr<FSMstate> copy(copyAs(c));
    FSM *fsm = dynamic_cast<FSM *>(c.getParent());
    if (fsm == nullptr)
        throw CException(RYVO_SOURCE_LOCATION + "Parent of FSMstate should be an FSM.");
    FSMstate *s = copy.release();
    // Must come before the transitions are cloned: their search of the FSM has to find this state,
    // or a self-loop or cycle would recurse without end.
    fsm->addState(s);
    // Looked up by name in the target graph, so its scenarios must be in place first; an unknown
    // name throws.
    if (scenario != nullptr)
        s->setScenario(fsm->getGraph()->getScenario(scenario->getName()));
    // The returned pointers can be dropped, since each copy has attached itself to s through
    // connect.
    for (const auto &t : transitions)
        t->clone(GraphComponent(s, t->getId()));
    return s;
}

FSM *FSMstate::getFSM() const
{
    return static_cast<FSM *>(getParent());
}

void FSMstate::addTransition(FSMtransition *t)
{
    transitions.emplace_back(t);
}

std::ostream &FSMstate::print(std::ostream &out) const
{
    out << "state: " << getName() << std::endl;
    out << "scenario: " << (scenario != nullptr ? scenario->getName() : CString()) << std::endl;
    for (const auto &t : transitions)
        out << "destination: " << t->getDestination()->getName() << std::endl;
    return out;
}

// ---- FSM ----

FSM::FSM(const GraphComponent &c) : GraphComponent(c), initialState(nullptr)
{
}

FSM::~FSM() = default;

FSM *FSM::create(const GraphComponent &c) const
{
    return new FSM(c);
}

FSM *FSM::copyAs(const GraphComponent &c) const
{
    FSM *f = create(c);
    f->setName(getName());
    return f;
}

// Only the initial state is cloned directly; the recursion through its transitions adds the rest
// to f. The new FSM is placed under c first because its states reach the target graph through it.
// Without an initial state the copy has no states.
FSM *FSM::clone(const GraphComponent &c) const
{
    std::unique_ptr<FSM> f(copyAs(c));
    if (initialState != nullptr)
        f->setInitialState(initialState->clone(GraphComponent(f.get(), initialState->getId())));
    return f.release();
}

void FSM::addState(FSMstate *s)
{
    states.emplace_back(s);
}

// Returns the first match in the order of adding and throws instead of returning null, so callers
// need no check.
FSMstate *FSM::getState(const CString &name) const
{
    for (const auto &s : states)
        if (s->getName() == name)
            return s.get();
    throw CException("FSM does not contain a state with name '" + name + "'.");
}

Graph *FSM::getGraph() const
{
    return static_cast<Graph *>(getParent());
}

void FSM::readXML(CXmlNode *fsmNode)
{
    // Two passes, so that a transition may lead to a state that comes later.
    forEachChild(fsmNode, "state", [this](CXmlNode *stateNode) {
        CString name = requireAttribute(stateNode, "name", "FSM state has no name.");
        CString scenarioName = requireAttribute(stateNode, "scenario", "FSM state has no scenario.");
        // Unknown names throw here, so the graph's scenarios must be read before its FSM. The
        // default scenario's name is found like any other, which is why it is tested for next.
        Scenario *s = getGraph()->getScenario(scenarioName);
        // The default scenario has no scenario graph: nothing could run in
        // such a state.
        if (s == getGraph()->getDefaultScenario())
            throw CException("FSM state '" + name + "' cannot run in the default scenario '" + scenarioName + "'.");
        // The id is the count before adding: 0 for the first state, 1 for the second.
        FSMstate *state = new FSMstate(GraphComponent(this, (unsigned int)states.size(), name));
        state->setScenario(s);
        addState(state);
    });
    forEachChild(fsmNode, "state", [this](CXmlNode *stateNode) {
        FSMstate *src = getState(requireAttribute(stateNode, "name", "FSM state has no name."));
        forEachChild(stateNode, "transition", [this, src](CXmlNode *transitionNode) {
            CString dstName = requireAttribute(transitionNode, "destination", "FSM transition has no destination.");
            FSMstate *dst = getState(dstName);
            FSMtransition *t = new FSMtransition(GraphComponent(this, 0));
            t->connect(src, dst);
        });
    });
    // Comes after the first pass because the name can refer to any of the states.
    setInitialState(getState(requireAttribute(fsmNode, "initialstate", "FSM has no initial state.")));
}

void FSM::writeXML(CXmlNode *fsmNode) const
{
    if (initialState == nullptr)
        throw CException("FSM has no initial state.");
    CAddAttribute(fsmNode, "initialstate", initialState->getName());
    for (const auto &s : states)
    {
        if (s->getScenario() == nullptr)
            throw CException("FSM state '" + s->getName() + "' has no scenario.");
        CXmlNodePtr stateNode = addChild(fsmNode, "state");
        CAddAttribute(stateNode.get(), "name", s->getName());
        CAddAttribute(stateNode.get(), "scenario", s->getScenario()->getName());
        for (const auto &t : s->getTransitions())
            CAddAttribute(addChild(stateNode.get(), "transition").get(), "destination",
                          t->getDestination()->getName());
    }
}

// Prints an empty name when the initial state or its scenario is missing, where writeXML throws.
std::ostream &FSM::print(std::ostream &out) const
{
    out << "FSM" << std::endl;
    out << "initial state: "
        << (initialState != nullptr && initialState->getScenario() != nullptr
                ? initialState->getScenario()->getName()
                : CString())
        << std::endl;
    for (const auto &s : states)
        s->print(out);
    out << std::endl;
    return out;
}

} // namespace FSMSADF
