// State-space throughput analysis: a table of small timed SDF graphs
// checked against hand-computed values and against the homogeneous-graph
// oracle, the full-width reference count, the exact scaling of components,
// the state printout and the graphs that cannot be executed.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <sstream>

#include "sdf/analysis/throughput/statespace.h"
#include "tests/sdf/analysis/sdf_oracle.h"

using namespace SDF;
using testsdf::buildGraph;
using testsdf::Channel;
using testsdf::GraphTable;
using testsdf::messageOf;

namespace
{
const double unbounded = 2147483647.0;
// Marks a case whose value only the oracle gives.
const double oracleOnly = -1;
} // namespace

TEST(StateSpaceThroughput, TableOfGraphsMatchesHandValuesAndOracle)
{
    struct Case
    {
        const char *what;
        GraphTable table;
        double expected;
    } cases[] = {
        {"self-loop with one token", {{4}, {{0, 1, 0, 1, 1}}}, 0.25},
        {"self-loop with two tokens runs two firings at once", {{4}, {{0, 1, 0, 1, 2}}}, 0.5},
        {"two-actor cycle", {{2, 3}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 1}}}, 0.2},
        {"two-actor cycle with multi-rate ports", {{1, 2}, {{0, 2, 1, 3, 0}, {1, 3, 0, 2, 4}}}, oracleOnly},
        {"multi-rate cycle with tokens on both channels", {{3, 1}, {{0, 3, 1, 2, 2}, {1, 2, 0, 3, 3}}}, oracleOnly},
        {"chain with a bottleneck in the middle",
         {{1, 5, 2}, {{0, 1, 1, 1, 0}, {1, 1, 2, 1, 0}, {0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}, {2, 1, 2, 1, 1}}},
         0.2},
        {"multi-rate chain: the actor firing twice per iteration limits",
         {{3, 2}, {{0, 2, 1, 1, 0}, {0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}}},
         0.25},
        {"ring limited by its two initial tokens", {{1, 1, 1}, {{0, 1, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 1, 2}}},
         2.0 / 3.0},
        {"ring with four tokens and unlimited auto-concurrency",
         {{1, 1, 1}, {{0, 1, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 1, 4}}},
         4.0 / 3.0},
        {"cycle with tokens on a multi-rate back edge",
         {{2, 1, 1}, {{0, 2, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 2, 3}}},
         oracleOnly},
        {"parts of 0.5 and 0.2 joined by a channel",
         {{2, 5}, {{0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 0}}},
         0.2},
        {"source feeding a loop at 15:1", {{1, 1, 2}, {{0, 15, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 1, 1, 1}}},
         1.0 / 45.0},
        {"cycle without initial tokens deadlocks", {{2, 3}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 0}}}, 0},
        {"one channel in one direction only", {{1, 1}, {{0, 1, 1, 1, 0}}}, unbounded},
        {"single actor without channels", {{3}, {}}, unbounded},
        {"actors of execution time 0 around a timed one", {{3, 0, 0}, {{0, 1, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 1, 1}}},
         1.0 / 3.0},
        {"a multi-rate consumer of time 0 waits through moments without firings",
         {{1, 0}, {{0, 1, 1, 3, 0}, {1, 3, 0, 1, 3}, {0, 1, 0, 1, 1}}},
         1.0 / 3.0},
        {"self-loop with fewer tokens than its rate: the actor never fires",
         {{2, 1}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 1}, {0, 2, 0, 2, 1}}},
         0},
        {"two self-loops: the one with fewer tokens caps the firings",
         {{4, 1}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 5}, {0, 1, 0, 1, 3}, {0, 1, 0, 1, 1}}},
         0.25},
        {"self-loop of rate 2 with 5 tokens runs two firings at once",
         {{4, 1}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 6}, {0, 2, 0, 2, 5}}},
         0.5},
        {"execution times beyond the calendar of end times",
         {{5000, 1, 1030}, {{0, 1, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 1, 1}, {0, 1, 2, 1, 1}}},
         1.0 / 6031.0},
        {"a hundred firings of one actor in flight, ending one at a time",
         {{1, 100}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 200}, {0, 1, 0, 1, 1}}},
         1.0},
        {"several actors end at the same moments",
         {{2, 2, 2, 4}, {{0, 1, 1, 1, 0}, {0, 1, 2, 1, 0}, {1, 1, 3, 1, 0}, {2, 1, 3, 1, 0}, {3, 1, 0, 1, 2}}},
         oracleOnly},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TimedSDFgraph> g = buildGraph(c.table);
        SDFstateSpaceThroughputAnalysis analysis;
        const double thr = analysis.analyze(g.get());
        if (c.expected != oracleOnly)
        {
            EXPECT_DOUBLE_EQ(thr, c.expected);
        }
        const double oracle = testsdf::oracleThroughput(c.table);
        EXPECT_NEAR(thr, oracle, oracle * 1e-12);
    }
}

