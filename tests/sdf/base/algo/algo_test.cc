// Repetition vectors, depth-first search and strongly connected components
// of SDF graphs, including a long chain that must not exhaust the stack.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/exception/exception.h"
#include "sdf/base/algo/components.h"
#include "sdf/base/algo/dfs.h"
#include "sdf/base/algo/repetition_vector.h"
#include "sdf/base/timed/graph.h"
#include "tests/sdf/base/sdf_test_util.h"

using namespace SDF;
using sdftest::messageOf;

namespace
{
// src and dst are actor ids, which makeGraph hands out as 0 to n-1 in creation order, so {0, 2, 1,
// 3} is a channel from a to b that produces 2 and consumes 3 tokens per firing. Equal ids make a
// self-loop.
struct Edge
{
    unsigned int src, srcRate, dst, dstRate;
};

// A graph with n actors named a, b, c... and the channels in order.
std::unique_ptr<SDFgraph> makeGraph(unsigned int n, const std::vector<Edge> &edges)
{
    std::unique_ptr<SDFgraph> g(new SDFgraph(SDFcomponent(nullptr, 0, "g")));
    for (unsigned int i = 0; i < n; i++)
        g->createActor()->setName(CString(char('a' + i)));
    // The order of the edges matters: ports are numbered per actor as channels are made, and the
    // expected messages name ports such as 'a._p1'.
    for (const Edge &e : edges)
        g->createChannel(g->getActor(e.src), e.srcRate, g->getActor(e.dst), e.dstRate, 0);
    return g;
}

// Joins the names without a separator in the order of the component, so a comparison checks the
// order of the actors as well as their membership.
std::string names(const SDFcomponent_actors &c)
{
    std::string s;
    for (const SDFactor *a : c)
        s += a->getName();
    return s;
}

std::string names(const SDFcomponents &cs)
{
    std::string s;
    for (const auto &c : cs)
    {
        if (!s.empty())
            s += ' ';
        s += names(c);
    }
    return s;
}

} // namespace

TEST(RepetitionVector, TableOfGraphs)
{
    // A vector q fits when q[src] * srcRate equals q[dst] * dstRate on each channel, in smallest
    // whole numbers; an inconsistent graph gives all zeros. In the row reached backwards, a = 1
    // gives b = 2/5 and c = 2/5 * 5/3 = 2/3, and scaling by 15 gives 15, 6, 10. An actor without
    // channels counts as 1 and is scaled with the rest: 1, 2/3, 1 becomes 3, 2, 3.
    struct Case
    {
        const char *what;
        unsigned int n;
        std::vector<Edge> edges;
        RepetitionVector expected;
    } cases[] = {
        {"no channels", 3, {}, {1, 1, 1}},
        {"one multi-rate channel", 2, {{0, 2, 1, 3}}, {3, 2}},
        {"unconnected actor joins the normalisation", 3, {{0, 2, 1, 3}}, {3, 2, 3}},
        {"chain", 3, {{0, 3, 1, 2}, {1, 4, 2, 6}}, {2, 3, 2}},
        {"consistent cycle", 2, {{0, 1, 1, 2}, {1, 2, 0, 1}}, {2, 1}},
        {"inconsistent cycle", 2, {{0, 1, 1, 1}, {1, 2, 0, 1}}, {0, 0}},
        {"parallel channels disagree", 2, {{0, 1, 1, 1}, {0, 1, 1, 2}}, {0, 0}},
        {"self-loop with equal rates", 2, {{0, 2, 1, 1}, {1, 3, 1, 3}}, {1, 2}},
        {"self-loop with different rates", 2, {{0, 1, 1, 1}, {1, 2, 1, 3}}, {0, 0}},
        {"two pairs share one multiplier", 4, {{0, 2, 1, 1}, {2, 1, 3, 2}}, {2, 4, 2, 1}},
        {"reached backwards", 3, {{1, 5, 0, 2}, {1, 5, 2, 3}}, {15, 6, 10}},
        {"inconsistency found late", 4, {{0, 1, 1, 1}, {1, 1, 2, 1}, {2, 1, 3, 1}, {0, 1, 3, 2}},
         {0, 0, 0, 0}},
    };
    for (const Case &c : cases)
    {
        std::unique_ptr<SDFgraph> g = makeGraph(c.n, c.edges);
        EXPECT_EQ(c.expected, computeRepetitionVector(g.get())) << c.what;
        // Entry 0 is enough to tell the two outcomes apart, as the expected vectors are either all
        // positive or all zero.
        EXPECT_EQ(c.expected[0] != 0, isConsistent(g.get())) << c.what;
    }
    SDFgraph empty;
    EXPECT_TRUE(computeRepetitionVector(&empty).empty());
}

