// The raise of the bandwidth reservations between tiles in the Virtual
// schedule construction: the two-actor loop across two tiles misses its
// constraint with the estimates (each token takes the whole period to
// send), meets it with one common factor on both channels, within what the
// interfaces have free, and stores the smallest such factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "fsmsadf/resource_allocation/flow/base_platform/bandwidth_raise.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;

namespace
{

// The loop (a: 12 units, b: 6, token size 4, constraint 0.001) on the duo
// platform (wheels of 10, latency 3, interfaces of 100 of which others use
// `usedByOthers` on every side), with a on t0 and b on t1: the estimate of
// both channels is 4 bytes x 0.001, so one token takes 1000 time units to
// send, the whole period.
struct Across
{
    explicit Across(double usedByOthers = 0)
        : app(apptest::readGraphFile(testutil::dataPath("schedules/loop-app.xml"))),
          platform(plattest::readArchFile(testutil::dataPath("limits/duo-arch.xml")))
    {
        s = app->getScenario("s");
        ScenarioGraph *g = s->getScenarioGraph();
        for (const char *name : {"initial", "0"})
            bindings.push_back(std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0, name), platform.get(),
                                                                 app.get(), true));
        PlatformBinding &pb = *bindings.back();
        plattest::processorBinding(pb, "t0")->addActor(s, g->getActor("a"));
        plattest::processorBinding(pb, "t1")->addActor(s, g->getActor("b"));
        for (const char *tile : {"t0", "t1"})
        {
            plattest::niBinding(pb, tile)->setInBandwidthUsedForOtherGraphs(usedByOthers);
            plattest::niBinding(pb, tile)->setOutBandwidthUsedForOtherGraphs(usedByOthers);
        }
        for (const char *c : {"ab", "ba"})
        {
            ChannelBindingConstraints *cbc = pb.getConstraints()->getConstraints(s)->getConstraints(g->getChannel(c));
            BufferSizeVector sizes;
            sizes[BufferLocation::Src] = 1;
            sizes[BufferLocation::Dst] = 1;
            cbc->setBufferSize(sizes);
            cbc->setBandwidth(estimate);
            cbc->setDelay(0);
        }
        pb.getConnectionBinding(platform->getConnection("c01"))->addChannel(s, g->getChannel("ab"));
        pb.getConnectionBinding(platform->getConnection("c10"))->addChannel(s, g->getChannel("ba"));
        for (const char *tile : {"t0", "t1"})
        {
            plattest::niBinding(pb, tile)->addOutChannel(s, g->getChannel(tile[1] == '0' ? "ab" : "ba"));
            plattest::niBinding(pb, tile)->addInChannel(s, g->getChannel(tile[1] == '0' ? "ba" : "ab"));
        }
    }
    bool run(std::string &err)
    {
        algo.setApplicationGraph(app.get());
        algo.setPlatformGraph(platform.get());
        algo.setPlatformBindings(&bindings);
        algo.init();
        testing::internal::CaptureStderr();
        bool stored = algo.constructTileSchedules(1);
        err = testing::internal::GetCapturedStderr();
        return stored;
    }
    double bandwidth(const PlatformBinding &pb, const char *c) const
    {
        const Channel *ch = s->getScenarioGraph()->getChannel(c);
        return pb.getConstraints()->getConstraints(s)->getConstraints(ch)->getBandwidth();
    }

    static constexpr double estimate = 4 * 0.001;
    std::unique_ptr<Graph> app;
    std::unique_ptr<PlatformGraph> platform;
    PlatformBindings bindings;
    TileBindingAlgoVirtualPlatform algo;
    Scenario *s;
};

// Worst-case response time of et units on a wheel of 10 with the slice and
// no context switch: a whole wheel per slice of work, the rest after the
// wait for the next slice.
int wcrt(int et, int slice)
{
    return et / slice * 10 + (et % slice > 0 ? 10 - slice + et % slice : 0);
}

int transferTime(double bandwidth)
{
    return int(std::ceil(4 / bandwidth));
}

