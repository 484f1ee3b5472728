// The throughput of a binding with its static-order schedules through its
// binding-aware graph and the max-plus analysis, against values computed
// by hand: the two-actor loop (a: 12 units, b: 6 units, one token on "ba")
// in one tile and across connections; schedules that deadlock with their
// buffers; an order that serialises what the graph alone would overlap;
// and scenarios whose graphs lack an actor.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fsmsadf/resource_allocation/flow/varnel_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/time_slice_allocation.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/time_slice_allocation.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;

namespace
{

// Two tiles with one "cpu" processor each (no context switch overhead)
// and a connection of latency 3 each way.
const char *arch = R"(<ryvo type="fsmsadf"><architectureGraph name="duo">
  <tile name="t0"><processor name="p0" type="cpu">
    <arbitration type="TDMA" wheelsize="10" contextSwitchOverhead="0" preemptive="true"/></processor>
    <memory name="m0" size="1000" type="data"/>
    <networkInterface name="ni0" nrInConnections="4" nrOutConnections="4" inBandwidth="100" outBandwidth="100"/></tile>
  <tile name="t1"><processor name="p1" type="cpu">
    <arbitration type="TDMA" wheelsize="10" contextSwitchOverhead="0" preemptive="true"/></processor>
    <memory name="m1" size="1000" type="data"/>
    <networkInterface name="ni1" nrInConnections="4" nrOutConnections="4" inBandwidth="100" outBandwidth="100"/></tile>
  <connection name="c01" srcTile="t0" srcNetworkInterface="ni0" dstTile="t1" dstNetworkInterface="ni1" latency="3"/>
  <connection name="c10" srcTile="t1" srcNetworkInterface="ni1" dstTile="t0" dstNetworkInterface="ni0" latency="3"/>
</architectureGraph></ryvo>)";

struct Loop
{
    Loop()
        : app(apptest::readGraphFile(testutil::dataPath("schedules/loop-app.xml"))),
          platform(plattest::readArchString(arch)),
          binding(GraphComponent(nullptr, 0, "b"), platform.get(), app.get(), true)
    {
        s = app->getScenario("s");
    }
    ProcessorBinding *processor(const char *tile) { return plattest::processorBinding(binding, tile); }
    Channel *channel(const char *name) { return s->getScenarioGraph()->getChannel(name); }
    void constrain(const char *name, unsigned int src, unsigned int dst, unsigned int mem)
    {
        BufferSizeVector sizes;
        sizes[BufferLocation::Src] = src;
        sizes[BufferLocation::Dst] = dst;
        sizes[BufferLocation::Mem] = mem;
        ChannelBindingConstraints *c = binding.getConstraints()->getConstraints(s)->getConstraints(channel(name));
        c->setBufferSize(sizes);
        c->setBandwidth(2); // token size 4: 2 units per token
        c->setDelay(0);
    }
    // The throughput with the schedules that the flow builds for it.
    double throughput()
    {
        EXPECT_TRUE(constructTrySchedules(VirtualSearchRule(), &binding));
        TileBindingAlgoVirtualPlatform algo;
        return algo.analyzeThroughput(&binding);
    }

    std::unique_ptr<Graph> app;
    std::unique_ptr<PlatformGraph> platform;
    PlatformBinding binding;
    Scenario *s;
};

} // namespace

TEST(BindingThroughput, LoopInsideOneTile)
{
    // Both on p0 with the whole wheel: a takes 10 + 2, b 6; the loop with
    // its one token takes 18 per iteration (the buffer edges hold 2).
    Loop loop;
    loop.processor("t0")->addActor(loop.s, loop.s->getScenarioGraph()->getActor("a"));
    loop.processor("t0")->addActor(loop.s, loop.s->getScenarioGraph()->getActor("b"));
    loop.processor("t0")->allocateTimeSlice(loop.s, 10);
    loop.constrain("ab", 0, 0, 2);
    loop.constrain("ba", 0, 0, 2);
    EXPECT_NEAR(loop.throughput(), 1.0 / 18, 1e-12);
}

