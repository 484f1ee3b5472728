// The binding-aware graph of the base (Virtual) platform: the TDMA response
// time, the copy and its actor map, the actor model and the two channel
// models on the two-tile fixture mapping (s1 across the connections, s2
// inside tile t0), and their errors.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "fsmsadf/resource_allocation/flow/virtual_platform/binding_aware_graph/binding_aware_graph.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

struct Fixture
{
    Fixture() : binding(model.readMappingFile(testutil::dataPath("platform/mapping-full.xml"))) {}

    // The modelled copy of the binding.
    std::unique_ptr<BindingAwareGraphVirtualPlatform> build()
    {
        auto g = std::make_unique<BindingAwareGraphVirtualPlatform>(binding.get());
        g->construct();
        return g;
    }
    ChannelBindingConstraints *constraints(const char *scenario, const char *channel)
    {
        return binding->getConstraints()
            ->getConstraints(model.scenario(scenario))
            ->getConstraints(model.channel(scenario, channel));
    }

    plattest::TwoTileModel model;
    std::unique_ptr<PlatformBinding> binding;
};

ScenarioGraph *graphOf(const Graph &g, const char *scenario)
{
    return g.getScenario(scenario)->getScenarioGraph();
}

int timeOf(const Graph &g, const char *scenario, const char *actor)
{
    Actor *a = graphOf(g, scenario)->getActor(actor);
    return a->getExecutionTime(g.getScenario(scenario), a->getDefaultProcessorType());
}

Channel *channelOf(const Graph &g, const char *scenario, const char *channel)
{
    return graphOf(g, scenario)->getChannel(channel);
}

std::string tokenNames(const Channel *c)
{
    return CString::join(c->getPersistentTokenNames(), ',');
}

} // namespace

TEST(BindingAwareGraphResponseTime, WorkedValues)
{
    struct Case
    {
        int et, cso, slice, wheel;
        int64_t wcrt;
    } cases[] = {
        {5, 1, 4, 10, 19}, {3, 1, 4, 10, 10}, {2, 1, 4, 10, 9}, {0, 1, 4, 10, 0},
        {4, 0, 10, 10, 4}, {10, 0, 10, 10, 10}, {7, 0, 3, 10, 28},
        // No work needs no slice.
        {0, 1, 0, 10, 0}, {-3, 5, 0, 10, 0},
    };
    for (const Case &c : cases)
    {
        auto wcrt = BindingAwareGraphBase::responseTime(c.et, c.cso, c.slice, c.wheel);
        ASSERT_TRUE(wcrt.has_value()) << c.et << " " << c.slice;
        EXPECT_EQ(*wcrt, c.wcrt) << c.et << " " << c.slice;
    }
}

TEST(BindingAwareGraphResponseTime, NoTimeLeftInTheSliceHasNoResponseTime)
{
    // A missing slice, one no larger than the overhead, a negative one.
    EXPECT_FALSE(BindingAwareGraphBase::responseTime(1, 0, 0, 10).has_value());
    EXPECT_FALSE(BindingAwareGraphBase::responseTime(5, 2, 2, 10).has_value());
    EXPECT_FALSE(BindingAwareGraphBase::responseTime(5, 0, -4, 10).has_value());
    // Large values neither loop nor overflow: every unit of work a wheel.
    auto wcrt = BindingAwareGraphBase::responseTime(INT_MAX, 1, 2, INT_MAX);
    ASSERT_TRUE(wcrt.has_value());
    EXPECT_EQ(*wcrt, int64_t(INT_MAX) * INT_MAX);
}

TEST(BindingAwareGraph, CopyMapsActorsToTheApplicationOnly)
{
    Fixture f;
    BindingAwareGraphVirtualPlatform g(f.binding.get());
    Actor *a = g.getScenarioGraph("g")->getActor("a");
    EXPECT_EQ(g.getOriginalActor(a), f.model.actor("s1", "a"));
    EXPECT_EQ(g.getPlatformBinding(), f.binding.get());
    BindingAwareGraphVirtualPlatform other(f.binding.get());
    EXPECT_EQ(other.getOriginalActor(other.getScenarioGraph("g")->createActor()), nullptr);

    // Construction isolates the scenarios; the isolated copies' actors and
    // the model actors have no original.
    g.construct();
    EXPECT_EQ(g.getOriginalActor(graphOf(g, "s1")->getActor("a")), nullptr);
    EXPECT_EQ(g.getOriginalActor(graphOf(g, "s1")->getActor("ab_rate")), nullptr);
    EXPECT_EQ(g.getScenario(graphOf(g, "s2")), g.getScenario("s2"));
    ScenarioGraph loose(GraphComponent(&g, 99, "loose"));
    EXPECT_EQ(errorOf([&] { g.getScenario(&loose); }),
              "Scenario graph is not used in any scenario.");
    // The application is unchanged.
    EXPECT_EQ(f.model.app->getScenarioGraph("g")->getChannels().size(), 2u);
    EXPECT_EQ(f.model.actor("s1", "a")->getDefaultProcessorType(), "arm");
}

