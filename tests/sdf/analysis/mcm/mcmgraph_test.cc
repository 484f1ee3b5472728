// The maximum-cycle-mean graph: dominated edges, the component split and
// renumbering.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sdf/analysis/mcm/mcmgraph.h"
#include "tests/sdf/analysis/mcm/mcm_test_util.h"
#include "tests/sdf/base/sdf_test_util.h"

namespace
{
using mcmtest::buildGraph;
using mcmtest::Edge;
using mcmtest::edgesOf;

// (weight, delay) of the surviving edges from node 0 to node 1.
std::vector<std::pair<double, double>> survivors(const std::vector<Edge> &parallel)
{
    auto g = buildGraph(2, parallel);
    std::unique_ptr<SDF::MCMgraph> pruned(g->dropDominatedEdges());
    EXPECT_EQ(g->getEdges().size(), parallel.size()); // the graph itself is unchanged
    std::vector<std::pair<double, double>> r;
    for (const Edge &e : edgesOf(*pruned))
        if (e.src == 0 && e.dst == 1)
            r.emplace_back(e.weight, e.delay);
    // Sorted by weight, then delay, so the expected lists do not depend on the order in which
    // edges survive.
    std::sort(r.begin(), r.end());
    return r;
}

// An edge goes when a parallel one has at least its weight and at most its delay. The first two
// cases differ only in edge order, so the result must not depend on which edge is met first.
TEST(MCMgraphTest, DropDominatedEdgesKeepsTheNonDominatedOnes)
{
    typedef std::vector<std::pair<double, double>> Pairs;
    EXPECT_EQ(survivors({{0, 1, 5, 1}, {0, 1, 7, 1}}), (Pairs{{7, 1}}));
    EXPECT_EQ(survivors({{0, 1, 7, 1}, {0, 1, 5, 1}}), (Pairs{{7, 1}}));
    // Neither dominates here: 7 is the larger weight, but it comes with the larger delay 2.
    EXPECT_EQ(survivors({{0, 1, 5, 1}, {0, 1, 7, 2}}), (Pairs{{5, 1}, {7, 2}}));
    // Three edges where the last dominates both earlier ones.
    EXPECT_EQ(survivors({{0, 1, 5, 2}, {0, 1, 6, 3}, {0, 1, 9, 1}}), (Pairs{{9, 1}}));
}

// Equal edges dominate each other, so a careless comparison could drop both; exactly one has to
// stay. Edges 0 -> 1 and 1 -> 0 are not parallel and must never be compared.
TEST(MCMgraphTest, OfTwoEqualEdgesTheLaterSurvivesAndOppositeEdgesStay)
{
    auto g = buildGraph(2, {{0, 1, 5, 1}, {0, 1, 5, 1}, {1, 0, 1, 1}, {1, 0, 2, 1}});
    std::unique_ptr<SDF::MCMgraph> pruned(g->dropDominatedEdges());
    ASSERT_EQ(pruned->getNodes().size(), 2u);
    ASSERT_EQ(pruned->getEdges().size(), 2u);
    // Survivors keep the ids they had in g, so ids and positions differ in the pruned graph:
    // position 0 holds edge 1 and position 1 holds edge 3.
    EXPECT_EQ(pruned->getEdges()[0]->id, 1u);
    EXPECT_EQ(pruned->getEdges()[1]->id, 3u);
    EXPECT_EQ(pruned->getEdges()[1]->weight, 2);
    // The copies are wired into the copied nodes' lists.
    EXPECT_EQ(pruned->getNodes()[0]->out.size(), 1u);
    // The one incoming edge of node 0 is the survivor of the two edges 1 -> 0.
    EXPECT_EQ(pruned->getNodes()[0]->in.size(), 1u);
    EXPECT_EQ(pruned->getEdges()[0]->src, pruned->getNodes()[0]);
}

TEST(MCMgraphTest, SplitKeepsTheCyclicComponentAndRenumberDropsTheRest)
{
    // Node 2 has no edge at all, so it lies on no cycle and belongs to no component.
    auto g = buildGraph(3, {{0, 1, 3}, {1, 0, 5}});
    SDF::MCMgraphs components;
    SDF::splitMCMgraphComponents(g.get(), components);
    ASSERT_EQ(components.size(), 1u);
    // The component graphs are separate objects that the caller must free.
    std::unique_ptr<SDF::MCMgraph> c(components.front());
    EXPECT_EQ(c->getNodes().size(), 2u);
    EXPECT_EQ(c->nrVisibleEdges(), 2u);
    // The split also marks the input graph: nodes outside the components become hidden, and the
    // renumbering below relies on these flags to know what to drop.
    EXPECT_TRUE(g->getNodes()[0]->visible);
    EXPECT_TRUE(g->getNodes()[1]->visible);
    EXPECT_FALSE(g->getNodes()[2]->visible);

    SDF::renumberMCMgraph(g.get());
    ASSERT_EQ(g->getNodes().size(), 2u);
    EXPECT_EQ(g->getNodes()[0]->id, 0u);
    EXPECT_EQ(g->getNodes()[1]->id, 1u);
    EXPECT_EQ(g->getEdges().size(), 2u);
}

TEST(MCMgraphTest, SplitFindsEveryComponentWithACycle)
{
    // {0,1,2} a cycle, 3 a self-loop, 4 alone, 5 -> 0 only, {6,7} a cycle
    // whose edge 7 -> 6 comes before 6 -> 7.
    auto g = buildGraph(8, {{0, 1, 1}, {1, 2, 1}, {2, 0, 1}, {3, 3, 4}, {5, 0, 2}, {7, 6, 1}, {6, 7, 1}, {2, 3, 1}});
    SDF::MCMgraphs components;
    SDF::splitMCMgraphComponents(g.get(), components);
    std::vector<std::vector<unsigned int>> ids;
    for (SDF::MCMgraph *c : components)
    {
        std::vector<unsigned int> nodeIds;
        for (const SDF::_MCMnode *v : c->getNodes())
            nodeIds.push_back(v->id);
        std::sort(nodeIds.begin(), nodeIds.end());
        // Nodes are sorted within a component here and the components after the loop, so the test
        // fixes neither order.
        ids.push_back(nodeIds);
        // Every edge inside the component is copied once.
        EXPECT_EQ(c->getEdges().size(), nodeIds.size() == 1 ? 1u : nodeIds.size());
        delete c;
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::vector<unsigned int>>{{0, 1, 2}, {3}, {6, 7}}));
    // Nodes 4 and 5 lie on no cycle. Node 5 reaches the cycle {0,1,2}, but nothing leads back to
    // it.
    const bool expected[] = {true, true, true, true, false, false, true, true};
    for (unsigned int i = 0; i < 8; i++)
        EXPECT_EQ(g->getNodes()[i]->visible, expected[i]) << i;
    // The edge 5 -> 0 leaves a hidden node and ends hidden; 2 -> 3 joins
    // two kept nodes and stays.
    EXPECT_FALSE(g->getEdges()[4]->visible);
    EXPECT_TRUE(g->getEdges()[7]->visible);
    // Of the 8 edges only 5 -> 0 is hidden.
    EXPECT_EQ(g->nrVisibleEdges(), 7u);
}

