// The scenario FSM: reading in two passes, writing, cloning (reachable
// states only) and the parent checks of the copies.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"

using namespace FSMSADF;
using namespace apptest;

namespace
{
// s1 -> s2 -> s1, s2 -> s2, an unreachable s3 -> s1.
std::unique_ptr<Graph> graphWithFsm()
{
    // The first transition names s2 before the s2 element has appeared, so a destination can only
    // be looked up once the states exist. The second "s1" element has another scenario and a
    // transition of its own, which makes lookup by name ambiguous on purpose.
    return readGraphString(appDocument(
        "<applicationGraph name=\"app\"><fsmsadf><scenariograph name=\"g\" type=\"t\"/></fsmsadf>"
        "<fsmsadfProperties><scenarios><scenario name=\"a\" graph=\"g\"/><scenario name=\"b\" graph=\"g\"/>"
        "</scenarios></fsmsadfProperties>"
        "<fsm initialstate=\"s1\"><state name=\"s1\" scenario=\"a\"><transition destination=\"s2\"/></state>"
        "<state name=\"s2\" scenario=\"b\"><transition destination=\"s1\"/><transition destination=\"s2\"/></state>"
        "<state name=\"s3\" scenario=\"b\"><transition destination=\"s1\"/></state>"
        "<state name=\"s1\" scenario=\"b\"><transition destination=\"s3\"/></state></fsm></applicationGraph>"));
}

// Flattens an FSM to one line so that a test can compare states, scenarios and edges at once. A
// state gives name[scenario]: followed by its destinations, each with a comma, and then a space,
// so a state without transitions ends as "s1[b]: ". Each state needs a scenario and each
// transition a destination, since both are dereferenced here.
std::string edges(const FSM *fsm)
{
    std::string out;
    for (const auto &s : fsm->getStates())
    {
        out += std::string(s->getName()) + "[" + std::string(s->getScenario()->getName()) + "]:";
        for (const auto &t : s->getTransitions())
            out += std::string(t->getDestination()->getName()) + ",";
        out += " ";
    }
    return out;
}
} // namespace

TEST(FSM, ReadsStatesTransitionsAndInitialState)
{
    std::unique_ptr<Graph> g = graphWithFsm();
    FSM *fsm = g->getFSM();
    EXPECT_EQ(fsm->getGraph(), g.get());
    // The later "s1" element is a state of its own, but its transitions
    // leave the first "s1".
    EXPECT_EQ(edges(fsm), "s1[a]:s2,s3, s2[b]:s1,s2, s3[b]:s1, s1[b]: ");
    // Two states are called "s1", so a comparison of names would not tell which one was taken. The
    // pointers show that both the initial state and the lookup by name settle on the first match.
    EXPECT_EQ(fsm->getInitialState(), fsm->getStates().front().get());
    EXPECT_EQ(fsm->getState("s1"), fsm->getStates().front().get());
    // Ids follow the position in the document. The namesake in fourth place has id 3 and does not
    // reuse the id of the first "s1".
    EXPECT_EQ(fsm->getStates()[3]->getId(), 3u);
    const FSMtransition *t = fsm->getState("s2")->getTransitions().front().get();
    EXPECT_EQ(t->getSource(), fsm->getState("s2"));
    // The transition of s1 comes earlier in the document, so an id of 0 here shows that
    // transitions are numbered per state and not over the whole FSM.
    EXPECT_EQ(t->getId(), 0u);
    EXPECT_EQ(errorOf([&] { fsm->getState("zz"); }), "FSM does not contain a state with name 'zz'.");
}

TEST(FSM, WritesInReadingOrder)
{
    std::unique_ptr<Graph> g = graphWithFsm();
    CXmlNodePtr node(CNewNode("fsm"));
    g->getFSM()->writeXML(node.get());
    // The text differs from what was read: the transition to s3 came from the second "s1" element
    // but is written under the first, after the one to s2. The second "s1" keeps its place as an
    // empty element.
    EXPECT_EQ(elementText(node.get()),
              "<fsm initialstate=\"s1\">\n"
              "  <state name=\"s1\" scenario=\"a\">\n    <transition destination=\"s2\"/>\n"
              "    <transition destination=\"s3\"/>\n  </state>\n"
              "  <state name=\"s2\" scenario=\"b\">\n    <transition destination=\"s1\"/>\n"
              "    <transition destination=\"s2\"/>\n  </state>\n"
              "  <state name=\"s3\" scenario=\"b\">\n    <transition destination=\"s1\"/>\n  </state>\n"
              "  <state name=\"s1\" scenario=\"b\"/>\n</fsm>\n");
}

