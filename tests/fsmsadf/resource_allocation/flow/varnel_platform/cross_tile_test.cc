// Channels between tiles on the Varnel platform type: the return chain of
// a channel whose two ends have unequal rates keeps the binding-aware graph
// consistent, and a model that is not consistent is an error naming the
// channel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding_aware_graph/binding_aware_graph.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/time_slice_allocation.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding_aware_graph/binding_aware_graph.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

// The multi-rate loop with a on t0 and b on t1, both channels on
// connections, the whole wheel on both processors.
struct MultiRate
{
    MultiRate()
        : app(apptest::readGraphFile(testutil::dataPath("limits/multirate-app.xml"))),
          platform(plattest::readArchFile(testutil::dataPath("limits/two-types-arch.xml"))),
          binding(GraphComponent(nullptr, 0, "b"), platform.get(), app.get(), true)
    {
        s = app->getScenario("s");
        ScenarioGraph *g = s->getScenarioGraph();
        for (const char *tile : {"t0", "t1"})
            plattest::processorBinding(binding, tile)->allocateTimeSlice(s, 100);
        plattest::processorBinding(binding, "t0")->addActor(s, g->getActor("a"));
        plattest::processorBinding(binding, "t1")->addActor(s, g->getActor("b"));
        binding.getConnectionBinding(platform->getConnection("c01"))->addChannel(s, g->getChannel("ab"));
        binding.getConnectionBinding(platform->getConnection("c10"))->addChannel(s, g->getChannel("ba"));
        for (const char *c : {"ab", "ba"})
        {
            BufferSizeVector sizes;
            sizes[BufferLocation::Src] = 2;
            sizes[BufferLocation::Dst] = 2;
            binding.getConstraints()->getConstraints(s)->getConstraints(g->getChannel(c))->setBufferSize(sizes);
        }
    }

    std::unique_ptr<Graph> app;
    std::unique_ptr<PlatformGraph> platform;
    PlatformBinding binding;
    Scenario *s;
};

} // namespace

TEST(VarnelCrossTile, ReturnChainKeepsUnequalRatesConsistent)
{
    MultiRate m;
    BindingAwareGraphVarnelPlatform g(&m.binding);
    g.construct();
    ScenarioGraph *sg = g.getScenario("s")->getScenarioGraph();
    Scenario *s = g.getScenario("s");
    EXPECT_TRUE(isConsistent(sg, s));

    // ab: a writes 2, b reads 1; one return step per firing of b, two
    // firings of b per firing of a. ba the other way round.
    struct Case
    {
        const char *channel;
        unsigned int srcRate, dstRate;
    } cases[] = {{"ab-be_latencysrc", 1, 2}, {"ba-be_latencysrc", 2, 1}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.channel);
        Channel *ch = sg->getChannel(c.channel);
        EXPECT_EQ(ch->getSrcPort()->getRate(s), c.srcRate);
        EXPECT_EQ(ch->getDstPort()->getRate(s), c.dstRate);
        // The tokens stay: 5 plus the destination buffer.
        EXPECT_EQ(ch->getInitialTokens(), 7u);
    }

    // With the schedules of the try: a finite throughput, below what b
    // alone allows (200 per iteration).
    ASSERT_TRUE(constructTrySchedules(VarnelSearchRule(), &m.binding));
    TileBindingAlgoVarnelPlatform algo;
    double t = algo.analyzeThroughput(&m.binding);
    EXPECT_TRUE(std::isfinite(t)) << t;
    EXPECT_GT(t, 0);
    EXPECT_LT(t, 1.0 / 200);
}

TEST(BindingAwareGraphConsistency, InconsistentModelNamesTheChannel)
{
    // The loop of a and b in one tile with a writing 2 on ab: ab asks b to
    // fire twice per firing of a, ba once. ba is the first channel whose
    // rates contradict those before it.
    auto app = apptest::readGraphFile(testutil::dataPath("schedules/loop-app.xml"));
    Scenario *s = app->getScenario("s");
    ScenarioGraph *sg = s->getScenarioGraph();
    sg->getChannel("ab")->getSrcPort()->setRate(s, 2);
    auto arch = plattest::readArchFile(testutil::dataPath("limits/two-types-arch.xml"));
    arch->getTile("t0")->getProcessors().front()->setType("cpu");
    PlatformBinding binding(GraphComponent(nullptr, 0, "b"), arch.get(), app.get(), true);
    ProcessorBinding *p0 = plattest::processorBinding(binding, "t0");
    p0->addActor(s, sg->getActor("a"));
    p0->addActor(s, sg->getActor("b"));
    p0->allocateTimeSlice(s, 100);
    for (const char *c : {"ab", "ba"})
    {
        BufferSizeVector sizes;
        sizes[BufferLocation::Mem] = 4;
        binding.getConstraints()->getConstraints(s)->getConstraints(sg->getChannel(c))->setBufferSize(sizes);
    }
    BindingAwareGraphVirtualPlatform g(&binding);
    EXPECT_EQ(errorOf([&] { g.construct(); }),
              "The binding-aware graph of scenario graph 'g' is not consistent in scenario 's': the rates of "
              "channel 'ba' do not balance.");
}