namespace
{
// A random ring with forward chords, repetition entries 1 to 3 and
// execution times 0 to 4 (actor 0, which every cycle passes, at least 1),
// so that many firings end at the same moment, start at once, or wait
// through moments in which nothing can start. With selfLoops, about half
// the actors get one or two self-loops of rate r (1 to 3) with r - 1 to
// 3 r tokens: fewer than r never fire, more than 2 r run firings at once,
// and the smaller of two caps decides.
GraphTable randomRing(std::mt19937 &random, bool selfLoops)
{
    const unsigned int n = 2 + random() % 7;
    std::vector<unsigned int> q(n);
    GraphTable table;
    for (unsigned int i = 0; i < n; i++)
    {
        q[i] = 1 + random() % 3;
        table.execTimes.push_back(i == 0 ? 1 + static_cast<int>(random() % 4) : static_cast<int>(random() % 5));
    }
    auto connect = [&](unsigned int src, unsigned int dst, unsigned int tokens) {
        const unsigned int l = std::lcm(q[src], q[dst]);
        table.channels.push_back(Channel{src, l / q[src], dst, l / q[dst], tokens});
    };
    for (unsigned int i = 0; i + 1 < n; i++)
        connect(i, i + 1, random() % 3);
    connect(n - 1, 0, std::lcm(q[n - 1], q[0]) / q[0] * q[0] + random() % 4);
    for (unsigned int k = random() % 3; k > 0; k--)
    {
        const unsigned int src = random() % n, dst = random() % n;
        if (src < dst)
            connect(src, dst, random() % 3);
    }
    if (selfLoops)
        for (unsigned int i = 0; i < n; i++)
            for (unsigned int k = random() % 4; k >= 2; k--)
            {
                const unsigned int r = 1 + random() % 3;
                const unsigned int tokens = r - 1 + static_cast<unsigned int>(random() % (2 * r + 2));
                table.channels.push_back(Channel{i, r, i, r, tokens});
            }
    return table;
}
} // namespace

TEST(StateSpaceThroughput, RandomMultiRateRingsMatchTheOracle)
{
    for (const bool selfLoops : {false, true})
    {
        std::mt19937 random(22);
        for (int round = 0; round < 40; round++)
        {
            const GraphTable table = randomRing(random, selfLoops);
            SCOPED_TRACE(round);
            SCOPED_TRACE(selfLoops);
            std::unique_ptr<TimedSDFgraph> g = buildGraph(table);
            SDFstateSpaceThroughputAnalysis analysis;
            const double oracle = testsdf::oracleThroughput(table);
            EXPECT_NEAR(analysis.analyze(g.get()), oracle, oracle * 1e-12);
        }
    }
}

TEST(StateSpaceThroughput, ComponentScalingIsExact)
{
    // The loop runs 1/3 loop iterations per time unit and fires 15 times
    // per graph iteration: 1/45 exactly, not (1/3)/15 in doubles.
    std::unique_ptr<TimedSDFgraph> g =
        buildGraph({{1, 1, 2}, {{0, 15, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 1, 1, 1}}});
    SDFstateSpaceThroughputAnalysis analysis;
    EXPECT_EQ(analysis.analyze(g.get()), 1.0 / 45.0);
    EXPECT_NE(1.0 / 45.0, (1.0 / 3.0) / 15.0);
}

TEST(StateSpaceThroughput, ReferenceCountKeepsFullWidth)
{
    // a fires n times and b n + 1 times per iteration; a runs one firing at
    // a time of length 1 and is never short of tokens, so the throughput
    // is 1/n. Kept modulo 65536 the count would be 0 (never an iteration)
    // or 1 (n times the throughput).
    for (unsigned int n : {65536u, 65537u})
    {
        SCOPED_TRACE(n);
        std::unique_ptr<TimedSDFgraph> g =
            buildGraph({{1, 0}, {{0, n + 1, 1, n, 0}, {1, n, 0, n + 1, 3 * (n + 1)}, {0, 1, 0, 1, 1}}});
        SDFstateSpaceThroughputAnalysis::TransitionSystem ts(g.get());
        EXPECT_EQ(ts.getReferenceActor(), 0u);
        EXPECT_EQ(ts.getReferenceCount(), n);
        EXPECT_DOUBLE_EQ(ts.runUntilRecurrence(), 1.0 / n);
    }
}

TEST(StateSpaceThroughput, ReferenceActorIsFirstWithSmallestEntry)
{
    // Repetition vector [2, 1, 1]: b is the first with the smallest entry.
    std::unique_ptr<TimedSDFgraph> g =
        buildGraph({{1, 1, 1}, {{0, 1, 1, 2, 0}, {1, 1, 2, 1, 0}, {2, 2, 0, 1, 2}}});
    SDFstateSpaceThroughputAnalysis::TransitionSystem ts(g.get());
    EXPECT_EQ(ts.getReferenceActor(), 1u);
    EXPECT_EQ(ts.getReferenceCount(), 1u);
}

