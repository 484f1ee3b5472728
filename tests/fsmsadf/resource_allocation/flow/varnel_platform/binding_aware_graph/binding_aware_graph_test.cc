// The Varnel binding-aware graph: the slotted response time, its errors and
// the DMA connection model on the two-tile fixture mapping (s1 across the
// connections, s2 inside tile t0), with the tile model of the base.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fsmsadf/resource_allocation/flow/varnel_platform/binding_aware_graph/binding_aware_graph.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

// Application model, architecture and mapping behind each test. The order of calls matters: slot
// lengths are set in the constructor, a test then changes slices, rates or buffers, and only then
// calls build(), because construct() reads them all at that point.
struct Fixture
{
    Fixture() : binding(model.readMappingFile(testutil::dataPath("platform/mapping-full.xml")))
    {
        // Slots on both processors: p0 has length 2 (overhead 1), p1 gets 2.
        model.arch->getTile("t1")->getProcessors().front()->setSlotLength(2);
    }
    // The fixture keeps ownership of the binding and hands the graph a plain pointer, so the
    // fixture should outlive the graph. Errors surface from construct(), which is why the failing
    // tests wrap this whole call in errorOf.
    std::unique_ptr<BindingAwareGraphVarnelPlatform> build()
    {
        auto g = std::make_unique<BindingAwareGraphVarnelPlatform>(binding.get());
        g->construct();
        return g;
    }
    // Writes the slice straight into the map of the tile's processor binding, for one scenario
    // only; this lets a test store values such as 0. Slices not set here keep what the mapping
    // file gave them.
    void setSlice(const char *tile, const char *scenario, int slice)
    {
        plattest::processorBinding(*binding, tile)->getTimeSlices()[model.scenario(scenario)] = slice;
    }

    // Must stay declared before the binding: members are initialised in declaration order, and the
    // binding is read through this model.
    plattest::TwoTileModel model;
    std::unique_ptr<PlatformBinding> binding;
};

Channel *channelOf(const Graph &g, const char *scenario, const char *channel)
{
    return g.getScenario(scenario)->getScenarioGraph()->getChannel(channel);
}

// Looks the time up under the actor's own default processor type, since the actors added for a
// connection each carry a type of their own, such as dmastart.
int timeOf(const Graph &g, const char *scenario, const char *actor)
{
    Actor *a = g.getScenario(scenario)->getScenarioGraph()->getActor(actor);
    return a->getExecutionTime(g.getScenario(scenario), a->getDefaultProcessorType());
}

// Joins the names with commas; a channel without persistent tokens gives an empty string.
std::string tokenNames(const Channel *c)
{
    return CString::join(c->getPersistentTokenNames(), ',');
}

} // namespace

// A full slice does 2 x 2 = 4 units of work and costs one wheel of 10. The rest first waits 10 - 6
// = 4 for the slice, then pays 3 (slot plus overhead) for each slot it starts, even if partly
// used. So 5 gives 10 + 4 + 3 = 17, 3 gives 4 + 2 x 3 = 10, and 9 gives 20 + 7 = 27.
TEST(VarnelBindingAwareGraphResponseTime, WorkedValues)
{
    // wheel 10, slice 6, slot length 2, overhead 1: two slots per slice.
    struct Case
    {
        int et;
        int64_t wcrt;
    } cases[] = {{5, 17}, {4, 10}, {3, 10}, {1, 7}, {0, 0}, {9, 27}};
    for (const Case &c : cases)
    {
        auto wcrt = BindingAwareGraphVarnelPlatform::responseTime(c.et, 1, 2, 6, 10);
        ASSERT_TRUE(wcrt.has_value()) << c.et;
        EXPECT_EQ(*wcrt, c.wcrt) << c.et;
    }
}

