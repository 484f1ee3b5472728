// An actor whose smallest time slice is larger than the free wheel of a
// processor, on both platform types: the binding to tiles offers no
// candidate that puts the actor there, and the schedule construction drops
// a candidate that does, saying why.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fsmsadf/resource_allocation/flow/varnel_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;

namespace
{

// The loop application (a: 12 units, b: 6) on the narrow-wheel platform,
// with "initial" and one candidate "0" that puts both actors on t0.
struct NarrowWheel
{
    NarrowWheel()
        : app(apptest::readGraphFile(testutil::dataPath("schedules/loop-app.xml"))),
          arch(plattest::readArchFile(testutil::dataPath("limits/narrow-wheel-arch.xml")))
    {
        s = app->getScenario("s");
        for (const char *name : {"initial", "0"})
            bindings.push_back(
                std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0, name), arch.get(), app.get(), true));
        PlatformBinding &candidate = *bindings.back();
        ScenarioGraph *g = s->getScenarioGraph();
        for (const char *actor : {"a", "b"})
            plattest::processorBinding(candidate, "t0")->addActor(s, g->getActor(actor));
        for (const char *channel : {"ab", "ba"})
        {
            BufferSizeVector sizes;
            sizes[BufferLocation::Mem] = 2;
            candidate.getConstraints()->getConstraints(s)->getConstraints(g->getChannel(channel))->setBufferSize(sizes);
        }
    }
    void init(TileBindingAlgoBase &algo)
    {
        algo.setApplicationGraph(app.get());
        algo.setPlatformGraph(arch.get());
        algo.setPlatformBindings(&bindings);
        algo.init();
    }

    std::unique_ptr<Graph> app;
    std::unique_ptr<PlatformGraph> arch;
    PlatformBindings bindings;
    Scenario *s;
};

struct Case
{
    const char *platform;
    int need; // a's smallest slice on the platform type
};
const Case cases[] = {{"Virtual", 13}, {"Varnel", 18}};

// The algorithm of the case's platform type, initialised on w.
std::unique_ptr<TileBindingAlgoBase> algoOn(NarrowWheel &w, const Case &c)
{
    std::unique_ptr<TileBindingAlgoBase> algo;
    if (std::string(c.platform) == "Varnel")
        algo = std::make_unique<TileBindingAlgoVarnelPlatform>();
    else
        algo = std::make_unique<TileBindingAlgoVirtualPlatform>();
    w.init(*algo);
    return algo;
}

} // namespace

TEST(SliceBeyondWheel, NoCandidatePutsTheActorThere)
{
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.platform);
        NarrowWheel w;
        std::unique_ptr<TileBindingAlgoBase> algo = algoOn(w, c);
        std::unique_ptr<GraphBindingBase> empty(algo->createGraphBinding(w.bindings.front().get()));
        ScenarioGraph *g = w.s->getScenarioGraph();

        // a needs more than the 10 units of p0; b (7 or 9) fits on both.
        std::list<ActorBinding> forA = algo->getCandidateActorBindings(empty.get(), g->getActor("a"));
        ASSERT_EQ(forA.size(), 1u);
        EXPECT_EQ(forA.front().processor->getName(), "p1");
        EXPECT_EQ(algo->getCandidateActorBindings(empty.get(), g->getActor("b")).size(), 2u);

        // Other applications leave 90 of p1's wheel: still enough.
        plattest::processorBinding(*empty->getPlatformBinding(), "t1")->setWheelsizeUsedForOtherGraphs(10);
        EXPECT_EQ(algo->getCandidateActorBindings(empty.get(), g->getActor("a")).size(), 1u);
        // 100 - need + 1 leaves one unit too few.
        ProcessorBinding *p1 = plattest::processorBinding(*empty->getPlatformBinding(), "t1");
        p1->setWheelsizeUsedForOtherGraphs(100 - c.need + 1);
        EXPECT_TRUE(algo->getCandidateActorBindings(empty.get(), g->getActor("a")).empty());
    }
}

TEST(SliceBeyondWheel, ScheduleConstructionDropsTheCandidate)
{
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.platform);
        NarrowWheel w;
        std::unique_ptr<TileBindingAlgoBase> algo = algoOn(w, c);
        testing::internal::CaptureStderr();
        bool stored = algo->constructTileSchedules(2);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(stored);
        EXPECT_NE(err.find("Actor 'a' needs a time slice of " + std::to_string(c.need) +
                           " on processor 't0.p0', whose free wheel is 10: binding '0' is dropped."),
                  std::string::npos)
            << err;
        // No slice was tried.
        EXPECT_EQ(err.find("Set time slice"), std::string::npos) << err;
        ASSERT_EQ(w.bindings.size(), 1u);
        EXPECT_EQ(w.bindings.front()->getName(), "initial");
    }
}
