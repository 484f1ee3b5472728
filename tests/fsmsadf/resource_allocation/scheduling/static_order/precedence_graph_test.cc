// The precedence graph of one iteration (nodes, dependences, cycle check,
// levels, ready order, removal) and the list scheduling that turns it into
// static-order schedules per processor binding.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fsmsadf/resource_allocation/scheduling/static_order/construct_schedules.h"
#include "fsmsadf/resource_allocation/scheduling/static_order/precedence_graph.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;
using plattest::scheduleText;

namespace
{

// Actors and channels built in memory on the scenario graph of s1 and s2;
// values under the default scenario, processor type "t".
struct Model : apptest::SmallModel
{
    Actor *actor(const char *name, int time)
    {
        Actor *a = sg->createActor();
        a->setName(name);
        a->setExecutionTime(dflt, "t", time);
        a->setDefaultProcessorType("t");
        return a;
    }
    Channel *channel(Actor *src, Actor *dst, unsigned int p, unsigned int q, unsigned int tokens = 0)
    {
        Channel *c = sg->createChannel(src, dst);
        c->getSrcPort()->setRate(dflt, p);
        c->getDstPort()->setRate(dflt, q);
        c->setInitialTokens(tokens);
        return c;
    }
};

// Names of the firings in the order list scheduling takes them ("A0 B0").
std::string takeAll(PrecedenceGraph &g)
{
    std::string order;
    while (PrecedenceGraph::Node *n = g.getNextSourceNode())
    {
        order += (order.empty() ? "" : " ") + n->getActor()->getName() + CString(n->getFiringIndex());
        g.removeNode(n);
    }
    return order;
}

std::string names(const PrecedenceGraph::Nodes &nodes)
{
    std::string text;
    for (const PrecedenceGraph::Node *n : nodes)
        text += (text.empty() ? "" : " ") + n->getActor()->getName() + CString(n->getFiringIndex());
    return text;
}

} // namespace

TEST(PrecedenceGraph, ChainHasLevelsToTheEndOfTheIteration)
{
    Model m;
    Actor *a = m.actor("A", 2);
    Actor *b = m.actor("B", 3);
    Actor *c = m.actor("C", 4);
    m.channel(a, b, 1, 1);
    m.channel(b, c, 1, 1);
    PrecedenceGraph g(m.s1);
    EXPECT_EQ(g.getNode(a, 0)->getLevel(), 9);
    EXPECT_EQ(g.getNode(b, 0)->getLevel(), 7);
    EXPECT_EQ(g.getNode(c, 0)->getLevel(), 4);
    EXPECT_EQ(g.getNode(b, 0)->getExecutionTime(), 3);
    EXPECT_EQ(takeAll(g), "A0 B0 C0");
    EXPECT_EQ(g.getNextSourceNode(), nullptr);
}

TEST(PrecedenceGraph, ReadyFiringsByLevelThenCreation)
{
    {
        Model m;
        m.actor("X", 5);
        m.actor("Y", 7);
        PrecedenceGraph g(m.s1);
        EXPECT_EQ(takeAll(g), "Y0 X0");
    }
    {
        Model m;
        m.actor("X", 5);
        m.actor("Y", 5);
        PrecedenceGraph g(m.s1);
        EXPECT_EQ(takeAll(g), "X0 Y0");
    }
}

TEST(PrecedenceGraph, DependencesWithinTheIteration)
{
    struct Case
    {
        unsigned int tokens;
        const char *predsB0, *predsB1;
    } cases[] = {{0, "A0", "A0"}, {1, "", "A0"}, {2, "", ""}};
    for (const Case &c : cases)
    {
        Model m;
        Actor *a = m.actor("A", 1);
        Actor *b = m.actor("B", 1);
        m.channel(a, b, 2, 1, c.tokens);
        PrecedenceGraph g(m.s1);
        EXPECT_EQ(g.getNodes().size(), 3u);
        EXPECT_EQ(names(g.getNode(b, 0)->getPredecessors()), c.predsB0) << c.tokens;
        EXPECT_EQ(names(g.getNode(b, 1)->getPredecessors()), c.predsB1) << c.tokens;
    }
}

TEST(PrecedenceGraph, SelfLoops)
{
    {
        Model m;
        Actor *a = m.actor("A", 1);
        m.channel(a, a, 1, 1, 0);
        EXPECT_EQ(errorOf([&] { PrecedenceGraph g(m.s1); }), "Graph is not acyclic");
    }
    {
        // A fires twice per iteration (A -> B with rates 1 and 2).
        Model m;
        Actor *a = m.actor("A", 1);
        Actor *b = m.actor("B", 1);
        m.channel(a, a, 1, 1, 1);
        m.channel(a, b, 1, 2);
        PrecedenceGraph g(m.s1);
        EXPECT_EQ(names(g.getNode(a, 0)->getPredecessors()), "");
        EXPECT_EQ(names(g.getNode(a, 1)->getPredecessors()), "A0");
        EXPECT_EQ(names(g.getNode(a, 0)->getSuccessors()), "A1 B0");
    }
    {
        // A cycle over two actors without tokens.
        Model m;
        Actor *a = m.actor("A", 1);
        Actor *b = m.actor("B", 1);
        m.channel(a, b, 1, 1);
        m.channel(b, a, 1, 1);
        EXPECT_EQ(errorOf([&] { PrecedenceGraph g(m.s1); }), "Graph is not acyclic");
    }
}