TEST(BindingAwareGraph, ActorsGetResponseTimesAndSelfEdges)
{
    Fixture f;
    auto g = f.build();
    EXPECT_TRUE(g->hasFiniteResponseTimes());
    // s1: a on p0 (wheel 10, overhead 1, slice 4), et 5; b on p1 (wheel 20,
    // no overhead, slice 6), et 4. s2: both on p0 with slice 8, b et 6.
    EXPECT_EQ(timeOf(*g, "s1", "a"), 19);
    EXPECT_EQ(timeOf(*g, "s1", "b"), 18);
    EXPECT_EQ(timeOf(*g, "s2", "a"), 8);
    EXPECT_EQ(timeOf(*g, "s2", "b"), 9);
    for (const char *s : {"s1", "s2"})
        for (const char *name : {"a", "b"})
        {
            Actor *a = graphOf(*g, s)->getActor(name);
            EXPECT_EQ(a->getDefaultProcessorType(), "wcrt");
            EXPECT_NO_THROW(a->getProcessorType("arm"));
            Channel *e = graphOf(*g, s)->getChannel(CString(name) + "-selfedge");
            EXPECT_EQ(e->getSrcActor(), a);
            EXPECT_EQ(e->getDstActor(), a);
            EXPECT_EQ(e->getInitialTokens(), 1u);
            EXPECT_EQ(tokenNames(e), "PT-" + std::string(name) + "-selfedge");
        }
}

TEST(BindingAwareGraph, ChannelsOnConnectionsGetTheTransferChain)
{
    Fixture f;
    auto g = f.build();
    // ab: 0 tokens, src 3, dst 2, bandwidth 10 (token size 4), delay 2,
    // over c01 (latency 3) to p1 (wheel 20, slice 6).
    EXPECT_EQ(timeOf(*g, "s1", "ab_latency"), 3);
    EXPECT_EQ(timeOf(*g, "s1", "ab_rate"), 1);
    EXPECT_EQ(timeOf(*g, "s1", "ab_tdma"), 14);
    EXPECT_EQ(timeOf(*g, "s1", "ab_delay"), 2);
    EXPECT_EQ(graphOf(*g, "s1")->getActor("ab_rate")->getDefaultProcessorType(), "rate");

    struct Edge
    {
        const char *name, *src, *dst;
        unsigned int srcRate, dstRate, tokens;
    } edges[] = {
        {"ab-src-buffer", "ab_rate", "a", 1, 1, 3},   {"ab-dst-buffer", "b", "ab_rate", 1, 1, 2},
        {"ab-connection-rate", "a", "ab_rate", 1, 1, 0}, {"ab-self-edge", "ab_rate", "ab_rate", 1, 1, 1},
        {"ab-latency-1", "ab_rate", "ab_latency", 1, 1, 0}, {"ab-tdma-1", "ab_latency", "ab_tdma", 1, 1, 0},
        {"ab-tdma-2", "ab_tdma", "b", 1, 1, 0},        {"ab-latency-2", "a", "ab_delay", 1, 1, 0},
        {"ab-latency-3", "ab_delay", "b", 1, 1, 0},
    };
    Scenario *s1 = g->getScenario("s1");
    for (const Edge &e : edges)
    {
        Channel *c = channelOf(*g, "s1", e.name);
        EXPECT_EQ(c->getSrcActor()->getName(), e.src) << e.name;
        EXPECT_EQ(c->getDstActor()->getName(), e.dst) << e.name;
        EXPECT_EQ(c->getSrcPort()->getRate(s1), e.srcRate) << e.name;
        EXPECT_EQ(c->getDstPort()->getRate(s1), e.dstRate) << e.name;
        EXPECT_EQ(c->getInitialTokens(), e.tokens) << e.name;
    }
    EXPECT_EQ(tokenNames(channelOf(*g, "s1", "ab-src-buffer")),
              "PT-0-ab-src-buffer,PT-1-ab-src-buffer,PT-2-ab-src-buffer");
    EXPECT_EQ(tokenNames(channelOf(*g, "s1", "ab-self-edge")), "PT-ab-self-edge");
    EXPECT_EQ(tokenNames(channelOf(*g, "s1", "ab-connection-rate")), "");

    // ba: 1 token, src 1, so the source buffer has no free space; the
    // tokens lie on the channel and on the rate and delay paths. Its
    // destination p0 waits wheel 10 - slice 4.
    EXPECT_EQ(channelOf(*g, "s1", "ba-src-buffer")->getInitialTokens(), 0u);
    EXPECT_EQ(tokenNames(channelOf(*g, "s1", "ba-connection-rate")), "PT-0-ba-connection-rate");
    EXPECT_EQ(tokenNames(channelOf(*g, "s1", "ba-latency-2")), "PT-0-ba-latency-2");
    EXPECT_EQ(channelOf(*g, "s1", "ba")->getInitialTokens(), 1u);
    EXPECT_EQ(timeOf(*g, "s1", "ba_tdma"), 6);
    EXPECT_EQ(timeOf(*g, "s1", "ba_rate"), 1);
    // Nothing of the connection model in s2, whose channels stay in t0.
    EXPECT_FALSE(graphOf(*g, "s2")->hasActor("ab_rate"));
}