// The period of the loop under the binding: its one token goes round a,
// the transfer of ab (send, latency, wait for b's slice), b and the
// transfer of ba; every other cycle of the model is part of it.
int period(const Across &m, const PlatformBinding &pb)
{
    int sa = plattest::processorBinding(pb, "t0")->getAllocatedTimeSlice(m.s);
    int sb = plattest::processorBinding(pb, "t1")->getAllocatedTimeSlice(m.s);
    return wcrt(12, sa) + transferTime(m.bandwidth(pb, "ab")) + 3 + (10 - sb) + wcrt(6, sb) +
           transferTime(m.bandwidth(pb, "ba")) + 3 + (10 - sa);
}

// Each side of each interface (one channel each) keeps its reservation
// strictly below what others leave free.
bool withinInterfaces(const Across &m, const PlatformBinding &pb, double usedByOthers)
{
    return m.bandwidth(pb, "ab") < 100 - usedByOthers && m.bandwidth(pb, "ba") < 100 - usedByOthers;
}

} // namespace

TEST(VirtualBandwidthRaise, StoresTheSmallestFactorThatMeetsTheConstraint)
{
    for (double usedByOthers : {0.0, 99.0})
    {
        SCOPED_TRACE(usedByOthers);
        Across m(usedByOthers);
        std::string err;
        ASSERT_TRUE(m.run(err)) << err;
        ASSERT_EQ(m.bindings.size(), 2u);
        const PlatformBinding &stored = *m.bindings.back();

        // One factor on both channels, above 1, within the interfaces.
        double f = m.bandwidth(stored, "ab") / Across::estimate;
        EXPECT_GT(f, 1);
        EXPECT_NEAR(m.bandwidth(stored, "ba") / Across::estimate, f, 1e-9 * f);
        EXPECT_TRUE(withinInterfaces(m, stored, usedByOthers));
        EXPECT_NE(err.find("Bandwidth of the channels between tiles raised by a factor of "), std::string::npos);

        // The stored binding meets the constraint (period 1000) ...
        int p = period(m, stored);
        EXPECT_LE(p, 1000);
        EXPECT_NEAR(m.algo.analyzeThroughput(m.bindings.back().get()), 1.0 / p, 1e-12);
        // ... also as the result document writes its reservations: a
        // reservation exactly at a transfer time's limit, written rounded
        // down, would take a unit more per token.
        for (const char *c : {"ab", "ba"})
        {
            SCOPED_TRACE(c);
            EXPECT_EQ(double(CString(m.bandwidth(stored, c))), m.bandwidth(stored, c));
        }
        // ... and a smaller factor would not: a slower token misses it.
        std::unique_ptr<PlatformBinding> slower(stored.clone(stored));
        for (const char *c : {"ab", "ba"})
            slower->getConstraints()->getConstraints(m.s)->getConstraints(m.s->getScenarioGraph()->getChannel(c))
                ->setBandwidth(0.999999 * m.bandwidth(stored, c));
        EXPECT_GT(period(m, *slower), 1000);
    }
}

TEST(VirtualBandwidthRaise, InterfacesWithoutRoomKeepTheEstimate)
{
    // Others leave 0.0041 of every side: the largest factor is about
    // 1.025, which leaves each token 976 units to send, too slow.
    Across m(100 - 0.0041);
    std::string err;
    EXPECT_FALSE(m.run(err));
    EXPECT_EQ(err.find("raised by a factor"), std::string::npos) << err;
    ASSERT_EQ(m.bindings.size(), 1u);

    // The check of one binding: with the estimates it misses, and the raise
    // leaves them as they were.
    Across again(100 - 0.0041);
    PlatformBinding &pb = *again.bindings.back();
    again.algo.setApplicationGraph(again.app.get());
    ChannelBandwidthEstimates estimates(&pb);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(meetsConstraintRaisingBandwidth(&pb, estimates,
                                                 [&] { return again.algo.checkThroughputConstraint(&pb); }));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.bandwidth(pb, "ab"), Across::estimate);
    EXPECT_TRUE(interfacesHoldBandwidths(&pb));
}
