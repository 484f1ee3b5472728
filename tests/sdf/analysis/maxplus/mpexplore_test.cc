// Max-plus exploration of timed SDF graphs: the iteration matrix, the
// explorations on concrete states (checked against the homogeneous-graph
// oracle) and the matrix as a homogeneous graph.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>

#include "base/exception/exception.h"
#include "sdf/analysis/maxplus/mpexplore.h"
#include "tests/sdf/analysis/sdf_oracle.h"
#include "tests/test_util.h"

using namespace SDF::MaxPlusAnalysis;
using MaxPlus::MPTime;
using testsdf::GraphTable;
using testutil::errorOf;

namespace
{
const double NI = -1e30; // minus infinity in the expected matrices

std::unique_ptr<MaxPlus::Matrix> matrixOf(const GraphTable &t)
{
    auto g = testsdf::buildGraph(t);
    GraphDecoration::Graph dg(g.get());
    Exploration e(&dg, g.get());
    return std::unique_ptr<MaxPlus::Matrix>(e.computeIterationMatrix());
}

void expectMatrix(const MaxPlus::Matrix &m, unsigned int n, std::initializer_list<double> entries)
{
    ASSERT_EQ(m.getSize(), n);
    unsigned int i = 0;
    for (double e : entries)
    {
        EXPECT_EQ(double(m.get(i / n, i % n)), e) << "entry (" << i / n << ", " << i % n << ")";
        i++;
    }
}

bool isDeadlockMessage(const std::string &m)
{
    return std::regex_match(m, std::regex("sdf/analysis/maxplus/mpexplore:[0-9]+: Graph is deadlocked"));
}

// Actor a with a self-loop holding one token, execution time 3.
const GraphTable selfLoop{{3}, {{0, 1, 0, 1, 1}}};
// a -> b without tokens, b -> a with one; execution times 2 and 5.
const GraphTable twoActorCycle{{2, 5}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 1}}};
// a (rate 2) -> b (rate 1), self-loops on a and b with one token each.
const GraphTable multiRate{{1, 1}, {{0, 2, 1, 1, 0}, {0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}}};
} // namespace

TEST(IterationMatrixTest, SmallGraphs)
{
    expectMatrix(*matrixOf(selfLoop), 1, {3});
    expectMatrix(*matrixOf(twoActorCycle), 1, {7});
    // Row 0 is the token on a's self-loop, row 1 the one on b's.
    expectMatrix(*matrixOf(multiRate), 2, {1, NI, 3, 2});
}

TEST(IterationMatrixTest, TokensNumberedByChannelThenAge)
{
    // a's self-loop holds two tokens, b's one. a fires once: it takes
    // token 0 and puts its result behind token 1.
    const GraphTable t{{1, 10}, {{0, 1, 0, 1, 2}, {1, 1, 1, 1, 1}}};
    expectMatrix(*matrixOf(t), 3, {NI, 0, NI, 1, NI, NI, NI, NI, 10});
}

TEST(IterationMatrixTest, DegenerateGraphs)
{
    // Inconsistent rates: nothing fires, every token stays where it was.
    const GraphTable inconsistent{{1, 1}, {{0, 2, 1, 1, 1}, {1, 1, 0, 1, 1}}};
    expectMatrix(*matrixOf(inconsistent), 2, {0, NI, NI, 0});
    // No actors, no channels.
    expectMatrix(*matrixOf(GraphTable{}), 0, {});
    // A source actor starts with the iteration: its token depends on the
    // start of the iteration (every initial token) plus its time.
    const GraphTable source{{4, 1}, {{0, 1, 1, 1, 0}, {1, 1, 1, 1, 1}}};
    expectMatrix(*matrixOf(source), 1, {5});
}

TEST(IterationMatrixTest, Deadlock)
{
    const GraphTable noToken{{2, 5}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 0}}};
    const std::string m = errorOf([&] { matrixOf(noToken); });
    EXPECT_TRUE(isDeadlockMessage(m)) << m;

    auto g = testsdf::buildGraph(noToken);
    GraphDecoration::Graph dg(g.get());
    Exploration e(&dg);
    EXPECT_TRUE(isDeadlockMessage(errorOf([&] { e.exploreThroughput(); })));
}