TEST(PrecedenceGraph, InconsistentRatesGiveNoNodes)
{
    Model m;
    Actor *a = m.actor("A", 1);
    Actor *b = m.actor("B", 1);
    m.channel(a, b, 2, 1);
    m.channel(a, b, 1, 1);
    PrecedenceGraph g(m.s1);
    EXPECT_TRUE(g.getNodes().empty());
    EXPECT_EQ(g.getNextSourceNode(), nullptr);
    EXPECT_EQ(errorOf([&] { g.getNode(a, 0); }), "Precedence graph contains no node with idx 0");
}

TEST(PrecedenceGraph, RemovalAndLookupErrors)
{
    Model m;
    Actor *a = m.actor("A", 1);
    Actor *b = m.actor("B", 1);
    Actor *c = m.actor("C", 1);
    m.channel(a, b, 1, 1);
    m.channel(b, c, 1, 1);
    PrecedenceGraph g(m.s1);
    EXPECT_EQ(errorOf([&] { g.removeNode(g.getNode(b, 0)); }),
              "Cannot remove node which has predecessors and successors.");
    EXPECT_EQ(g.getNodes().size(), 3u);
    EXPECT_EQ(errorOf([&] { g.getNode(a, 1); }), "Precedence graph contains no node with idx 1");
    EXPECT_EQ(errorOf([&] { g.getNode(a, -1); }), "Precedence graph contains no node with idx -1");
    // A node that ends the iteration may go first.
    g.removeNode(g.getNode(c, 0));
    EXPECT_EQ(names(g.getNode(b, 0)->getSuccessors()), "");
    EXPECT_EQ(takeAll(g), "A0 B0");
}

TEST(PrecedenceGraph, ComputeLevelRaisesAlongPredecessors)
{
    Model m;
    Actor *a = m.actor("A", 2);
    Actor *b = m.actor("B", 3);
    m.channel(a, b, 1, 1);
    PrecedenceGraph g(m.s1);
    g.getNode(b, 0)->computeLevel(10);
    EXPECT_EQ(g.getNode(b, 0)->getLevel(), 13);
    EXPECT_EQ(g.getNode(a, 0)->getLevel(), 15);
    // A lower value changes nothing.
    g.getNode(b, 0)->computeLevel(0);
    EXPECT_EQ(g.getNode(b, 0)->getLevel(), 13);
}

TEST(PrecedenceGraph, LongIterationNeedsNoDeepRecursion)
{
    // A fires n times in a chain (a self-loop with one token), then B once.
    const unsigned int n = 200000;
    Model m;
    Actor *a = m.actor("A", 1);
    Actor *b = m.actor("B", 2);
    m.channel(a, a, 1, 1, 1);
    m.channel(a, b, 1, n);
    PrecedenceGraph g(m.s1);
    EXPECT_EQ(g.getNode(a, 0)->getLevel(), int(n) + 2);
    EXPECT_EQ(g.getNode(a, n - 1)->getLevel(), 3);
}

TEST(StaticOrderSchedules, FiringsGoToTheProcessorOfTheirActor)
{
    // Two tiles with one processor each: A and B on p0, C on p1 in s1;
    // nothing in s2 on p1.
    auto arch = plattest::readArchString(R"(<ryvo type="fsmsadf"><architectureGraph name="arch">
        <tile name="t0"><processor name="p0" type="t">
          <arbitration type="TDMA" wheelsize="10" contextSwitchOverhead="0" preemptive="true"/></processor></tile>
        <tile name="t1"><processor name="p1" type="t">
          <arbitration type="TDMA" wheelsize="10" contextSwitchOverhead="0" preemptive="true"/></processor></tile>
        </architectureGraph></ryvo>)");
    Model m;
    Actor *a = m.actor("A", 1);
    Actor *b = m.actor("B", 5);
    Actor *c = m.actor("C", 1);
    m.channel(a, c, 1, 2);
    m.channel(b, c, 1, 1);
    m.channel(c, a, 2, 1, 2);
    PlatformBinding pb(GraphComponent(nullptr, 0, "pb"), arch.get(), &m.g, true);
    ProcessorBinding *p0 = plattest::processorBinding(pb, "t0");
    ProcessorBinding *p1 = plattest::processorBinding(pb, "t1");
    for (Scenario *s : {m.s1, m.s2})
    {
        p0->addActor(s, a);
        p0->addActor(s, b);
    }
    p1->addActor(m.s1, c);
    // An old schedule is replaced.
    StaticOrderSchedule old;
    old.appendActor(c);
    p1->setStaticOrderSchedule(m.s2, old);

    // The graph scheduled is the application itself here. In s2 no
    // processor holds C, so its firing leaves no entry.
    constructStaticOrderSchedules(&pb, &m.g, [](const Actor *x) { return const_cast<Actor *>(x); });
    // Levels: B 5 + C 1 = 6 first, then A (1 + 1) twice, then C.
    EXPECT_EQ(scheduleText(p0->getStaticOrderSchedule(m.s1)), "BAA@0");
    EXPECT_EQ(scheduleText(p1->getStaticOrderSchedule(m.s1)), "C@0");
    EXPECT_EQ(scheduleText(p0->getStaticOrderSchedule(m.s2)), "BAA@0");
    EXPECT_EQ(scheduleText(p1->getStaticOrderSchedule(m.s2)), "@-1");

    // Without originals nothing is scheduled.
    constructStaticOrderSchedules(&pb, &m.g, [](const Actor *) { return nullptr; });
    EXPECT_EQ(scheduleText(p0->getStaticOrderSchedule(m.s1)), "@-1");
}
