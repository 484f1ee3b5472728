// The classes of the Virtual platform type: the rules of its time-slice
// search (bisection, its ends, the smallest slice) at the limits of their
// numbers, the objects its factories make, and, with the real program on
// a one-processor design, the slice its search stores: the smallest that
// meets the constraint, as an independent throughput check finds. (Its
// memory dimensioning is the base class's, tested with it in
// base_platform/tile/memory_dim_test.cc.)
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding_aware_graph/binding_aware_graph.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/graph_binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/time_slice_allocation.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/flow/throughput_check.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;

namespace
{

// One tile t0 with the processor p0 of type "cpu" and the given TDMA
// settings.
std::unique_ptr<PlatformGraph> oneProcessor(long long cso, bool preemptive, int wheel = 100)
{
    return plattest::readArchString(
        "<ryvo type=\"fsmsadf\"><architectureGraph name=\"arch\"><tile name=\"t0\">"
        "<processor name=\"p0\" type=\"cpu\"><arbitration type=\"TDMA\" wheelsize=\"" +
        std::to_string(wheel) + "\" contextSwitchOverhead=\"" + std::to_string(cso) +
        "\" slotLength=\"1\" preemptive=\"" + (preemptive ? "true" : "false") +
        "\"/></processor><memory name=\"m0\" size=\"1000\" type=\"data\"/>"
        "<networkInterface name=\"ni0\" nrInConnections=\"1\" nrOutConnections=\"1\" inBandwidth=\"10\" "
        "outBandwidth=\"10\"/></tile></architectureGraph></ryvo>");
}

Processor *processorOf(const PlatformGraph &arch)
{
    return arch.getTile("t0")->getProcessors().front().get();
}

} // namespace

TEST(VirtualSearchRule, BisectsAndEndsWithoutOverflow)
{
    const VirtualSearchRule rule;
    struct Case
    {
        int minimal, maximal, tried;
        bool ends;
    } cases[] = {
        {10, 100, 55, false},
        {10, 12, 11, false},
        // An interval at most 1 wide ends the search; the tried slice is
        // its lower end.
        {10, 11, 10, true},
        {10, 10, 10, true},
        // A processor without a slice to give (maximal 0) never ends it.
        {0, 0, 0, false},
        // The halves are taken in 64 bits: no sum leaves the int range.
        {0, INT_MAX, INT_MAX / 2, false},
        {INT_MAX - 2, INT_MAX, INT_MAX - 1, false},
        {INT_MAX - 1, INT_MAX, INT_MAX - 1, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minimal << " to " << c.maximal);
        EXPECT_EQ(rule.slice(c.minimal, c.maximal), c.tried);
        EXPECT_EQ(rule.endsAfterMet(c.minimal, c.maximal), c.ends);
        EXPECT_EQ(rule.endsAfterMissed(c.minimal, c.maximal), c.ends);
    }
    // A met try makes the tried slice the new maximum, on every processor.
    auto arch = oneProcessor(3, true);
    EXPECT_EQ(rule.maximalAfterMet(32, processorOf(*arch)), 32);
    EXPECT_EQ(rule.maximalAfterMet(0, processorOf(*arch)), 0);
    // Its connection model reads the bandwidth, so missed tries are tried
    // again with raised bandwidths.
    EXPECT_TRUE(rule.raisesBandwidth());
}

TEST(VirtualSearchRule, SmallestSliceStaysInTheIntRange)
{
    auto app = apptest::readGraphFile(testutil::dataPath("schedules/loop-app.xml"));
    Scenario *s = app->getScenario("s");
    Actor *a = s->getScenarioGraph()->getActor("a"); // 12 units on "cpu"
    const VirtualSearchRule rule;
    struct Case
    {
        long long cso;
        bool preemptive;
        int smallest;
    } cases[] = {
        {0, true, 1},
        {0, false, 12},
        {INT_MAX - 1, true, INT_MAX},
        {INT_MAX, true, INT_MAX},
        {INT_MAX - 12, false, INT_MAX},
        {INT_MAX - 5, false, INT_MAX},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cso " << c.cso << (c.preemptive ? " preemptive" : ""));
        auto arch = oneProcessor(c.cso, c.preemptive);
        EXPECT_EQ(rule.smallestSlice(processorOf(*arch), a, s), c.smallest);
    }
}