TEST(RepetitionVector, BadInputThrows)
{
    // A rate of 0 (what the readers make of a rate that is no number).
    std::unique_ptr<SDFgraph> g = makeGraph(2, {{0, 0, 1, 1}});
    EXPECT_EQ("Port 'a._p1' has rate 0; rates must be positive.",
              messageOf([&] { computeRepetitionVector(g.get()); }));
    g = makeGraph(2, {{0, 2, 1, 0}});
    EXPECT_EQ("Port 'b._p1' has rate 0; rates must be positive.",
              messageOf([&] { computeRepetitionVector(g.get()); }));

    // A port without a channel and a channel without a destination.
    g = makeGraph(2, {{0, 1, 1, 1}});
    g->getActor(1u)->createPort(SDFport::In, 1)->setName("x");
    EXPECT_EQ("Port 'b.x' is not connected to a channel.",
              messageOf([&] { computeRepetitionVector(g.get()); }));
    g = makeGraph(2, {{0, 1, 1, 1}});
    // Removing the port clears the channel's destination and leaves b without ports, so the error
    // can only name the channel.
    g->getActor(1u)->removePort("_p1");
    EXPECT_EQ("Channel '_ch1' is not connected at both ends.",
              messageOf([&] { computeRepetitionVector(g.get()); }));

    // Ids that are not 0..n-1.
    g = makeGraph(2, {{0, 1, 1, 1}});
    g->getActor(1u)->setId(5);
    EXPECT_EQ("Graph 'g' does not number its actors 0 to 1: actor 'b' has id 5.",
              messageOf([&] { computeRepetitionVector(g.get()); }));

    // Rates whose products leave 64 bits: an error, never a wrong vector.
    const unsigned int big = 4000000000u;
    // With a = 1 the entries grow to 4e9, 1.6e19 and 6.4e28. A signed 64-bit integer ends near
    // 9.2e18, so the second channel already passes it.
    g = makeGraph(4, {{0, big, 1, 1}, {1, big, 2, 1}, {2, big, 3, 1}});
    EXPECT_EQ("Fraction arithmetic overflows 64-bit integers.",
              messageOf([&] { computeRepetitionVector(g.get()); }));
    // Exact, but too large for a 32-bit entry.
    g = makeGraph(2, {{0, big, 1, 1}});
    // 4000000000 would fit in 32 unsigned bits but lies above 2147483647, so the bound on an entry
    // is the signed one.
    EXPECT_EQ("Repetition vector entry 1 (4000000000) does not fit in a 32-bit integer.",
              messageOf([&] { computeRepetitionVector(g.get()); }));
}

