// The throughput of a binding through its binding-aware graph and the
// max-plus analysis, against values computed by hand for the two-actor
// loop (a: 12 units, b: 6 units, one token on "ba"): both actors in one
// tile, and the two on different tiles with the channels on connections.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/schedules.h"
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