TEST(BindingThroughput, LoopAcrossConnections)
{
    // a on p0 with the whole wheel: 12; b on p1 with half of it: one wheel
    // for 5 units, then 5 waiting and 1 more: 16. Each token of ab: 2 to
    // send, 3 latency, 5 waiting for b's slice; of ba: 2, 3 and no wait.
    // The loop over both transfers: 12 + 2 + 3 + 5 + 16 + 2 + 3 + 0 = 43.
    Loop loop;
    loop.processor("t0")->addActor(loop.s, loop.s->getScenarioGraph()->getActor("a"));
    loop.processor("t1")->addActor(loop.s, loop.s->getScenarioGraph()->getActor("b"));
    loop.processor("t0")->allocateTimeSlice(loop.s, 10);
    loop.processor("t1")->allocateTimeSlice(loop.s, 5);
    loop.constrain("ab", 2, 2, 0);
    loop.constrain("ba", 2, 2, 0);
    loop.binding.getConnectionBinding(loop.platform->getConnection("c01"))->addChannel(loop.s, loop.channel("ab"));
    loop.binding.getConnectionBinding(loop.platform->getConnection("c10"))->addChannel(loop.s, loop.channel("ba"));
    EXPECT_NEAR(loop.throughput(), 1.0 / 43, 1e-12);

    // Without a slice for b it never completes: throughput 0.
    loop.processor("t1")->allocateTimeSlice(loop.s, 0);
    EXPECT_EQ(loop.throughput(), 0.0);
}

namespace
{

// An application of tests/data/throughput on the one-tile platform there,
// every actor on t0.p0 with one slice in every scenario and the same
// buffer inside the tile for every channel (those named in `buffers`
// differ).
struct OneTile
{
    OneTile(const char *app, int slice, unsigned int mem, std::map<std::string, unsigned int> buffers = {})
        : graph(apptest::readGraphFile(testutil::dataPath(std::string("throughput/") + app))),
          platform(plattest::readArchFile(testutil::dataPath("throughput/arch-one-tile.xml")))
    {
        graph->isolateScenarios();
        binding = std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0, "b"), platform.get(), graph.get(),
                                                    true);
        for (Scenario *s : graph->getScenarios())
        {
            for (const auto &a : s->getScenarioGraph()->getActors())
                processor()->addActor(s, a.get());
            processor()->allocateTimeSlice(s, slice);
            for (const auto &c : s->getScenarioGraph()->getChannels())
            {
                BufferSizeVector sizes;
                auto given = buffers.find(c->getName());
                sizes[BufferLocation::Mem] = given != buffers.end() ? given->second : mem;
                binding->getConstraints()->getConstraints(s)->getConstraints(c.get())->setBufferSize(sizes);
            }
        }
    }
    ProcessorBinding *processor() const { return plattest::processorBinding(*binding, "t0"); }
    void schedule(const char *scenario, const std::vector<std::string> &actors)
    {
        Scenario *s = graph->getScenario(scenario);
        StaticOrderSchedule order;
        for (const std::string &a : actors)
            order.appendActor(s->getScenarioGraph()->getActor(a));
        order.setStartOfPeriodicRegime(0);
        processor()->setStaticOrderSchedule(s, order);
    }
    std::vector<std::string> scheduleOf(const char *scenario) const
    {
        std::vector<std::string> names;
        for (const auto &e : processor()->getStaticOrderSchedule(graph->getScenario(scenario)))
            names.push_back(e.getActor()->getName());
        return names;
    }

    std::unique_ptr<Graph> graph;
    std::unique_ptr<PlatformGraph> platform;
    std::unique_ptr<PlatformBinding> binding;
};

} // namespace

// The ring C -> A -> B -> C (C once, A and B twice per iteration, 10 units
// each on the whole wheel) with room for one token between A and B: the
// order [C, A, A, B, B] deadlocks, since A's second firing waits for the
// space that only B frees. The schedules of a try are built with that
// buffer and give [C, A, B, A, B], which runs the five firings one after
// the other: 50 units per iteration.
TEST(BindingThroughput, ScheduleThatDeadlocksWithItsBufferMissesAndTheTrySchedulesAvoidIt)
{
    OneTile ring("ring-app.xml", 100, 2, {{"ab", 1}});
    TileBindingAlgoVirtualPlatform algo;
    ring.schedule("s", {"C", "A", "A", "B", "B"});
    EXPECT_EQ(algo.analyzeThroughput(ring.binding.get()), 0.0);

    ASSERT_TRUE(constructTrySchedules(VirtualSearchRule(), ring.binding.get()));
    EXPECT_EQ(ring.scheduleOf("s"), (std::vector<std::string>{"C", "A", "B", "A", "B"}));
    EXPECT_NEAR(algo.analyzeThroughput(ring.binding.get()), 1.0 / 50, 1e-15);
}