TEST(StateSpaceThroughput, PrintsTheRecurrentState)
{
    // The state is stored when the reference firing is due to end: its
    // remaining time is 0 and its token is not back yet. With a self-loop
    // of two tokens on that actor (the third channel), the firing holds one
    // of them.
    struct Case
    {
        const char *what;
        GraphTable table;
        std::string printed;
    } cases[] = {
        {"cycle of two actors",
         {{4, 1}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 1}}},
         "### State ###\nactClk[0] = 0, \nactClk[1] =\nch[0] = 0\nch[1] = 0\nglbClk = 5\n"},
        {"the same with a self-loop",
         {{4, 1}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 1, 2}}},
         "### State ###\nactClk[0] = 0, \nactClk[1] =\nch[0] = 0\nch[1] = 0\nch[2] = 1\nglbClk = 5\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TimedSDFgraph> g = buildGraph(c.table);
        SDFstateSpaceThroughputAnalysis::TransitionSystem ts(g.get());
        EXPECT_DOUBLE_EQ(ts.runUntilRecurrence(), 0.2);
        std::ostringstream out;
        ts.getCurrentState().print(out);
        EXPECT_EQ(out.str(), c.printed);
        EXPECT_EQ(ts.nrStoredStates(), 2u);
    }
}

TEST(StateSpaceThroughput, GraphsThatCannotBeExecutedGiveClearErrors)
{
    struct Case
    {
        const char *what;
        GraphTable table;
        std::string message;
    } cases[] = {
        {"no actors", {{}, {}}, "Graph 'g' has no actors; its throughput cannot be computed."},
        {"inconsistent rates",
         {{1, 1}, {{0, 1, 1, 1, 0}, {1, 2, 0, 1, 1}}},
         "Graph 'g' is inconsistent (its repetition vector is all zeros); it has no periodic execution, so its "
         "throughput cannot be computed."},
        {"inconsistent self-loop",
         {{1}, {{0, 2, 0, 3, 3}}},
         "Graph 'g' is inconsistent (its repetition vector is all zeros); it has no periodic execution, so its "
         "throughput cannot be computed."},
        {"rate 0",
         {{1, 1}, {{0, 0, 1, 1, 0}, {1, 1, 0, 1, 1}}},
         "Channel '_ch1' of graph 'g' has a rate of 0; every rate must be positive."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TimedSDFgraph> g = buildGraph(c.table);
        SDFstateSpaceThroughputAnalysis analysis;
        EXPECT_EQ(messageOf([&] { analysis.analyze(g.get()); }), c.message);
        EXPECT_EQ(messageOf([&] { SDFstateSpaceThroughputAnalysis::TransitionSystem ts(g.get()); }), c.message);
    }
}

TEST(StateSpaceThroughput, TransitionSystemNeedsAStronglyConnectedGraph)
{
    // Run as a whole, the faster source would pile up tokens for ever.
    std::unique_ptr<TimedSDFgraph> g = buildGraph({{1, 2}, {{0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 0}}});
    EXPECT_EQ(messageOf([&] { SDFstateSpaceThroughputAnalysis::TransitionSystem ts(g.get()); }),
              "Graph 'g' is not strongly connected; its state space is executed one strongly connected "
              "component at a time.");
    SDFstateSpaceThroughputAnalysis analysis;
    EXPECT_DOUBLE_EQ(analysis.analyze(g.get()), 0.5);
}

TEST(StateSpaceThroughput, ExecutionTimeNeverGivenIsReported)
{
    // A default processor without execution time gives -1. Read as the
    // largest remaining time it looked like a deadlock (throughput 0);
    // the analysis and its transition system name the first such actor.
    std::unique_ptr<TimedSDFgraph> unset = buildGraph({{3}, {{0, 1, 0, 1, 1}}});
    TimedSDFactor *a = dynamic_cast<TimedSDFactor *>(unset->getActor(0));
    a->addProcessor("dsp");
    a->setDefaultProcessor("dsp");
    struct Case
    {
        const char *what;
        std::unique_ptr<TimedSDFgraph> g;
        std::string message;
    } cases[] = {
        {"second actor of a cycle",
         buildGraph({{2, -1}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 1}}}),
         "Actor 'b' of graph 'g' has no execution time for its processor type 'p'; its throughput cannot be "
         "computed."},
        {"two such actors in two components",
         buildGraph({{-1, -1}, {{0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}}}),
         "Actor 'a' of graph 'g' has no execution time for its processor type 'p'; its throughput cannot be "
         "computed."},
        {"processor entry added without a time", std::move(unset),
         "Actor 'a' of graph 'g' has no execution time for its processor type 'dsp'; its throughput cannot be "
         "computed."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        SDFstateSpaceThroughputAnalysis analysis;
        EXPECT_EQ(messageOf([&] { analysis.analyze(c.g.get()); }), c.message);
        EXPECT_EQ(messageOf([&] { SDFstateSpaceThroughputAnalysis::TransitionSystem ts(c.g.get()); }), c.message);
    }
}

TEST(StateSpaceThroughput, ReadsGraphFromXml)
{
    std::unique_ptr<TimedSDFgraph> g = testsdf::readGraphFile("statespace/ring.xml");
    SDFstateSpaceThroughputAnalysis analysis;
    EXPECT_DOUBLE_EQ(analysis.analyze(g.get()), 1.0 / 3.0);
}
