// Karp's maximum cycle mean: hand values, a brute-force cycle enumeration
// on random graphs, weights whose sums leave the 32-bit range, and graphs
// without a cycle.
#include <gtest/gtest.h>

#include <cstdint>

#include "sdf/analysis/mcm/karp.h"
#include "sdf/analysis/mcm/mcmgraph.h"
#include "tests/sdf/analysis/mcm/mcm_test_util.h"
#include "tests/sdf/base/sdf_test_util.h"

namespace
{
using mcmtest::buildGraph;
using mcmtest::Edge;

struct KarpCase
{
    // Printed when a check fails, to tell which row of the table it was.
    const char *what;
    unsigned int nodes;
    std::vector<Edge> edges;
    double expected;
};

TEST(KarpTest, HandValues)
{
    // Weights lose their fraction before they are summed: 2.7 and 1.9 count as 2 and 1, a mean of
    // 3/2. Edges between components lie on no cycle, so the weights 100 and 50 do not count.
    // Without a cycle the result is a large negative number rather than an error: -2147483647 for
    // one node or none, and half of it for the single edge between two nodes.
    const KarpCase cases[] = {
        {"two-node cycle", 2, {{0, 1, 3}, {1, 0, 5}}, 4},
        {"self-loop", 1, {{0, 0, 7}}, 7},
        {"two self-loops", 1, {{0, 0, 7}, {0, 0, 2}}, 7},
        {"weights truncated", 2, {{0, 1, 2.7}, {1, 0, 1.9}}, 1.5},
        {"delays are not read", 2, {{0, 1, 3, 5}, {1, 0, 5, 0}}, 4},
        {"node feeding a cycle", 3, {{2, 0, 100}, {0, 1, 3}, {1, 0, 5}}, 4},
        {"cycle feeding a node", 3, {{0, 1, 3}, {1, 0, 5}, {1, 2, 100}}, 4},
        {"best of two components", 4, {{0, 1, 1}, {1, 0, 1}, {2, 3, 6}, {3, 2, 2}, {1, 2, 50}}, 4},
        {"negative weights inside a component", 2, {{0, 1, -3}, {1, 0, -5}}, -4},
        {"one node without edges", 1, {}, -2147483647.0},
        {"a single edge", 2, {{0, 1, 5}}, -1073741823.5},
        {"no nodes", 0, {}, -2147483647.0},
    };
    for (const KarpCase &c : cases)
    {
        auto g = buildGraph(c.nodes, c.edges);
        EXPECT_DOUBLE_EQ(SDF::maximumCycleMeanKarp(g.get()), c.expected) << c.what;
        // The result is also stored in the graph, and must match the returned value.
        EXPECT_DOUBLE_EQ(g->getMaximumCycleMean(), c.expected) << c.what;
    }
}

TEST(KarpTest, AgreesWithCycleEnumerationOnRandomGraphs)
{
    uint64_t seed = 20261226;
    for (int round = 0; round < 300; round++)
    {
        // The periods 7 and 13 share no factor, so 300 rounds cover all 91 pairs of one to seven
        // nodes and zero to twelve edges.
        const unsigned int n = 1 + round % 7;
        const unsigned int m = round % 13;
        const std::vector<Edge> edges = mcmtest::randomEdges(seed, n, m, 20);
        double expected = 0;
        // Graphs without a cycle have no mean to compare with; HandValues pins what they return.
        if (!mcmtest::bruteForceMaximumCycleMean(n, edges, expected))
            continue;
        auto g = buildGraph(n, edges);
        EXPECT_NEAR(SDF::maximumCycleMeanKarp(g.get()), expected, 1e-9) << "round " << round;
    }
}

TEST(KarpTest, SumsBeyondThirtyTwoBits)
{
    // Walks of 2e9 + 2e9 overflow 32-bit sums; the means stay exact.
    auto g = buildGraph(3, {{0, 1, 2e9}, {1, 2, 2e9}, {2, 0, 2.5e9}, {1, 1, 1e9}});
    // The three-edge cycle has a mean of about 2.17e9 and so beats the self-loop of 1e9 on node 1.
    EXPECT_DOUBLE_EQ(SDF::maximumCycleMeanKarp(g.get()), 6.5e9 / 3);
    // Here a single weight, 2^32 - 1, is already beyond a signed 32-bit integer.
    auto loop = buildGraph(1, {{0, 0, 4294967295.0}});
    EXPECT_DOUBLE_EQ(SDF::maximumCycleMeanKarp(loop.get()), 4294967295.0);
}

TEST(KarpTest, RefusesWeightsTooLargeAndBadIds)
{
    auto huge = buildGraph(2, {{0, 1, 1e30}, {1, 0, 1}});
    EXPECT_NE(sdftest::messageOf([&] { SDF::maximumCycleMeanKarp(huge.get()); })
                  .find("has a weight too large for the maximum cycle mean."),
              std::string::npos);
    auto bad = buildGraph(2, {{0, 1, 1}, {1, 0, 1}});
    // Both nodes now have id 1, so an id is repeated and 0 is missing.
    bad->getNodes()[0]->id = 1;
    EXPECT_NE(sdftest::messageOf([&] { SDF::maximumCycleMeanKarp(bad.get()); })
                  .find("Node ids must run from 0 to n-1"),
              std::string::npos);
}

TEST(KarpTest, LargeRingWithChords)
{
    // 1000 nodes on a ring of weight 1 with a heavier short cycle inside.
    const unsigned int n = 1000;
    std::vector<Edge> edges;
    // The modulo closes the ring from the last node to node 0, giving a cycle of mean 1 through
    // all nodes that the short one, at 35/6, must beat.
    for (unsigned int i = 0; i < n; i++)
        edges.push_back({i, (i + 1) % n, 1});
    edges.push_back({10, 5, 30}); // cycle 5..10: 5 edges of 1 and one of 30
    auto g = buildGraph(n, edges);
    EXPECT_DOUBLE_EQ(SDF::maximumCycleMeanKarp(g.get()), 35.0 / 6);
}
} // namespace