TEST(VarnelBindingAwareGraphResponseTime, NoWholeSlotHasNoResponseTime)
{
    // Slot length and overhead 0; slot length 0 with an overhead; a slice
    // below one slot plus its overhead.
    EXPECT_FALSE(BindingAwareGraphVarnelPlatform::responseTime(5, 0, 0, 6, 10).has_value());
    EXPECT_FALSE(BindingAwareGraphVarnelPlatform::responseTime(5, 2, 0, 6, 10).has_value());
    EXPECT_FALSE(BindingAwareGraphVarnelPlatform::responseTime(5, 1, 2, 2, 10).has_value());
    // No work takes no time, even where no slot exists; the fallback of -1 makes a missing value
    // fail the comparison.
    EXPECT_EQ(BindingAwareGraphVarnelPlatform::responseTime(0, 0, 0, 6, 10).value_or(-1), 0);
}

TEST(VarnelBindingAwareGraph, ActorsGetSlottedResponseTimes)
{
    Fixture f;
    f.setSlice("t0", "s1", 6);
    auto g = f.build();
    EXPECT_TRUE(g->hasFiniteResponseTimes());
    // s1: a (et 5) on p0 as in the table; b (et 4) on p1, slice 6 of 20,
    // slots of 2 without overhead: 14 + 4.
    EXPECT_EQ(timeOf(*g, "s1", "a"), 17);
    // Three slots fit in the slice, but 4 units need only two of them, so b finishes within its
    // first slice after the wait.
    EXPECT_EQ(timeOf(*g, "s1", "b"), 18);
    EXPECT_EQ(tokenNames(channelOf(*g, "s1", "a-selfedge")), "PT-a-selfedge");
}

// Unlike responseTime, which gives 0 for no work whatever the slots, building the graph rejects a
// slice of 0 before the work matters.
TEST(VarnelBindingAwareGraph, SliceBelowOneIsAnError)
{
    Fixture f;
    f.setSlice("t0", "s1", 0);
    // Also for an actor without work.
    f.model.actor("s1", "a")->setExecutionTime(f.model.scenario("s1"), "arm", 0);
    std::string error = errorOf([&] { f.build(); });
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // What stands between this colon and the message is left unchecked.
    EXPECT_EQ(error.rfind("fsmsadf/resource_allocation/flow/varnel_platform/binding_aware_graph/binding_aware_graph:", 0),
              0u)
        << error;
    EXPECT_NE(error.find(": tdmaTimeSlice cannot be <= 0"), std::string::npos) << error;
}

// A positive slice too short for one slot is not an error: the graph is still built and records
// which actor is unbounded. On p0 a slot takes 2 + 1 = 3, so a slice of 2 holds none.
TEST(VarnelBindingAwareGraph, SliceWithoutAWholeSlotGivesNoFiniteResponseTime)
{
    Fixture f;
    f.setSlice("t0", "s1", 2);
    auto g = f.build();
    EXPECT_FALSE(g->hasFiniteResponseTimes());
    // The text has no outer quotes, only the inner ones, so it fits a message that puts quotes
    // around it.
    EXPECT_EQ(g->getUnboundedActor(), "a' in scenario 's1");
    Processor *p0 = f.model.arch->getTile("t0")->getProcessors().front().get();
    EXPECT_FALSE(BindingAwareGraphVarnelPlatform::hasFiniteResponseTime(p0, 2, 5));
    // A slice of 0 is refused here even without work, in line with the error above; a slice of 3
    // is the smallest that holds a slot.
    EXPECT_FALSE(BindingAwareGraphVarnelPlatform::hasFiniteResponseTime(p0, 0, 0));
    EXPECT_TRUE(BindingAwareGraphVarnelPlatform::hasFiniteResponseTime(p0, 3, 5));
}