// One clock counts both discovery (d) and finishing (f), so three actors use the values 1 to 6. f
// is also an input: it ranks the roots, highest first.
TEST(DepthFirstSearch, ChainForwardAndTransposed)
{
    std::unique_ptr<SDFgraph> g = makeGraph(3, {{0, 1, 1, 1}, {1, 1, 2, 1}});
    std::vector<int> d(3, 0), f(3, 0);
    std::vector<SDFactor *> pi(3, nullptr);
    depthFirstSearch(g.get(), d, f, pi, false);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), d);
    EXPECT_EQ((std::vector<int>{6, 5, 4}), f);
    EXPECT_EQ(nullptr, pi[0]);
    EXPECT_EQ(g->getActor(0u), pi[1]);
    EXPECT_EQ(g->getActor(1u), pi[2]);

    // f still holds 6, 5, 4 from the forward run, so a is the first root. Against the channels a
    // reaches nothing, b only the finished a, and c only the finished b, so each is a root, with d
    // = 1, 3, 5. The null entries also show that pi does not keep its old values.
    depthFirstSearch(g.get(), d, f, pi, true);
    EXPECT_EQ((std::vector<int>{1, 3, 5}), d);
    EXPECT_EQ(nullptr, pi[0]);
    EXPECT_EQ(nullptr, pi[1]);
    EXPECT_EQ(nullptr, pi[2]);

    // Equal root-order values: list order; -1: never a root.
    std::vector<int> f2 = {3, 7, 7};
    depthFirstSearch(g.get(), d, f2, pi, true);
    // b and c tie at 7 and b wins by list order. Going backwards it reaches a at 2, the two finish
    // at 3 and 4, and c starts at 5.
    EXPECT_EQ(1, d[1]);
    EXPECT_EQ(2, d[0]);
    EXPECT_EQ(5, d[2]);
    EXPECT_EQ(g->getActor(1u), pi[0]);
    std::vector<int> f3 = {-1, -1, 0};
    // Only c may be a root, and it has no outgoing channel, so the forward search ends after one
    // actor: c's rank 0 is overwritten by its finishing time 2, while the unvisited a keeps -1.
    depthFirstSearch(g.get(), d, f3, pi, false);
    EXPECT_EQ(1, d[2]);
    EXPECT_EQ(2, f3[2]);
    EXPECT_EQ(-1, f3[0]);
    EXPECT_EQ(nullptr, pi[2]);
}

// The strings pin down order as well as contents. In the cycle with a tail, the transposed search
// from a meets c and then b, hence acb. In the backward chain the channels run c to b to a, yet
// the components are listed a b c, following the actor list.
TEST(StronglyConnectedComponents, TableOfGraphs)
{
    struct Case
    {
        const char *what;
        unsigned int n;
        std::vector<Edge> edges;
        const char *expected;
        bool stronglyConnected;
    } cases[] = {
        {"cycle with a tail", 4, {{0, 1, 1, 1}, {1, 1, 2, 1}, {2, 1, 0, 1}, {0, 1, 3, 1}}, "acb d", false},
        {"single actor", 1, {}, "a", true},
        {"single actor with self-loop", 1, {{0, 1, 0, 1}}, "a", true},
        {"chain", 3, {{0, 1, 1, 1}, {1, 1, 2, 1}}, "a b c", false},
        {"chain backwards in list order", 3, {{2, 1, 1, 1}, {1, 1, 0, 1}}, "a b c", false},
        {"two cycles joined one way", 4, {{0, 1, 1, 1}, {1, 1, 0, 1}, {1, 1, 2, 1}, {2, 1, 3, 1}, {3, 1, 2, 1}},
         "ab cd", false},
        {"disconnected actors with self-loops", 2, {{0, 1, 0, 1}, {1, 1, 1, 1}}, "a b", false},
        {"ring", 3, {{0, 1, 1, 1}, {1, 1, 2, 1}, {2, 1, 0, 1}}, "acb", true},
    };
    for (const Case &c : cases)
    {
        std::unique_ptr<SDFgraph> g = makeGraph(c.n, c.edges);
        EXPECT_EQ(c.expected, names(stronglyConnectedComponents(g.get()))) << c.what;
        EXPECT_EQ(c.stronglyConnected, isStronglyConnected(g.get())) << c.what;
    }
    SDFgraph empty;
    EXPECT_TRUE(stronglyConnectedComponents(&empty).empty());
    EXPECT_FALSE(isStronglyConnected(&empty));
}