TEST(ExplorationTest, ScheduleRepeatsAnActorWhileItCanFire)
{
    // a's self-loop, a -> b (rates 1 and 2), b's self-loop: a, a, b.
    const GraphTable t{{1, 1}, {{0, 1, 0, 1, 1}, {0, 1, 1, 2, 0}, {1, 1, 1, 1, 1}}};
    auto g = testsdf::buildGraph(t);
    GraphDecoration::Graph dg(g.get());
    EXPECT_EQ(dg.channels[1]->capacity, 2u);
    Exploration e(&dg);
    MaxPlus::Vector *v = nullptr;
    MPTime time;
    e.iterateToPeriodicState(v, time);
    delete v;
    EXPECT_EQ(e.getSchedule(), (std::vector<unsigned int>{0, 0, 1}));
    // a fires twice in sequence through its self-loop, then b.
    expectMatrix(*matrixOf(t), 2, {2, NI, 3, 1});

    // a is tried again after its firing, then the search moves on to b.
    auto cycle = testsdf::buildGraph(twoActorCycle);
    GraphDecoration::Graph dc(cycle.get());
    Exploration ec(&dc);
    ec.exploreThroughput();
    EXPECT_EQ(ec.getSchedule(), (std::vector<unsigned int>{0, 1}));
}

TEST(ExplorationTest, SelfLoopExplorations)
{
    auto g = testsdf::buildGraph(selfLoop);
    EXPECT_DOUBLE_EQ(exploreThroughput(g.get()), 1.0 / 3);
    EXPECT_DOUBLE_EQ(exploreThroughputBackward(g.get()), 1.0 / 3);

    MaxPlus::Vector *v = nullptr;
    MPTime time;
    iterateToPeriodicState(g.get(), v, time);
    std::unique_ptr<MaxPlus::Vector> owned(v);
    ASSERT_EQ(v->getSize(), 1u);
    EXPECT_EQ(double(v->get(0)), 0.0);
    EXPECT_EQ(double(time), 3.0);

    MaxPlus::Vector zero(1, MPTime(0));
    EXPECT_EQ(double(computeLatencyBound(g.get(), zero, zero, MPTime(3))), 0.0);
    // A reference that runs two time units ahead bounds the latency by -2.
    MaxPlus::Vector ahead(1, MPTime(2));
    EXPECT_EQ(double(computeLatencyBound(g.get(), zero, ahead, MPTime(3))), -2.0);
}

TEST(ExplorationTest, ThroughputAgreesWithTheOracle)
{
    const GraphTable cases[] = {
        selfLoop,
        twoActorCycle,
        // A ring of three with two tokens: both tokens travel the ring.
        {{2, 3, 1}, {{0, 1, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 1, 2}}},
        // Multi-rate cycle with a slower back edge.
        {{2, 3}, {{0, 3, 1, 2, 0}, {1, 2, 0, 3, 4}, {1, 1, 1, 1, 1}}},
        // Two cycles sharing an actor; the heavier one decides.
        {{1, 4, 6}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 2, 1, 0}, {2, 1, 0, 1, 2}}},
        // Bounded buffers turn a chain into a strongly connected graph.
        testsdf::withBuffers({{3, 1, 2}, {{0, 2, 1, 3, 0}, {1, 1, 2, 2, 0}}}, {4, 3}),
    };
    int index = 0;
    for (const GraphTable &t : cases)
    {
        SCOPED_TRACE("case " + std::to_string(index++));
        auto g = testsdf::buildGraph(t);
        const double expected = testsdf::oracleThroughput(t);
        EXPECT_EQ(errorOf([&] {
                      EXPECT_NEAR(exploreThroughput(g.get()), expected, 1e-12 * expected);
                      EXPECT_NEAR(exploreThroughputBackward(g.get()), expected, 1e-12 * expected);

                      MaxPlus::Vector *v = nullptr;
                      MPTime time;
                      iterateToPeriodicState(g.get(), v, time);
                      std::unique_ptr<MaxPlus::Vector> owned(v);
                      EXPECT_NEAR(double(time), 1.0 / expected, 1e-6);
                      EXPECT_NEAR(double(v->largestEntry()), 0.0, 1e-9);
                  }),
                  "");
    }
}