TEST(FSM, EmptyFsmElement)
{
    // The head leaves applicationGraph open; each case below appends its own fsm element and the
    // closing tag.
    const char *head = "<applicationGraph name=\"x\"><fsmsadf/>";
    EXPECT_EQ(errorOf([&] { readGraphString(appDocument(std::string(head) + "<fsm/></applicationGraph>")); }),
              "FSM has no initial state.");
    // An initial state that names no state fails with the same message as a plain getState call.
    EXPECT_EQ(errorOf([&] {
                  readGraphString(appDocument(std::string(head) + "<fsm initialstate=\"q\"/></applicationGraph>"));
              }),
              "FSM does not contain a state with name 'q'.");
}

TEST(FSM, CloneCopiesReachableStatesDepthFirst)
{
    SmallModel m;
    // This FSM is a local that is never passed to setFSM, so the graph does not own it. The model
    // is declared first and therefore outlives it.
    FSM fsm(GraphComponent(&m.g, 0));
    auto state = [&](const char *name, Scenario *s) {
        // The id is the number of states so far, which gives x 0, lost 1, y 2 and z 3. The gap
        // left by "lost" shows up later in the ids of the copy.
        auto *st = new FSMstate(GraphComponent(&fsm, (unsigned int)fsm.getStates().size(), name));
        st->setScenario(s);
        fsm.addState(st);
        return st;
    };
    FSMstate *x = state("x", m.s1);
    FSMstate *lost = state("lost", m.s2);
    FSMstate *y = state("y", m.s2);
    FSMstate *z = state("z", m.s1);
    (new FSMtransition(GraphComponent(&fsm, 0)))->connect(x, y);
    (new FSMtransition(GraphComponent(&fsm, 0)))->connect(y, z);
    (new FSMtransition(GraphComponent(&fsm, 0)))->connect(z, x);
    (new FSMtransition(GraphComponent(&fsm, 0)))->connect(y, y);
    (new FSMtransition(GraphComponent(&fsm, 0)))->connect(lost, x);
    // The clone starts from the initial state, so without this call nothing would be copied, as
    // the last part of this test shows.
    fsm.setInitialState(x);

    SmallModel other;
    std::unique_ptr<FSM> copy(fsm.clone(GraphComponent(&other.g, 0)));
    // From x the walk goes to y and from there to z. The edges z to x and y to y lead back to
    // states already copied and must link to those copies instead of starting another round.
    // "lost" only points at x and nothing points at it, so it is left out.
    EXPECT_EQ(edges(copy.get()), "x[s1]:y, y[s2]:z,y, z[s1]:x, ");
    EXPECT_EQ(copy->getInitialState(), copy->getStates().front().get());
    // The scenario is the one of the same name in the target graph, not the s2 of the source
    // model.
    EXPECT_EQ(copy->getState("y")->getScenario(), other.s2);
    // z is third in the copy but keeps its original id 3, so after a clone an id need not equal
    // the position in the list.
    EXPECT_EQ(copy->getState("z")->getId(), 3u);
    // The source transitions were constructed with the FSM as parent, whereas a cloned transition
    // has its new source state as parent.
    EXPECT_EQ(copy->getState("y")->getTransitions().front()->getParent(), copy->getState("y"));

    // Cloning an FSM without an initial state is no error and gives an empty FSM. The missing
    // state is only reported when that copy is written.
    std::unique_ptr<FSM> none(FSM(GraphComponent(&m.g, 0)).clone(GraphComponent(&other.g, 0)));
    EXPECT_TRUE(none->getStates().empty());
    EXPECT_EQ(errorOf([&] {
                  CXmlNodePtr n(CNewNode("fsm"));
                  none->writeXML(n.get());
              }),
              "FSM has no initial state.");
}

TEST(FSM, CloneChecksParents)
{
    SmallModel m;
    FSM fsm(GraphComponent(&m.g, 0));
    auto *st = new FSMstate(GraphComponent(&fsm, 0, "q"));
    st->setScenario(m.s1);
    fsm.addState(st);
    (new FSMtransition(GraphComponent(&fsm, 0)))->connect(st, st);

    std::string stateError = errorOf([&] { st->clone(GraphComponent(&m.g, 0)); });
    // The message starts with a source location. Only its first 17 characters and the closing text
    // are compared, so what stands between them may change freely.
    EXPECT_EQ(stateError.substr(0, 17), "fsmsadf/base/fsm:");
    EXPECT_NE(stateError.find(": Parent of FSMstate should be an FSM."), std::string::npos);
    // The constructor call above accepted an FSM as parent of a transition; clone is stricter and
    // demands a state.
    std::string transitionError =
        errorOf([&] { st->getTransitions().front()->clone(GraphComponent(&fsm, 0)); });
    EXPECT_EQ(transitionError.substr(0, 17), "fsmsadf/base/fsm:");
    EXPECT_NE(transitionError.find(": Parent of FSMtransition should be an FSMstate."), std::string::npos);
}
