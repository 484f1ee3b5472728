// Throughput checks of bindings at the limits of the model: response times
// beyond the int range of the model's execution times, on both platform
// types.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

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

// One tile whose processor "p0" grants slices of a wheel of 1000, in slots
// of one unit without overhead.
const char *oneTile = R"(<ryvo type="fsmsadf"><architectureGraph name="one">
  <tile name="t0"><processor name="p0" type="cpu">
    <arbitration type="TDMA" wheelsize="1000" contextSwitchOverhead="0" slotLength="1" preemptive="true"/></processor>
    <memory name="m0" size="1000" type="data"/>
    <networkInterface name="ni0" nrInConnections="4" nrOutConnections="4" inBandwidth="100" outBandwidth="100"/></tile>
</architectureGraph></ryvo>)";

// The slow actor on p0 with the given slice, and its schedule made as the
// flow makes it before it checks a try.
struct SlowBinding
{
    SlowBinding(int slice, const TimeSliceSearchRule &rule)
        : app(apptest::readGraphFile(testutil::dataPath("limits/slow-app.xml"))),
          platform(plattest::readArchString(oneTile)),
          binding(GraphComponent(nullptr, 0, "b"), platform.get(), app.get(), true)
    {
        Scenario *s = app->getScenario("s");
        ScenarioGraph *g = s->getScenarioGraph();
        plattest::processorBinding(binding, "t0")->addActor(s, g->getActor("x"));
        plattest::processorBinding(binding, "t0")->allocateTimeSlice(s, slice);
        BufferSizeVector sizes;
        sizes[BufferLocation::Mem] = 2;
        binding.getConstraints()->getConstraints(s)->getConstraints(g->getChannel("xx"))->setBufferSize(sizes);
        EXPECT_TRUE(constructTrySchedules(rule, &binding));
    }
    template <class Algo> bool meets(Algo &algo)
    {
        algo.setApplicationGraph(app.get());
        testing::internal::CaptureStderr();
        bool met = algo.checkThroughputConstraint(&binding);
        testing::internal::GetCapturedStderr();
        return met;
    }

    std::unique_ptr<Graph> app;
    std::unique_ptr<PlatformGraph> platform;
    PlatformBinding binding;
};

} // namespace

TEST(ResponseTimeBeyondTheModel, MissesEveryConstraintButNone)
{
    // 2e9 units of work, 2 units per wheel of 1000: a response time of
    // 1e12, a throughput of 1e-12 against the constraint 2e-12. Clamped to
    // the int range it would be 2^31 - 1 and meet it.
    for (bool varnel : {false, true})
    {
        SCOPED_TRACE(varnel ? "Varnel" : "Virtual");
        TileBindingAlgoVirtualPlatform virt;
        TileBindingAlgoVarnelPlatform slotted;
        TileBindingAlgoBase &algo = varnel ? static_cast<TileBindingAlgoBase &>(slotted) : virt;
        VirtualSearchRule virtRule;
        VarnelSearchRule slottedRule;
        const TimeSliceSearchRule &rule = varnel ? static_cast<const TimeSliceSearchRule &>(slottedRule) : virtRule;

        SlowBinding tight(2, rule);
        EXPECT_EQ(algo.analyzeThroughput(&tight.binding), 0.0);
        EXPECT_FALSE(tight.meets(algo));
        // Without a constraint any binding meets it.
        tight.app->setThroughputConstraint(0);
        EXPECT_TRUE(tight.meets(algo));

        // The whole wheel: 2e9 fits, 5e-10 meets the constraint.
        SlowBinding whole(1000, rule);
        EXPECT_NEAR(algo.analyzeThroughput(&whole.binding), 1.0 / 2e9, 1e-20);
        EXPECT_TRUE(whole.meets(algo));
    }
}