TEST(VarnelBindingAwareGraph, ChannelOnAConnectionGetsTheDmaChains)
{
    Fixture f;
    // a produces 2 tokens per firing on ab: 5 DMA steps per firing.
    Scenario *app1 = f.model.scenario("s1");
    // Both ends change together, so that a and b still fire once each per iteration and the graph
    // stays consistent.
    f.model.actor("s1", "a")->getPort("o")->setRate(app1, 2);
    f.model.actor("s1", "b")->getPort("i")->setRate(app1, 2);
    // No bandwidth or delay is needed.
    ChannelBindingConstraints *ab =
        f.binding->getConstraints()->getConstraints(app1)->getConstraints(f.model.channel("s1", "ab"));
    BufferSizeVector sizes;
    sizes[BufferLocation::Src] = 3;
    sizes[BufferLocation::Dst] = 4;
    // Replacing the whole object, rather than setting the buffers on the old one, also drops any
    // bandwidth and delay read from the mapping.
    ChannelBindingConstraints fresh(ab->getChannel());
    fresh.setBufferSize(sizes);
    *ab = fresh;
    auto g = f.build();
    // Rates in the built graph are asked for with that graph's own scenario; app1 belongs to the
    // application model.
    Scenario *s1 = g->getScenario("s1");

    // The forward chain runs from a through ab_fakesrc, the DMA actors, rate and latency to b; the
    // be_ chain runs from b back to a. Rates of 5 to 1 and 1 to 5 split one firing into five DMA
    // steps and gather them again. The single token from dmaend to dmastart lets one step run at a
    // time, so a step takes 2000 + 2000 + 6000 = 10000. Of the initial tokens, 3 on srcsrcfake is
    // the source buffer, and 9 on be_latencysrc is 5 plus the destination buffer of 4.
    struct Edge
    {
        const char *suffix, *src, *dst;
        unsigned int srcRate, dstRate, tokens;
    } edges[] = {
        {"-srcfakesrc", "a", "ab_fakesrc", 2, 2, 0},
        {"-srcsrcfake", "ab_fakesrc", "a", 1, 1, 3},
        {"-srcdmastart", "ab_fakesrc", "ab_dmastart", 5, 1, 0},
        {"-dmastartdmasend", "ab_dmastart", "ab_dmasend", 1, 1, 0},
        {"-dmasenddmaend", "ab_dmasend", "ab_dmaend", 1, 1, 0},
        {"-dmaenddmastart", "ab_dmaend", "ab_dmastart", 1, 1, 1},
        {"-dmaendfakedmaend", "ab_dmaend", "ab_fakedmaend", 1, 5, 0},
        {"-dmaendfakesrcfake", "ab_fakedmaend", "ab_fakesrc", 1, 1, 1},
        {"-dmasendrate", "ab_dmasend", "ab_rate", 1, 1, 0},
        {"-ratedmasend", "ab_rate", "ab_dmasend", 1, 1, 3},
        {"-raterate", "ab_rate", "ab_rate", 1, 1, 1},
        {"-ratelatency", "ab_rate", "ab_latency", 1, 1, 0},
        {"-latencydst", "ab_latency", "ab_fakedst", 1, 5, 0},
        {"-fakedstdst", "ab_fakedst", "b", 2, 2, 0},
        {"-be_dstdmastart", "b", "ab_be_dmastart", 1, 1, 0},
        {"-be_dmastartsend", "ab_be_dmastart", "ab_be_dmasend", 1, 1, 0},
        {"-be_dmasendend", "ab_be_dmasend", "ab_be_dmaend", 1, 1, 0},
        {"-be_dmaenddst", "ab_be_dmaend", "b", 1, 1, 1},
        {"-be_dmaendstart", "ab_be_dmaend", "ab_be_dmastart", 1, 1, 1},
        {"-be_dmasendrate", "ab_be_dmasend", "ab_be_rate", 1, 1, 0},
        {"-be_ratedmasend", "ab_be_rate", "ab_be_dmasend", 1, 1, 3},
        {"-be_ratelatency", "ab_be_rate", "ab_be_latency", 1, 1, 0},
        {"-be_raterate", "ab_be_rate", "ab_be_rate", 1, 1, 1},
        {"-be_latencysrc", "ab_be_latency", "a", 1, 1, 9},
    };
    for (const Edge &e : edges)
    {
        Channel *c = channelOf(*g, "s1", (std::string("ab") + e.suffix).c_str());
        EXPECT_EQ(c->getSrcActor()->getName(), e.src) << e.suffix;
        EXPECT_EQ(c->getDstActor()->getName(), e.dst) << e.suffix;
        EXPECT_EQ(c->getSrcPort()->getRate(s1), e.srcRate) << e.suffix;
        EXPECT_EQ(c->getDstPort()->getRate(s1), e.dstRate) << e.suffix;
        EXPECT_EQ(c->getInitialTokens(), e.tokens) << e.suffix;
    }
    EXPECT_EQ(tokenNames(channelOf(*g, "s1", "ab-raterate")), "PT-ab-raterate");
    // The return chain numbers its tokens even when there is just one, while the forward chain
    // leaves a single token without an index.
    EXPECT_EQ(tokenNames(channelOf(*g, "s1", "ab-be_raterate")), "PT-0-ab-be_raterate");
    EXPECT_EQ(tokenNames(channelOf(*g, "s1", "ab-srcfakesrc")), "");
    std::string names = tokenNames(channelOf(*g, "s1", "ab-be_latencysrc"));
    EXPECT_EQ(names.rfind("PT-0-ab-be_latencysrc,", 0), 0u);
    // The nine tokens count from 0 to 8; the leading comma makes sure a whole name is matched.
    EXPECT_NE(names.find(",PT-8-ab-be_latencysrc"), std::string::npos);

    struct Time
    {
        // The type is not always the suffix without its underscore: ab_be_dmaend shares the type
        // dmaend with the forward chain.
        const char *suffix, *type;
        int time;
    } times[] = {
        {"_fakesrc", "fakesrc", 0},         {"_dmastart", "dmastart", 2000},   {"_dmasend", "dmasend", 2000},
        {"_dmaend", "dmaend", 6000},        {"_fakedmaend", "fakedmaend", 0},  {"_rate", "rate", 1},
        {"_latency", "latency", 3},         {"_fakedst", "fakedst", 0},        {"_be_dmastart", "be_dmastart", 2000},
        {"_be_dmasend", "be_dmasend", 2000}, {"_be_dmaend", "dmaend", 6000},   {"_be_latency", "be_latency", 3},
        {"_be_rate", "be_rate", 1},
    };
    for (const Time &t : times)
    {
        std::string name = std::string("ab") + t.suffix;
        EXPECT_EQ(timeOf(*g, "s1", name.c_str()), t.time) << name;
        EXPECT_EQ(g->getScenario("s1")->getScenarioGraph()->getActor(name)->getDefaultProcessorType(), t.type);
    }
    // The application's channel keeps its place; s2 uses the tile model.
    EXPECT_EQ(channelOf(*g, "s1", "ab")->getSrcPort()->getRate(s1), 2u);
    EXPECT_EQ(channelOf(*g, "s2", "ab-buffer")->getInitialTokens(), 5u);
}

// The destination buffer of 1 could hold the token, so the error comes from the source side,
// although its text speaks of the input buffer.
TEST(VarnelBindingAwareGraph, SourceBufferBelowTheInitialTokensIsAnError)
{
    Fixture f;
    // ba has 1 token; its source buffer in s1 becomes 0.
    Scenario *app1 = f.model.scenario("s1");
    ChannelBindingConstraints *ba =
        f.binding->getConstraints()->getConstraints(app1)->getConstraints(f.model.channel("s1", "ba"));
    BufferSizeVector sizes;
    sizes[BufferLocation::Src] = 0;
    sizes[BufferLocation::Dst] = 1;
    ba->setBufferSize(sizes);
    std::string error = errorOf([&] { f.build(); });
    EXPECT_NE(error.find("binding_aware_graph:"), std::string::npos) << error;
    EXPECT_NE(error.find(": There is not enough space in the input buffer to fit the initial tokens"), std::string::npos)
        << error;
}
