// The schedule construction per tile of both platform types, with the
// throughput analysis replaced by a rule on the tried slice: the smallest
// slices, the tries of the Varnel descent and the Virtual bisection, the
// naming of met tries over candidates, the ends of searches that would
// repeat one try for ever, and tries that cannot be analysed.
#include <gtest/gtest.h>

#include <functional>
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
using apptest::errorOf;

namespace
{

struct ProcessorSettings
{
    int wheel = 100;
    int cso = 0;
    int slotLength = 0;
    bool preemptive = true;
    int usedByOthers = 0;
};

// Tiles t0, t1, ... with one "cpu" processor p0, p1, ... each and a
// connection from every tile to the next.
std::string archText(const std::vector<ProcessorSettings> &tiles)
{
    std::string text = "<ryvo type=\"fsmsadf\"><architectureGraph name=\"arch\">";
    for (size_t i = 0; i < tiles.size(); i++)
    {
        const ProcessorSettings &p = tiles[i];
        std::string n = std::to_string(i);
        text += "<tile name=\"t" + n + "\"><processor name=\"p" + n + "\" type=\"cpu\">" +
                "<arbitration type=\"TDMA\" wheelsize=\"" + std::to_string(p.wheel) + "\" contextSwitchOverhead=\"" +
                std::to_string(p.cso) + "\" slotLength=\"" + std::to_string(p.slotLength) + "\" preemptive=\"" +
                (p.preemptive ? "true" : "false") + "\"/></processor>" +
                "<memory name=\"m" + n + "\" size=\"1000\" type=\"data\"/>" + "<networkInterface name=\"ni" + n +
                "\" nrInConnections=\"4\" nrOutConnections=\"4\" inBandwidth=\"100\" outBandwidth=\"100\"/></tile>";
    }
    for (size_t i = 0; i + 1 < tiles.size(); i++)
    {
        std::string a = std::to_string(i), b = std::to_string(i + 1);
        text += "<connection name=\"c" + a + b + "\" srcTile=\"t" + a + "\" srcNetworkInterface=\"ni" + a +
                "\" dstTile=\"t" + b + "\" dstNetworkInterface=\"ni" + b + "\" latency=\"1\"/>";
    }
    return text + "</architectureGraph></ryvo>";
}

// The flow's inputs: the loop application, the platform and the list
// "initial" plus one candidate per entry of `candidates`, each giving the
// tile of a and of b.
struct Flow
{
    Flow(const std::vector<ProcessorSettings> &tiles, std::vector<std::pair<int, int>> candidates = {{0, 0}})
        : app(apptest::readGraphFile(testutil::dataPath("schedules/loop-app.xml"))),
          arch(plattest::readArchString(archText(tiles)))
    {
        s = app->getScenario("s");
        bindings.push_back(std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0, "initial"), arch.get(),
                                                             app.get(), true));
        for (size_t i = 0; i < candidates.size(); i++)
        {
            auto pb = std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0, CString((unsigned int)i)),
                                                        arch.get(), app.get(), true);
            Actor *a = actor("a");
            Actor *b = actor("b");
            processorBinding(*pb, candidates[i].first)->addActor(s, a);
            processorBinding(*pb, candidates[i].second)->addActor(s, b);
            for (size_t t = 0; t < tiles.size(); t++)
                processorBinding(*pb, int(t))->setWheelsizeUsedForOtherGraphs(tiles[t].usedByOthers);
            ScenarioBindingConstraints *sc = pb->getConstraints()->getConstraints(s);
            for (const char *c : {"ab", "ba"})
            {
                BufferSizeVector sizes;
                sizes[BufferLocation::Src] = 1;
                sizes[BufferLocation::Dst] = 1;
                sizes[BufferLocation::Mem] = 2;
                sc->getConstraints(channel(c))->setBufferSize(sizes);
            }
            if (candidates[i].first != candidates[i].second)
            {
                Connection *conn = arch->getConnections().front().get();
                pb->getConnectionBinding(conn)->addChannel(s, channel("ab"));
                pb->getConnectionBinding(conn)->addChannel(s, channel("ba"));
            }
            bindings.push_back(std::move(pb));
        }
    }
    Actor *actor(const char *name) const { return s->getScenarioGraph()->getActor(name); }
    Channel *channel(const char *name) const { return s->getScenarioGraph()->getChannel(name); }
    ProcessorBinding *processorBinding(const PlatformBinding &pb, int tile) const
    {
        const std::string id = std::to_string(tile);
        return plattest::processorBinding(pb, ("t" + id).c_str());
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> list;
        for (const auto &pb : bindings)
            list.push_back(pb->getName());
        return list;
    }

    std::unique_ptr<Graph> app;
    std::unique_ptr<PlatformGraph> arch;
    PlatformBindings bindings;
    Scenario *s;
};