// One ring through all nodes is the worst case for a depth-first search: a recursive one would
// nest 100000 calls and could exhaust the stack.
TEST(MCMgraphTest, SplitHandlesLongChainsWithoutDeepRecursion)
{
    const unsigned int n = 100000;
    std::vector<Edge> edges;
    for (unsigned int i = 0; i < n; i++)
        edges.push_back({i, (i + 1) % n, 1});
    auto g = buildGraph(n, edges);
    SDF::MCMgraphs components;
    SDF::splitMCMgraphComponents(g.get(), components);
    ASSERT_EQ(components.size(), 1u);
    EXPECT_EQ(components.front()->getNodes().size(), n);
    EXPECT_EQ(components.front()->getEdges().size(), n);
    delete components.front();
}

TEST(MCMgraphTest, RenumberGivesConsecutiveIdsAndRemovesHiddenEdges)
{
    auto g = buildGraph(3, {{0, 2, 1}, {0, 1, 1}, {2, 0, 1}, {1, 2, 1}});
    // Node 1 is hidden together with both edges that touch it, 0 -> 1 and 1 -> 2, which leaves the
    // cycle between nodes 0 and 2.
    g->getNodes()[1]->visible = false;
    g->getEdges()[1]->visible = false;
    g->getEdges()[3]->visible = false;
    SDF::renumberMCMgraph(g.get());
    ASSERT_EQ(g->getNodes().size(), 2u);
    // The old node 2 now has id 1, and the old edges 0 and 2 have ids 0 and 1.
    EXPECT_EQ(g->getNodes()[0]->id, 0u);
    EXPECT_EQ(g->getNodes()[1]->id, 1u);
    ASSERT_EQ(g->getEdges().size(), 2u);
    EXPECT_EQ(g->getEdges()[0]->id, 0u);
    EXPECT_EQ(g->getEdges()[1]->id, 1u);
    // The hidden edges must also leave the nodes' lists: node 0 had two outgoing edges, and the
    // old node 2 had two incoming ones.
    EXPECT_EQ(g->getNodes()[0]->out.size(), 1u);
    EXPECT_EQ(g->getNodes()[1]->in.size(), 1u);
    EXPECT_EQ(g->getNodes()[1]->out.size(), 1u);
}

TEST(MCMgraphTest, CountsAndPreconditions)
{
    SDF::MCMgraph empty;
    EXPECT_EQ(empty.nrVisibleNodes(), 0u);
    EXPECT_EQ(empty.nrVisibleEdges(), 0u);
    SDF::MCMgraphs components;
    SDF::splitMCMgraphComponents(&empty, components);
    EXPECT_TRUE(components.empty());

    // Ids that are not 0..n-1, or a hidden node, are refused with a message.
    auto g = buildGraph(2, {{0, 1, 1}, {1, 0, 1}});
    g->getNodes()[1]->id = 5;
    EXPECT_NE(sdftest::messageOf([&] { SDF::splitMCMgraphComponents(g.get(), components); })
                  .find("sdf/analysis/mcm/adjacency:"),
              std::string::npos);
    // The id is restored first, so that the hidden node alone causes the second refusal.
    g->getNodes()[1]->id = 1;
    g->getNodes()[1]->visible = false;
    EXPECT_NE(sdftest::messageOf([&] { SDF::splitMCMgraphComponents(g.get(), components); }), "");
    // Neither refused call may leave a partial result in the list.
    EXPECT_TRUE(components.empty());
}
} // namespace
