// Maximum cycle mean of a homogeneous timed SDF graph: hand values, the
// MCM graph it builds, its errors, cycles of zero execution time, and
// random graphs against the homogeneous-graph oracle.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "sdf/analysis/mcm/mcmgraph.h"
#include "tests/sdf/analysis/sdf_oracle.h"

namespace
{
using testsdf::buildGraph;
using testsdf::GraphTable;

struct HsdfCase
{
    const char *what;
    GraphTable table;
    double expected;
};

TEST(HsdfMcmTest, HandValues)
{
    const HsdfCase cases[] = {
        {"token on a -> b", {{3, 5}, {{0, 1, 1, 1, 1}, {1, 1, 0, 1, 0}}}, 8},
        {"two tokens on a -> b", {{3, 5}, {{0, 1, 1, 1, 2}, {1, 1, 0, 1, 0}}}, 4},
        {"three tokens split over both channels", {{3, 5}, {{0, 1, 1, 1, 2}, {1, 1, 0, 1, 1}}}, 8.0 / 3},
        {"self-loop", {{7}, {{0, 1, 0, 1, 1}}}, 7},
        {"single actor without channels", {{4}, {}}, -2147483647.0},
        // a -> b -> c without tokens, c -> a with one: one token carries 3+4+5.
        {"token-free path folded", {{3, 4, 5}, {{0, 1, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 1, 1}}}, 12},
        {"heavier of two cycles", {{1, 9, 2}, {{0, 1, 1, 1, 1}, {1, 1, 0, 1, 1}, {0, 1, 2, 1, 0}, {2, 1, 0, 1, 3}}}, 5},
    };
    for (const HsdfCase &c : cases)
    {
        auto g = buildGraph(c.table);
        EXPECT_DOUBLE_EQ(SDF::maximumCycleMean(g.get()), c.expected) << c.what;
    }
}

TEST(HsdfMcmTest, CyclesOfZeroExecutionTimeGiveZero)
{
    const GraphTable tables[] = {
        {{0, 0}, {{0, 1, 1, 1, 1}, {1, 1, 0, 1, 0}}},
        {{0, 0, 0}, {{0, 1, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 1, 2}}},
        {{0}, {{0, 1, 0, 1, 1}}},
    };
    for (const GraphTable &t : tables)
    {
        auto g = buildGraph(t);
        EXPECT_DOUBLE_EQ(SDF::maximumCycleMean(g.get()), 0);
    }
}

TEST(HsdfMcmTest, Errors)
{
    auto multiRate = buildGraph({{1, 1}, {{0, 2, 1, 1, 1}, {1, 1, 0, 2, 1}}});
    EXPECT_FALSE(SDF::isHomogeneous(multiRate.get()));
    EXPECT_EQ(testsdf::messageOf([&] { SDF::maximumCycleMean(multiRate.get()); }), "Graph is not an HSDF graph.");
    EXPECT_EQ(testsdf::messageOf([&] { delete SDF::buildMCMgraphFromHSDF(multiRate.get(), false); }),
              "Graph is not an HSDF graph.");

    auto apart = buildGraph({{1, 1}, {}});
    EXPECT_EQ(testsdf::messageOf([&] { SDF::maximumCycleMean(apart.get()); }), "Graph is not strongly connected.");

    // A token-free cycle deadlocks whatever its actors' times: refused,
    // neither searched for ever (with time) nor given a cycle mean (without).
    const HsdfCase deadlocks[] = {
        {"token-free cycle with time", {{1, 2}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 0}}}, 0},
        {"token-free cycle of zero-time actors", {{0, 0}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 0}}}, 0},
        {"token-free self-loop of a zero-time actor", {{0}, {{0, 1, 0, 1, 0}}}, 0},
        {"zero-time token-free cycle beside a cycle with a token",
         {{0, 0, 3}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 1, 1}}},
         0},
    };
    for (const HsdfCase &c : deadlocks)
    {
        auto deadlock = buildGraph(c.table);
        const std::string message = testsdf::messageOf([&] { SDF::maximumCycleMean(deadlock.get()); });
        EXPECT_NE(message.find("sdf/analysis/mcm/mcmgraph:"), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find("Graph deadlocks"), std::string::npos) << c.what << ": " << message;
    }

    SDF::TimedSDFgraph empty;
    EXPECT_TRUE(SDF::isHomogeneous(&empty));
}

TEST(HsdfMcmTest, BuildKeepsActorsAndChannelsWithoutTransformation)
{
    auto g = buildGraph({{3, 5, 2}, {{0, 1, 1, 1, 2}, {1, 1, 2, 1, 0}, {2, 1, 0, 1, 1}}});
    std::unique_ptr<SDF::MCMgraph> m(SDF::buildMCMgraphFromHSDF(g.get(), false));
    ASSERT_EQ(m->getNodes().size(), 3u);
    ASSERT_EQ(m->getEdges().size(), 3u);
    const double weight[] = {3, 5, 2}, delay[] = {2, 0, 1};
    const unsigned int dst[] = {1, 2, 0};
    for (unsigned int i = 0; i < 3; i++)
    {
        EXPECT_EQ(m->getNodes()[i]->id, i);
        const SDF::_MCMedge *e = m->getEdges()[i];
        EXPECT_EQ(e->id, i);
        EXPECT_TRUE(e->visible);
        EXPECT_EQ(e->src->id, i);
        EXPECT_EQ(e->dst->id, dst[i]);
        EXPECT_EQ(e->weight, weight[i]);
        EXPECT_EQ(e->delay, delay[i]);
    }

    // With the transformation the two tokens of a -> b become a chain
    // through one new node, and the visible edges are those with a token.
    std::unique_ptr<SDF::MCMgraph> unit(SDF::buildMCMgraphFromHSDF(g.get(), true));
    EXPECT_EQ(unit->getNodes().size(), 4u);
    for (const SDF::_MCMedge *e : unit->getEdges())
    {
        EXPECT_EQ(e->visible, e->delay != 0);
        EXPECT_LE(e->delay, 1);
    }
    const SDF::_MCMedge *chain = unit->getEdges()[3]; // a -> new node, weight 0
    EXPECT_EQ(chain->src->id, 0u);
    EXPECT_EQ(chain->dst->id, 3u);
    EXPECT_EQ(chain->weight, 0);
    EXPECT_EQ(unit->getEdges()[0]->src->id, 3u); // a -> b now leaves the new node
}

TEST(HsdfMcmTest, AgreesWithTheOracleOnRandomGraphs)
{
    uint64_t seed = 7;
    auto next = [&seed](unsigned int bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned int>(seed >> 33) % bound;
    };
    for (int round = 0; round < 60; round++)
    {
        // A ring keeps the graph strongly connected; every channel that
        // goes backwards carries a token, so every cycle has one.
        const unsigned int n = 2 + next(6);
        GraphTable t;
        for (unsigned int i = 0; i < n; i++)
            t.execTimes.push_back(1 + static_cast<int>(next(9)));
        for (unsigned int i = 0; i + 1 < n; i++)
            t.channels.push_back({i, 1, i + 1, 1, next(3)});
        t.channels.push_back({n - 1, 1, 0, 1, 1 + next(2)});
        for (unsigned int k = next(2 * n); k > 0; k--)
        {
            const unsigned int a = next(n), b = next(n);
            t.channels.push_back({a, 1, b, 1, b > a ? next(3) : 1 + next(3)});
        }
        auto g = buildGraph(t);
        EXPECT_NEAR(SDF::maximumCycleMean(g.get()), 1.0 / testsdf::oracleThroughput(t), 1e-9) << "round " << round;
    }
}
} // namespace