// An algorithm whose throughput check records p0's slice of each try and
// meets the constraint when `meets` says so.
template <class Algo> struct Probe : Algo
{
    std::function<bool(int)> meets = [](int) { return true; };
    std::vector<int> tries;
    Flow *flow = nullptr;

    double analyzeThroughput(PlatformBinding *binding) override
    {
        int slice = flow->processorBinding(*binding, 0)->getAllocatedTimeSlice(flow->s);
        tries.push_back(slice);
        return meets(slice) ? 1.0 : 0.0;
    }
};

// Runs state 7 on the flow; standard error goes to `err`.
template <class Algo> bool run(Probe<Algo> &algo, Flow &flow, unsigned int maxNrBindings, std::string *err = nullptr)
{
    algo.flow = &flow;
    algo.setApplicationGraph(flow.app.get());
    algo.setPlatformGraph(flow.arch.get());
    algo.setPlatformBindings(&flow.bindings);
    algo.init();
    testing::internal::CaptureStderr();
    bool result = false;
    try
    {
        result = algo.constructTileSchedules(maxNrBindings);
    }
    catch (...)
    {
        testing::internal::GetCapturedStderr();
        throw;
    }
    std::string text = testing::internal::GetCapturedStderr();
    if (err != nullptr)
        *err = text;
    return result;
}

typedef Probe<TileBindingAlgoVirtualPlatform> VirtualProbe;
typedef Probe<TileBindingAlgoVarnelPlatform> VarnelProbe;
typedef std::vector<int> Tries;
typedef std::vector<std::string> Names;

} // namespace

TEST(TileSchedulesSmallestSlice, PerPlatformType)
{
    Flow flow({{100, 3, 5, true}, {100, 3, 5, false}});
    Processor *preemptive = flow.arch->getTile("t0")->getProcessors().front().get();
    Processor *nonPreemptive = flow.arch->getTile("t1")->getProcessors().front().get();
    Actor *a = flow.actor("a"); // 12 units on "cpu"
    VarnelSearchRule varnel;
    VirtualSearchRule virt;
    EXPECT_EQ(varnel.smallestSlice(preemptive, a, flow.s), 8);
    EXPECT_EQ(virt.smallestSlice(preemptive, a, flow.s), 4);
    EXPECT_EQ(varnel.smallestSlice(nonPreemptive, a, flow.s), 24);
    EXPECT_EQ(virt.smallestSlice(nonPreemptive, a, flow.s), 15);

    // On a preemptive processor the execution time is not needed.
    preemptive->setType("gpu");
    EXPECT_EQ(varnel.smallestSlice(preemptive, a, flow.s), 8);
    nonPreemptive->setType("gpu");
    EXPECT_EQ(errorOf([&] { virt.smallestSlice(nonPreemptive, a, flow.s); }),
              "Actor 'a' does not support processor type 'gpu'.");
}