TEST(BindingAwareGraph, ChannelsInATileGetABufferBackEdge)
{
    Fixture f;
    auto g = f.build();
    // s2: ab has buffer 5 and no tokens, ba buffer 2 and one token.
    Channel *ab = channelOf(*g, "s2", "ab-buffer");
    EXPECT_EQ(ab->getSrcActor()->getName(), "b");
    EXPECT_EQ(ab->getDstActor()->getName(), "a");
    EXPECT_EQ(ab->getInitialTokens(), 5u);
    EXPECT_EQ(tokenNames(channelOf(*g, "s2", "ba-buffer")), "PT-0-ba-buffer");
    // The application's channels, two self-edges, two back edges.
    EXPECT_EQ(graphOf(*g, "s2")->getChannels().size(), 6u);
    EXPECT_EQ(graphOf(*g, "s2")->getActors().size(), 2u);
}

TEST(BindingAwareGraph, RatesOfTheModelFollowTheChannel)
{
    Fixture f;
    // a produces 2 tokens per firing on ab in s1 and b consumes 3; ba
    // keeps the rates consistent (b 3, a 2).
    f.model.actor("s1", "a")->getPort("o")->setRate(f.model.scenario("s1"), 2);
    f.model.actor("s1", "b")->getPort("i")->setRate(f.model.scenario("s1"), 3);
    f.model.actor("s1", "b")->getPort("o")->setRate(f.model.scenario("s1"), 3);
    f.model.actor("s1", "a")->getPort("i")->setRate(f.model.scenario("s1"), 2);
    auto g = f.build();
    Scenario *s1 = g->getScenario("s1");
    EXPECT_EQ(channelOf(*g, "s1", "ab-src-buffer")->getDstPort()->getRate(s1), 2u);
    EXPECT_EQ(channelOf(*g, "s1", "ab-dst-buffer")->getSrcPort()->getRate(s1), 3u);
    EXPECT_EQ(channelOf(*g, "s1", "ab-tdma-2")->getDstPort()->getRate(s1), 3u);
    EXPECT_EQ(channelOf(*g, "s1", "ab-latency-2")->getSrcPort()->getRate(s1), 2u);
}

TEST(BindingAwareGraph, TransferTimeOfTheBandwidth)
{
    struct Case
    {
        unsigned int tokenSize;
        double bandwidth;
        int time;
    } cases[] = {
        {10, 4, 3}, {8, 4, 2},
        // Without a throughput constraint nothing was reserved: no time.
        {4, 0, 0}, {4, -1, 0},
        // A quotient beyond the int range is clamped.
        {4, 1e-300, INT_MAX},
    };
    for (const Case &c : cases)
    {
        Fixture f;
        f.model.channel("s1", "ab")->setTokenSize(f.model.scenario("s1"), c.tokenSize);
        f.constraints("s1", "ab")->setBandwidth(c.bandwidth);
        EXPECT_EQ(timeOf(*f.build(), "s1", "ab_rate"), c.time) << c.bandwidth;
    }
}

TEST(BindingAwareGraph, MissingSliceGivesNoFiniteResponseTime)
{
    Fixture f;
    // The destination processor p1 without a slice in s1: the TDMA wait is
    // the whole wheel, and b never runs.
    plattest::processorBinding(*f.binding, "t1")->getTimeSlices().erase(f.model.scenario("s1"));
    auto g = f.build();
    EXPECT_EQ(timeOf(*g, "s1", "ab_tdma"), 20);
    EXPECT_FALSE(g->hasFiniteResponseTimes());
    EXPECT_EQ(g->getUnboundedActor(), "b' in scenario 's1");
    EXPECT_EQ(timeOf(*g, "s1", "b"), INT_MAX);
}

TEST(BindingAwareGraph, Errors)
{
    {
        Fixture f;
        auto empty = f.model.newBinding();
        BindingAwareGraphVirtualPlatform g(empty.get());
        EXPECT_EQ(errorOf([&] { g.construct(); }), "All actors must be bound to a tile.");
        // Stopped before any channel of the first scenario graph.
        EXPECT_FALSE(graphOf(g, "s1")->hasChannel("ab-src-buffer"));
    }
    {
        Fixture f;
        // More tokens on ba than its source buffer of s1 holds.
        f.model.channel("s2", "ba")->setInitialTokens(3);
        EXPECT_EQ(errorOf([&] { f.build(); }), "Insufficient buffer space for initial tokens.");
    }
    {
        Fixture f;
        BufferSizeVector sizes;
        sizes[BufferLocation::Mem] = 0;
        f.constraints("s2", "ba")->setBufferSize(sizes);
        EXPECT_EQ(errorOf([&] { f.build(); }), "Insufficient buffer space to store initial tokens.");
    }
    {
        Fixture f;
        BufferSizeVector sizes;
        sizes[BufferLocation::Mem] = 1;
        f.constraints("s2", "ba")->setBufferSize(sizes);
        auto g = f.build();
        EXPECT_EQ(channelOf(*g, "s2", "ba-buffer")->getInitialTokens(), 0u);
    }
}
