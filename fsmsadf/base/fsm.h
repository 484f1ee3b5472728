// The scenario FSM: states that each name a scenario, the transitions
// between them and one initial state. The FSM owns its states, a state
// owns the transitions that leave it; scenarios and destination states are
// plain references.
#ifndef RYVO_FSMSADF_BASE_FSM_H
#define RYVO_FSMSADF_BASE_FSM_H

#include <memory>
#include <ostream>
#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"

namespace FSMSADF
{

class FSM;
class FSMstate;
class Graph;
class Scenario;

class FSMtransition : public GraphComponent
{
public:
    FSMtransition(const GraphComponent &c);
    ~FSMtransition() override;

    FSMtransition *create(const GraphComponent &c) const;
    FSMtransition *copyAs(const GraphComponent &c) const;
    // The component's parent must be the source state of the copy.
    FSMtransition *clone(const GraphComponent &c) const;

    // Sets both ends and hands the transition to the source state, which
    // owns it from then on.
    void connect(FSMstate *src, FSMstate *dst);
    FSMstate *getSource() const { return source; }
    FSMstate *getDestination() const { return destination; }

    std::ostream &print(std::ostream &out) const;

private:
    FSMstate *source;
    FSMstate *destination;
};

class FSMstate : public GraphComponent
{
public:
    typedef std::vector<std::unique_ptr<FSMtransition>> Transitions;

    FSMstate(const GraphComponent &c);
    ~FSMstate() override;

    FSMstate *create(const GraphComponent &c) const;
    FSMstate *copyAs(const GraphComponent &c) const;
    // The component's parent must be an FSM; the copy is added to it.
    FSMstate *clone(const GraphComponent &c) const;

    FSM *getFSM() const;
    Scenario *getScenario() const { return scenario; }
    void setScenario(Scenario *s) { scenario = s; }
    const Transitions &getTransitions() const { return transitions; }
    // The state owns the transition from then on.
    void addTransition(FSMtransition *t);

    std::ostream &print(std::ostream &out) const;

private:
    Scenario *scenario;
    Transitions transitions;
};

class FSM : public GraphComponent
{
public:
    typedef std::vector<std::unique_ptr<FSMstate>> States;

    FSM(const GraphComponent &c);
    ~FSM() override;

    FSM *create(const GraphComponent &c) const;
    FSM *copyAs(const GraphComponent &c) const;
    // The states reachable from the initial state, in depth-first order.
    FSM *clone(const GraphComponent &c) const;

    FSMstate *getInitialState() const { return initialState; }
    void setInitialState(FSMstate *s) { initialState = s; }
    const States &getStates() const { return states; }
    // The FSM owns the state from then on.
    void addState(FSMstate *s);
    FSMstate *getState(const CString &name) const;
    Graph *getGraph() const;

    void readXML(CXmlNode *fsmNode);
    void writeXML(CXmlNode *fsmNode) const;

    std::ostream &print(std::ostream &out) const;

private:
    FSMstate *initialState;
    States states;
};

} // namespace FSMSADF

#endif