TEST(TileSchedulesVirtual, BisectsWhileTheConstraintHolds)
{
    // Smallest slice 9 + 1 = 10, largest the whole wheel of 100.
    Flow flow({{100, 9}});
    VirtualProbe algo;
    std::string err;
    EXPECT_TRUE(run(algo, flow, 2, &err));
    EXPECT_EQ(algo.tries, (Tries{55, 32, 21, 15, 12, 11}));
    // Smaller slices dominate: the last try remains, named by its order.
    EXPECT_EQ(flow.names(), (Names{"initial", "5"}));
    EXPECT_EQ(flow.processorBinding(*flow.bindings.back(), 0)->getAllocatedTimeSlice(flow.s), 11);
    EXPECT_NE(err.find("Creating schedule for binding '0'"), std::string::npos);
    EXPECT_NE(err.find("Set time slice in scenario 's' on processor 't0.p0' to 55 time-units"), std::string::npos);
    EXPECT_NE(err.find("Pareto quantities of mapping '5'\n"), std::string::npos);
    // The stored binding carries its static-order schedule.
    const StaticOrderSchedule &schedule = flow.processorBinding(*flow.bindings.back(), 0)->getStaticOrderSchedule(flow.s);
    ASSERT_EQ(schedule.size(), 2u);
    EXPECT_EQ(schedule.front().getActor()->getName(), "a");
    EXPECT_EQ(schedule.getStartOfPeriodicRegime(), 0);
}

TEST(TileSchedulesVirtual, ConstraintNeverMet)
{
    Flow flow({{100, 9}});
    VirtualProbe algo;
    algo.meets = [](int) { return false; };
    std::string err;
    EXPECT_FALSE(run(algo, flow, 2, &err));
    EXPECT_EQ(algo.tries, (Tries{55, 77, 88, 94, 97, 98, 99}));
    EXPECT_EQ(flow.names(), (Names{"initial"}));
    EXPECT_EQ(err.find("Pareto quantities"), std::string::npos);
}

TEST(TileSchedulesNoSliceLeft, TriesMissAndTheSearchEnds)
{
    // A wheel taken by other applications, and a processor without a
    // wheel: no slice fits, so the candidate is dropped before any try
    // (on Varnel the processor without a wheel needs no more than it has,
    // and its tries miss without an analysis until the slices stop
    // changing).
    ProcessorSettings taken;
    taken.cso = 9;
    taken.slotLength = 2;
    taken.usedByOthers = 100;
    ProcessorSettings noWheel;
    noWheel.wheel = 0;
    for (const ProcessorSettings &settings : {taken, noWheel})
    {
        Flow virtualFlow({settings});
        VirtualProbe virt;
        std::string err;
        EXPECT_FALSE(run(virt, virtualFlow, 2, &err));
        EXPECT_TRUE(virt.tries.empty());
        EXPECT_NE(err.find("Actor 'a' needs a time slice of " + std::to_string(settings.cso + 1) +
                           " on processor 't0.p0', whose free wheel is 0: binding '0' is dropped."),
                  std::string::npos)
            << err;
        EXPECT_EQ(virtualFlow.names(), (Names{"initial"}));

        Flow varnelFlow({settings});
        VarnelProbe varnel;
        EXPECT_FALSE(run(varnel, varnelFlow, 2));
        EXPECT_TRUE(varnel.tries.empty());
    }
}

TEST(TileSchedulesVarnel, DescendsBySlotAndOverhead)
{
    // Slot 5 plus overhead 3: 40, 32, 24, 16, 8, then the next maximum is 0.
    Flow flow({{40, 3, 5}});
    VarnelProbe algo;
    EXPECT_TRUE(run(algo, flow, 2));
    EXPECT_EQ(algo.tries, (Tries{40, 32, 24, 16, 8}));
    EXPECT_EQ(flow.names(), (Names{"initial", "4"}));

    // The first missed try ends the descent.
    Flow missing({{40, 3, 5}});
    VarnelProbe stops;
    stops.meets = [](int slice) { return slice >= 24; };
    EXPECT_TRUE(run(stops, missing, 2));
    EXPECT_EQ(stops.tries, (Tries{40, 32, 24, 16}));
    EXPECT_EQ(missing.names(), (Names{"initial", "2"}));
}

