// A starting mapping is read before the scenarios are isolated, so its
// bindings refer to the actors and channels of the shared scenario graph.
// Re-keyed to the isolated copies by name, it keeps every binding, clones
// and writes without error, and its pinned actors are found as bound.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

TEST(MappingIsolation, StartingMappingSurvivesIsolation)
{
    plattest::TwoTileModel m;
    auto b = m.readMappingFile(testutil::dataPath("platform/mapping-full.xml"));
    const std::string before = plattest::writeMapping(*b);
    ScenarioGraph *shared = m.scenario("s1")->getScenarioGraph();

    m.app->isolateScenarios();
    ASSERT_NE(m.scenario("s1")->getScenarioGraph(), shared);
    b->rebindToScenarioGraphs();

    for (const char *name : {"s1", "s2"})
    {
        Scenario *s = m.scenario(name);
        ScenarioGraph *sg = s->getScenarioGraph();
        Actor *a = sg->getActor("a");
        Channel *ab = sg->getChannel("ab");
        // Pinned actors are found as bound: the allocation binds them no
        // second time.
        EXPECT_EQ(b->getProcessorBinding(s, a), plattest::processorBinding(*b, "t0")) << name;
        EXPECT_TRUE(plattest::tileBinding(*b, "t0")->getMemoryBinding()->hasActor(s, a)) << name;
        ScenarioBindingConstraints *sc = b->getConstraints()->getConstraints(s);
        ASSERT_TRUE(sc->hasConstraints(ab)) << name;
        EXPECT_EQ(sc->getConstraints(ab)->getChannel(), ab);
        EXPECT_EQ(sc->getChannelConstraints().size(), 2u);
        EXPECT_EQ(plattest::processorBinding(*b, "t0")->getStaticOrderSchedule(s)[0].getActor(), a) << name;
    }
    Scenario *s1 = m.scenario("s1");
    Channel *ab1 = s1->getScenarioGraph()->getChannel("ab");
    EXPECT_TRUE(plattest::niBinding(*b, "t0")->hasOutChannel(s1, ab1));
    EXPECT_TRUE(b->getConnectionBindings()[0]->hasChannel(s1, ab1));
    EXPECT_TRUE(plattest::tileBinding(*b, "t1")->getMemoryBinding()->hasChannel(s1, ab1));
    EXPECT_EQ(plattest::tileBinding(*b, "t1")->getMemoryBinding()->getActorBindings()[s1].front().actor,
              s1->getScenarioGraph()->getActor("b"));

    // What the allocation does next: clone the binding and bind every actor
    // that is not bound yet.
    std::unique_ptr<PlatformBinding> c(b->clone(GraphComponent(nullptr, 0, "initial")));
    for (Scenario *s : m.app->getScenarios())
        for (const auto &a : s->getScenarioGraph()->getActors())
            if (c->getProcessorBinding(s, a.get()) == nullptr)
                plattest::processorBinding(*c, "t1")->addActor(s, a.get());

    EXPECT_EQ(errorOf([&] { plattest::writeMapping(*c); }), "");
    EXPECT_EQ(plattest::writeMapping(*c), before);
    EXPECT_EQ(plattest::writeMapping(*b), before);
}

TEST(MappingIsolation, RebindingWithoutIsolationChangesNothing)
{
    plattest::TwoTileModel m;
    auto b = m.readMappingFile(testutil::dataPath("platform/mapping-full.xml"));
    const std::string before = plattest::writeMapping(*b);
    b->rebindToScenarioGraphs();
    EXPECT_EQ(plattest::writeMapping(*b), before);
    Actor *a = m.actor("s1", "a");
    EXPECT_EQ(b->getProcessorBinding(m.scenario("s1"), a), plattest::processorBinding(*b, "t0"));
}