// A buffer too small for one iteration: the try's precedence graph has a
// cycle, which is a missed try and no error.
TEST(BindingThroughput, IterationThatCannotCompleteIsAMissedTry)
{
    OneTile ring("ring-app.xml", 100, 2, {{"ca", 1}});
    EXPECT_FALSE(constructTrySchedules(VirtualSearchRule(), ring.binding.get()));
}

// The cycle a -> b -> c -> a with slice 5 of 100: a and c take 400, b
// 200. With the order [a, b, b, c] the scenario "two" serialises 1200 per
// iteration (and "one" 1000), below the constraint of 1/1024; without the
// order its two tokens let iterations overlap (1/800).
TEST(BindingThroughput, TheProcessorsOrderCountsInEveryScenario)
{
    OneTile cycle("cycle-app.xml", 5, 4);
    ASSERT_TRUE(constructTrySchedules(VirtualSearchRule(), cycle.binding.get()));
    EXPECT_EQ(cycle.scheduleOf("two"), (std::vector<std::string>{"a", "b", "b", "c"}));
    EXPECT_EQ(cycle.scheduleOf("one"), (std::vector<std::string>{"a", "b", "c"}));
    TileBindingAlgoVirtualPlatform algo;
    algo.setApplicationGraph(cycle.graph.get());
    EXPECT_NEAR(algo.analyzeThroughput(cycle.binding.get()), 1.0 / 1200, 1e-15);
    EXPECT_FALSE(algo.checkThroughputConstraint(cycle.binding.get()));
}

// Scenario "bare" lacks z and its channels, so its model lacks z's
// self-edge and the buffers of xz and zy; those tokens pass unchanged
// through "bare". On the whole wheel "full" runs x, z, y one after the
// other (60 per iteration) and "bare" x, y (30): 1/60 on both platform
// types (slots of 1 without overhead make the Varnel times equal).
TEST(BindingThroughput, ScenariosWhoseGraphsLackAnActor)
{
    OneTile partial("partial-app.xml", 100, 1);
    ASSERT_TRUE(constructTrySchedules(VirtualSearchRule(), partial.binding.get()));
    EXPECT_EQ(partial.scheduleOf("full"), (std::vector<std::string>{"x", "z", "y"}));
    EXPECT_EQ(partial.scheduleOf("bare"), (std::vector<std::string>{"x", "y"}));
    TileBindingAlgoVirtualPlatform virtualAlgo;
    EXPECT_NEAR(virtualAlgo.analyzeThroughput(partial.binding.get()), 1.0 / 60, 1e-15);
    TileBindingAlgoVarnelPlatform varnelAlgo;
    ASSERT_TRUE(constructTrySchedules(VarnelSearchRule(), partial.binding.get()));
    EXPECT_NEAR(varnelAlgo.analyzeThroughput(partial.binding.get()), 1.0 / 60, 1e-15);

    // The application's own tokens must still match: a token on "xz" that
    // "bare" cannot hold stops the analysis.
    OneTile token("partial-app.xml", 100, 1, {{"xz", 2}});
    token.graph->getScenario("full")->getScenarioGraph()->getChannel("xz")->setInitialTokens(1);
    ASSERT_TRUE(constructTrySchedules(VirtualSearchRule(), token.binding.get()));
    EXPECT_NE(testutil::errorOf([&] { virtualAlgo.analyzeThroughput(token.binding.get()); })
                  .find("Persistent initial tokens do not match in all scenarios. Channel 'xz_0' holds token "
                        "'xz[0]' in scenario graph 'gfull-full' but not in scenario graph 'gbare-bare'."),
              std::string::npos);
}