TEST(TileSchedulesVarnel, StepOfZeroEnds)
{
    // Slot length and overhead 0: no slot holds any work, so the try
    // misses without an analysis and its follow-up would be the same.
    Flow flow({{100, 0, 0}});
    VarnelProbe algo;
    EXPECT_FALSE(run(algo, flow, 2));
    EXPECT_TRUE(algo.tries.empty());

    // Actors without work meet the constraint; the next try would again
    // be the same one.
    Flow idle({{100, 0, 0}});
    for (const char *name : {"a", "b"})
        idle.actor(name)->setExecutionTime(idle.app->getDefaultScenario(), "cpu", 0);
    VarnelProbe met;
    EXPECT_TRUE(run(met, idle, 2));
    EXPECT_EQ(met.tries, (Tries{100}));
}

TEST(TileSchedulesVarnel, IdleProcessorGivesOneTry)
{
    Flow flow({{40, 3, 5}, {40, 3, 5}});
    VarnelProbe algo;
    std::string err;
    EXPECT_TRUE(run(algo, flow, 2, &err));
    EXPECT_EQ(algo.tries, (Tries{40}));
    EXPECT_NE(err.find("Set time slice in scenario 's' on processor 't1.p1' to 0 time-units"), std::string::npos);
    EXPECT_EQ(flow.names(), (Names{"initial", "0"}));
}

TEST(TileSchedulesVarnel, NamesCountOverCandidates)
{
    // Two candidates, two met tries each (16, then 8): 0 and 1, 2 and 3;
    // pruning keeps the smaller slice of each.
    Flow flow({{16, 3, 5}}, {{0, 0}, {0, 0}});
    VarnelProbe algo;
    std::string err;
    EXPECT_TRUE(run(algo, flow, 2, &err));
    EXPECT_EQ(algo.tries, (Tries{16, 8, 16, 8}));
    EXPECT_EQ(flow.names(), (Names{"initial", "1", "3"}));
    EXPECT_LT(err.find("Pareto quantities of mapping '1'"), err.find("Pareto quantities of mapping '3'"));
}

TEST(TileSchedulesVarnel, NonPreemptiveSlotLengthZeroIsAnError)
{
    Flow flow({{40, 3, 0, false}});
    VarnelProbe algo;
    EXPECT_EQ(errorOf([&] { run(algo, flow, 2); }),
              "Processor 't0.p0' is not preemptive and has slot length 0: the time slice that actor 'a' needs "
              "cannot be computed.");
    // The flow's list is unchanged.
    EXPECT_EQ(flow.names(), (Names{"initial", "0"}));
}

TEST(TileSchedulesVarnel, SourceBufferBelowTheInitialTokensMisses)
{
    // a on t0, b on t1: ba (one initial token) crosses with a source buffer
    // of one token, then of none.
    Flow fits({{40, 3, 5}, {40, 3, 5}}, {{0, 1}});
    VarnelProbe one;
    EXPECT_TRUE(run(one, fits, 2));

    Flow flow({{40, 3, 5}, {40, 3, 5}}, {{0, 1}});
    BufferSizeVector sizes;
    sizes[BufferLocation::Src] = 0;
    sizes[BufferLocation::Dst] = 1;
    flow.bindings.back()->getConstraints()->getConstraints(flow.s)->getConstraints(flow.channel("ba"))->setBufferSize(
        sizes);
    VarnelProbe algo;
    std::string err;
    EXPECT_FALSE(run(algo, flow, 2, &err));
    EXPECT_TRUE(algo.tries.empty());
    EXPECT_NE(err.find("The source buffer of channel 'ba' in scenario 's' (0 tokens) cannot hold its 1 initial "
                       "tokens."),
              std::string::npos)
        << err;
}
