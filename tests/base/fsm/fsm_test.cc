// Labelled finite-state machines: label look-up with its cache, next
// states, and minimisation by partition refinement.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/fsm/fsm.h"
#include "tests/test_util.h"

namespace
{
typedef FSM::Labeled::FiniteStateMachine<unsigned int, CString> Machine;
typedef Machine::StateType State;

// A machine with states labelled 0..n-1 and edges (src, label, dst).
struct Built
{
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    std::vector<State *> states;
};
Built build(unsigned int n, const std::vector<std::tuple<unsigned int, const char *, unsigned int>> &edges,
            unsigned int initial = 0)
{
    Built b;
    for (unsigned int i = 0; i < n; i++)
    {
        b.states.push_back(new State(i));
        b.m->addState(b.states.back());
    }
    for (const auto &[src, label, dst] : edges)
        b.m->addEdge(b.states[src], CString(label), b.states[dst]);
    if (n > 0)
        b.m->setInitialState(b.states[initial]);
    return b;
}

// The edges of a machine as "src-label->dst" by state labels, in set order.
std::vector<std::string> edgeTexts(const Machine &m)
{
    std::vector<std::string> r;
    for (FSM::Abstract::Edge *e : *m.getEdges())
    {
        auto *le = static_cast<Machine::EdgeType *>(e);
        r.push_back(std::to_string(static_cast<State *>(e->getSource())->getLabel()) + "-" +
                    std::string(le->getLabel()) + "->" +
                    std::to_string(static_cast<State *>(e->getDestination())->getLabel()));
    }
    return r;
}

struct MinimiseCase
{
    const char *what;
    unsigned int states;
    std::vector<std::tuple<unsigned int, const char *, unsigned int>> edges;
    unsigned int initial;
    unsigned int expectedStates;
    std::vector<std::string> expectedEdges;
    unsigned int expectedInitial;
};

TEST(FsmTest, Minimise)
{
    const MinimiseCase cases[] = {
        {"no edges at all", 3, {}, 0, 1, {}, 0},
        {"state labels never separate", 3, {{0, "L", 2}, {1, "L", 2}}, 0, 2, {"0-L->1"}, 0},
        {"two states swapping and a self-loop", 3, {{0, "L", 1}, {1, "L", 0}, {2, "L", 2}}, 1, 1, {"0-L->0"}, 0},
        {"an edge against none", 2, {{0, "L", 0}}, 1, 2, {"0-L->0"}, 1},
        {"a label only one state has", 2, {{0, "L", 1}, {1, "M", 0}}, 0, 2, {"0-L->1", "1-M->0"}, 0},
        // A chain needs one pass per step to tell its states apart.
        {"chain", 4, {{0, "a", 1}, {1, "a", 2}, {2, "a", 3}}, 2, 4, {"0-a->1", "1-a->2", "2-a->3"}, 2},
        // The first state of a block has two edges with one label into one
        // block: both are copied.
        {"parallel edges", 3, {{0, "L", 1}, {0, "L", 2}, {1, "M", 1}, {2, "M", 2}}, 0, 2, {"0-L->1", "0-L->1", "1-M->1"}, 0},
    };
    for (const MinimiseCase &c : cases)
    {
        Built b = build(c.states, c.edges, c.initial);
        std::unique_ptr<Machine> min(b.m->minimize());
        ASSERT_EQ(min->getStates()->size(), c.expectedStates) << c.what;
        unsigned int label = 0;
        for (FSM::Abstract::State *s : *min->getStates())
            EXPECT_EQ(static_cast<State *>(s)->getLabel(), label++) << c.what;
        EXPECT_EQ(edgeTexts(*min), c.expectedEdges) << c.what;
        ASSERT_NE(min->getInitialState(), nullptr) << c.what;
        EXPECT_EQ(min->getInitialState()->getLabel(), c.expectedInitial) << c.what;
        // The machine itself is unchanged.
        EXPECT_EQ(b.m->getStates()->size(), c.states) << c.what;
        EXPECT_EQ(b.m->getEdges()->size(), c.edges.size()) << c.what;
    }
}

TEST(FsmTest, MinimiseWithoutStatesIsRefused)
{
    Machine m;
    EXPECT_NE(testutil::errorOf([&] { delete m.minimize(); }), "");
}

TEST(FsmTest, NextStatesFollowOneLabel)
{
    Built b = build(3, {{0, "a", 1}, {0, "b", 2}, {0, "a", 2}});
    std::unique_ptr<Machine::StateSet> next(b.states[0]->getNextStates("a"));
    ASSERT_EQ(next->size(), 2u);
    EXPECT_EQ(*next->begin(), b.states[1]);
    std::unique_ptr<Machine::StateSet> none(b.states[1]->getNextStates("a"));
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(b.states[0]->getOutgoingEdges()->size(), 3u);
}

TEST(FsmTest, StateLabeledFindsPairLabelsAndCachesThem)
{
    typedef FSM::Labeled::FiniteStateMachine<std::pair<unsigned int, unsigned int>, double> PairMachine;
    PairMachine m;
    // Created first, added last.
    auto *early = new PairMachine::StateType({1, 2});
    auto *a = new PairMachine::StateType({0, 1});
    auto *b = new PairMachine::StateType({1, 0});
    m.addState(b);
    m.addState(a);
    EXPECT_EQ(m.getStateLabeled({0, 1}), a);
    EXPECT_EQ(m.getStateLabeled({1, 0}), b);
    EXPECT_EQ(testutil::errorOf([&] { m.getStateLabeled({1, 2}); }),
              "error - state not found in FiniteStateMachine::getStateLabeled");
    m.addState(early);
    EXPECT_EQ(m.getStateLabeled({1, 2}), early);

    // A state added later with a label already looked up: the cache keeps
    // answering with the state found first, although a scan in set order
    // would now meet the new one first.
    auto *twin = new PairMachine::StateType({0, 1});
    m.addState(twin);
    EXPECT_EQ(m.getStateLabeled({0, 1}), a);
    EXPECT_EQ(m.getStates()->labelCache.size(), 3u);

    // A copy of the set copies the cache.
    PairMachine::StateSet copy(*m.getStates());
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_EQ(copy.labelCache.size(), 3u);

    auto *e = m.addEdge(a, 2.5, b);
    EXPECT_EQ(e->getLabel(), 2.5);
    EXPECT_EQ(e->getSource(), a);
    EXPECT_EQ(*a->getOutgoingEdges()->begin(), e);
}

TEST(FsmTest, SetsAreOrderedByCreation)
{
    Machine m;
    std::vector<State *> created;
    for (unsigned int i = 0; i < 20; i++)
        created.push_back(new State(i));
    // Added in reverse: set order is still creation order.
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        m.addState(*it);
    unsigned int expected = 0;
    for (FSM::Abstract::State *s : *m.getStates())
        EXPECT_EQ(static_cast<State *>(s)->getLabel(), expected++);
}
} // namespace
