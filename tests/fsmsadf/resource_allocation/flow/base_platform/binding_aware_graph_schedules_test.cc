// Static-order schedules and the binding-aware graph: schedules
// constructed on an unmodelled copy go to the processors of the original
// actors, and a copy models the schedules of its binding by the expansion
// with static-order channels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fsmsadf/resource_allocation/flow/base_platform/binding_aware_graph.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding_aware_graph/binding_aware_graph.h"
#include "fsmsadf/resource_allocation/scheduling/static_order/construct_schedules.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/fsmsadf/transform/model-static-order/hsdf_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using plattest::scheduleText;

TEST(StaticOrderSchedules, OnAnUnmodelledBindingAwareCopy)
{
    plattest::TwoTileModel model;
    auto binding = model.readMappingFile(testutil::dataPath("platform/mapping-full.xml"));
    BindingAwareGraphVirtualPlatform copy(binding.get());
    constructStaticOrderSchedules(binding.get(), &copy, [&](const Actor *x) { return copy.getOriginalActor(x); });
    // s1: a on p0, b on p1; s2: both on p0, a first (b waits for it).
    Scenario *s1 = model.scenario("s1");
    Scenario *s2 = model.scenario("s2");
    ProcessorBinding *p0 = plattest::processorBinding(*binding, "t0");
    ProcessorBinding *p1 = plattest::processorBinding(*binding, "t1");
    EXPECT_EQ(scheduleText(p0->getStaticOrderSchedule(s1)), "a@0");
    EXPECT_EQ(scheduleText(p1->getStaticOrderSchedule(s1)), "b@0");
    EXPECT_EQ(scheduleText(p0->getStaticOrderSchedule(s2)), "ab@0");
    EXPECT_EQ(scheduleText(p1->getStaticOrderSchedule(s2)), "@-1");
    EXPECT_EQ(p0->getStaticOrderSchedule(s2).front().getActor(), model.actor("s2", "a"));
}

TEST(HsdfConversion, BindingAwareGraphModelsTheSchedulesOfItsBinding)
{
    hsdftest::Bound b(hsdftest::chain(1, 1, 0, 2));
    b.schedule(0, {"A", "B", "A", "B"});
    b.schedule(1, {"C"});
    BindingAwareGraphBase bag(b.binding.get());
    bag.modelStaticOrderSchedules();

    const ScenarioGraph *sg = bag.getScenario("s")->getScenarioGraph();
    EXPECT_EQ(hsdftest::actorNames(sg), (std::vector<std::string>{"A_0", "A_1", "B_0", "B_1", "C_0"}));
    const std::vector<std::string> all = hsdftest::edges(sg);
    EXPECT_EQ(std::vector<std::string>(all.begin() + 4, all.end()),
              (std::vector<std::string>{"_ch4:A_0._p2->B_0._p1/0", "_ch5:B_0._p2->A_1._p2/0",
                                        "_ch6:A_1._p3->B_1._p1/0", "t.p0-order:B_1._p2->A_0._p3/1",
                                        "t.p1-order:C_0._p2->C_0._p3/1"}));
}