TEST(ExplorationTest, PeriodicStateOfAnOscillatingGraph)
{
    // A ring of four with three tokens: the normalised state cycles, and the
    // averaged states only approach their limit; compared exactly they
    // still differ after 100000 iterations.
    const GraphTable t{{1, 5, 2, 0}, {{0, 1, 1, 1, 1}, {1, 1, 2, 1, 1}, {2, 1, 3, 1, 1}, {3, 1, 0, 1, 0}}};
    auto g = testsdf::buildGraph(t);
    MaxPlus::Vector *v = nullptr;
    MPTime time;
    iterateToPeriodicState(g.get(), v, time);
    std::unique_ptr<MaxPlus::Vector> owned(v);
    EXPECT_NEAR(double(time), 1.0 / testsdf::oracleThroughput(t), 1e-6);
    EXPECT_NEAR(double(time), 8.0 / 3, 1e-6);
}

TEST(ExplorationTest, RefusesGraphsThatAreNotStronglyConnected)
{
    const GraphTable chain{{1, 2}, {{0, 1, 1, 1, 0}}};
    const GraphTable twoLoops{{1, 2}, {{0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}}};
    for (const GraphTable &t : {chain, twoLoops, GraphTable{}})
    {
        auto g = testsdf::buildGraph(t);
        for (const std::string &m : {errorOf([&] { exploreThroughput(g.get()); }),
                                     errorOf([&] { exploreThroughputBackward(g.get()); }),
                                     errorOf([&] {
                                         MaxPlus::Vector v(t.channels.empty() ? 0 : 2, MPTime(0));
                                         computeLatencyBound(g.get(), v, v, MPTime(1));
                                     })})
            EXPECT_NE(m.find("Graph is not strongly connected"), std::string::npos) << m;
    }
}

TEST(ExplorationTest, InitialStates)
{
    const GraphTable t{{1, 10}, {{0, 1, 0, 1, 2}, {1, 1, 1, 1, 1}}};
    auto g = testsdf::buildGraph(t);
    GraphDecoration::Graph dg(g.get());
    EXPECT_EQ(dg.nrInitialTokens, 3u);
    std::unique_ptr<State> numbered(numberedState(dg));
    std::unique_ptr<MaxPlus::Vector> v(numbered->toVector());
    EXPECT_EQ(double(v->get(2)), 2.0);
    EXPECT_EQ(double(numbered->getOffset()), 1e30);

    MaxPlus::Vector times(3, MPTime(0));
    times.put(1, MPTime(7));
    std::unique_ptr<State> s(stateFromVector(dg, times));
    EXPECT_EQ(double(s->channel(0).get(1).time), 7.0);
    EXPECT_EQ(double(s->getOffset()), 0.0);
    Exploration e(&dg);
    EXPECT_EQ(double(e.firstTokenTime(*s)), 0.0);
    EXPECT_EQ(double(e.normalize(*s)), 7.0);
}

TEST(ExplorationTest, QuantisedFiring)
{
    GraphDecoration::Channel in, out;
    in.index = 0;
    out.index = 1;
    GraphDecoration::Port pin{1, &in}, pout{1, &out};
    GraphDecoration::Actor a;
    a.executionTime = MPTime(3);
    a.inputPorts.push_back(&pin);
    a.outputPorts.push_back(&pout);
    State s(2);
    s.channel(0) = TokenFifo(1);
    s.channel(1) = TokenFifo(1);
    s.channel(0).push(Token(MPTime(5)));
    fireQuantised(s, a, MPTime(4)); // completes at 8: a multiple of 4
    EXPECT_EQ(double(s.channel(1).get(0).time), 8.0);
    s.channel(0).push(Token(MPTime(6)));
    s.channel(1).pop();
    fireQuantised(s, a, MPTime(4)); // 9 becomes 8
    EXPECT_EQ(double(s.channel(1).get(0).time), 8.0);

    GraphDecoration::Actor source;
    source.executionTime = MPTime(5);
    source.outputPorts.push_back(&pout);
    s.channel(1).pop();
    fireQuantised(s, source, MPTime(4)); // starts at 0: 5 becomes 4
    EXPECT_EQ(double(s.channel(1).get(0).time), 4.0);
}

TEST(ReplaceAllTest, ReplacesUntilNoneIsLeft)
{
    CString text = "a--b---c";
    EXPECT_EQ(replaceAll(text, "--", "-"), "a-b-c");
    CString same = "abc";
    EXPECT_EQ(replaceAll(same, "", "x"), "abc");
    EXPECT_NE(errorOf([&] { replaceAll(same, "b", "bb"); }), "");
}