// a, b and c form a cycle and d hangs off a through _ch4. The component graph must keep names, ids
// and timed properties, and drop the channel that crosses the border together with its ports.
TEST(StronglyConnectedComponents, ComponentGraph)
{
    TimedSDFgraph g(SDFcomponent(nullptr, 3, "g"));
    g.setType("t");
    for (const char *n : {"a", "b", "c", "d"})
        g.createActor()->setName(n);
    auto actor = [&](const char *n) { return g.getActor(CString(n)); };
    g.createChannel(actor("a"), 1, actor("b"), 1, 0);
    g.createChannel(actor("b"), 1, actor("c"), 1, 0);
    g.createChannel(actor("c"), 1, actor("a"), 1, 1);
    g.createChannel(actor("a"), 1, actor("d"), 1, 0);
    static_cast<TimedSDFactor *>(actor("c"))->addProcessor("p")->execTime = 9;

    SDFcomponents cs = stronglyConnectedComponents(&g);
    ASSERT_EQ(2u, cs.size());
    std::unique_ptr<SDFgraph> cg(createComponentGraph(cs.front()));
    TimedSDFgraph *tg = dynamic_cast<TimedSDFgraph *>(cg.get());
    ASSERT_NE(nullptr, tg);
    EXPECT_EQ("g", tg->getName());
    EXPECT_EQ("t", tg->getType());
    EXPECT_EQ(3u, tg->getId());
    ASSERT_EQ(3u, tg->nrActors());
    // The component itself is ordered acb, as in the table above; the copy follows the actor order
    // of the source graph.
    EXPECT_EQ("abc", names(SDFcomponent_actors(tg->actorsBegin(), tg->actorsEnd())));
    ASSERT_EQ(3u, tg->nrChannels());
    EXPECT_EQ(nullptr, tg->getChannel(CString("_ch4")));
    SDFactor *a = tg->getActor(CString("a"));
    EXPECT_EQ(2u, a->nrPorts());
    EXPECT_TRUE(a->isConnected());
    // Ports keep the positions they had; the port to d is gone.
    EXPECT_EQ("_p1", a->portsBegin()[0]->getName());
    EXPECT_EQ("_p2", a->portsBegin()[1]->getName());
    EXPECT_EQ(9, static_cast<TimedSDFactor *>(tg->getActor(CString("c")))->getExecutionTime("p"));
    EXPECT_EQ(1u, tg->getChannel(CString("_ch3"))->getInitialTokens());
    EXPECT_EQ(a, tg->getChannel(CString("_ch3"))->getDstActor());

    std::unique_ptr<SDFgraph> dg(createComponentGraph(cs.back()));
    ASSERT_EQ(1u, dg->nrActors());
    // The copy keeps d's id 3 although d is its only actor; clone() would renumber it to 0.
    EXPECT_EQ(3u, dg->actorsBegin()[0]->getId());
    EXPECT_EQ(0u, dg->nrChannels());
    EXPECT_EQ(0u, dg->actorsBegin()[0]->nrPorts());

    EXPECT_EQ("Cannot create a graph of an empty component.",
              messageOf([&] { delete createComponentGraph(SDFcomponent_actors()); }));
}

// A chain of 100,000 actors closed into a ring: recursion on the call stack
// would overflow; the searches and the propagation must be iterative and
// close to linear.
TEST(SDFalgorithms, LongChain)
{
    const unsigned int n = 100000;
    SDFgraph g(SDFcomponent(nullptr, 0, "chain"));
    std::vector<SDFactor *> actors;
    for (unsigned int i = 0; i < n; i++)
        actors.push_back(g.createActor());
    for (unsigned int i = 0; i + 1 < n; i++)
        g.createChannel(actors[i], 1, actors[i + 1], 1, 0);

    RepetitionVector rv = computeRepetitionVector(&g);
    ASSERT_EQ(n, rv.size());
    EXPECT_EQ(1, rv[0]);
    EXPECT_EQ(1, rv[n - 1]);
    // Without the closing channel no actor can get back to an earlier one, so each is a component
    // of its own.
    SDFcomponents open = stronglyConnectedComponents(&g);
    EXPECT_EQ(n, open.size());

    // This channel brings the count from n - 1 to n, which the component graph and the clone must
    // both reproduce.
    g.createChannel(actors[n - 1], 1, actors[0], 1, 1);
    EXPECT_TRUE(isStronglyConnected(&g));
    SDFcomponents ring = stronglyConnectedComponents(&g);
    ASSERT_EQ(1u, ring.size());
    EXPECT_EQ(n, ring.front().size());
    std::unique_ptr<SDFgraph> copy(createComponentGraph(ring.front()));
    EXPECT_EQ(n, copy->nrActors());
    EXPECT_EQ(n, copy->nrChannels());
    std::unique_ptr<SDFgraph> clone(g.clone(SDFcomponent(nullptr, 0)));
    EXPECT_EQ(n, clone->nrChannels());
}