TEST(VirtualPlatformFactories, MakeObjectsOfThePlatformsClasses)
{
    plattest::TwoTileModel model;
    std::unique_ptr<PlatformBinding> binding = model.readMappingFile(testutil::dataPath("platform/mapping-full.xml"));
    const std::string written = plattest::writeMapping(*binding);

    // The candidates of the tile binding: of the platform's class, on a
    // copy of the binding that they change alone.
    TileBindingAlgoVirtualPlatform algo;
    std::unique_ptr<GraphBindingBase> candidate(algo.createGraphBinding(binding.get()));
    EXPECT_EQ(typeid(*candidate), typeid(GraphBindingVirtualPlatform));
    ASSERT_NE(candidate->getPlatformBinding(), binding.get());
    EXPECT_EQ(plattest::writeMapping(*candidate->getPlatformBinding()), written);
    candidate->getPlatformBinding()->setName("changed");
    EXPECT_EQ(plattest::writeMapping(*binding), written);

    // The binding-aware graph of the search: of the platform's class, on
    // the binding itself, an unmodelled copy of its application.
    const VirtualSearchRule rule;
    std::unique_ptr<BindingAwareGraphBase> g(rule.createBindingAwareGraph(binding.get()));
    EXPECT_EQ(typeid(*g), typeid(BindingAwareGraphVirtualPlatform));
    EXPECT_EQ(g->getPlatformBinding(), binding.get());
    EXPECT_EQ(apptest::writeGraph(*g), apptest::writeGraph(*model.app));

    // The finite response times of its actor model: the slice must leave
    // time after the context switch, unless there is no work.
    auto arch = oneProcessor(3, true);
    const Processor *p = processorOf(*arch);
    struct Case
    {
        int slice, et;
        bool finite;
    } cases[] = {{4, 12, true}, {3, 12, false}, {2, 1, false}, {0, 0, true}, {0, 5, false}, {100, 1, true}};
    for (const Case &c : cases)
    {
        EXPECT_EQ(rule.hasFiniteResponseTime(p, c.slice, c.et), c.finite) << c.slice << " " << c.et;
        EXPECT_EQ(BindingAwareGraphVirtualPlatform::hasFiniteResponseTime(p, c.slice, c.et), c.finite);
    }
}

// The search bisects between the smallest slice (1: preemptive, no
// overhead) and the wheel (100) while the throughput check decides; the
// tries that meet the constraint dominate one another by their slices, so
// the one stored is the smallest met. Slices are checked with the
// independent throughput check: the stored one meets the constraint, one
// less misses it.
TEST(VirtualPlatformEndToEnd, StoresTheSmallestSliceThatMeetsTheConstraint)
{
    testutil::TempDir dir;
    testutil::writeFile(dir.file("arch.xml"), testutil::readFile(testutil::dataPath("throughput/arch-one-tile.xml")));
    testutil::writeFile(dir.file("app.xml"), testutil::readFile(testutil::dataPath("throughput/cycle-app.xml")));
    testutil::writeFile(dir.file("s.opt"),
                        testutil::settingsText("<platformType type=\"Virtual\"/><maxNrBindingsTileBindingAlgo n=\"2\"/>"
                                               "<architectureGraph file=\"arch.xml\"/>"
                                               "<applicationGraph file=\"app.xml\"/>"));
    testutil::RunResult r = testutil::runProgram({"--settings", "s.opt", "--output", "out.xml"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = testutil::readFile(dir.file("out.xml"));

    // Every scenario of the stored mapping holds the same slice on p0.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("<mapping name=\"(\\d+)\"")));
    const std::regex sliceAttribute("timeslice=\"(\\d+)\"");
    std::set<int> slices;
    const std::string stored = text.substr(static_cast<size_t>(m.position(0)));
    for (auto it = std::sregex_iterator(stored.begin(), stored.end(), sliceAttribute); it != std::sregex_iterator();
         ++it)
        slices.insert(std::stoi((*it)[1]));
    ASSERT_EQ(slices.size(), 1u) << stored;
    const int slice = *slices.begin();
    ASSERT_GT(slice, 1);

    std::vector<flowcheck::MappingThroughput> found =
        flowcheck::mappingThroughputs(dir.file("out.xml"), flowcheck::Platform::Virtual);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].problem, "");
    EXPECT_TRUE(found[0].meetsConstraint);

    const std::string less = std::regex_replace(text, std::regex("timeslice=\"" + std::to_string(slice) + "\""),
                                                "timeslice=\"" + std::to_string(slice - 1) + "\"");
    testutil::writeFile(dir.file("less.xml"), less);
    found = flowcheck::mappingThroughputs(dir.file("less.xml"), flowcheck::Platform::Virtual);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].meetsConstraint) << "slice " << slice - 1;
}
