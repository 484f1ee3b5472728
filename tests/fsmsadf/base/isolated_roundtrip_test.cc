// A graph written after its scenarios were isolated reads back with the
// rates each isolated scenario graph had: the default properties, which go
// by actor name to every scenario graph, must not carry one graph's port
// rates over to its namesakes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/fsmsadf/base/app_test_util.h"
#include "fsmsadf/base/actor.h"
#include "fsmsadf/base/port.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/base/scenariograph.h"
#include "tests/test_util.h"

namespace
{
// "graph/actor.port" -> rate in the scenario that runs the graph.
std::map<std::string, unsigned int> ratesPerGraph(const FSMSADF::Graph &g)
{
    std::map<std::string, unsigned int> rates;
    for (FSMSADF::Scenario *s : g.getScenarios())
    {
        FSMSADF::ScenarioGraph *sg = s->getScenarioGraph();
        for (const auto &a : sg->getActors())
            for (const auto &p : a->getPorts())
                rates[sg->getName() + "/" + a->getName() + "." + p->getName()] = p->getRate(s);
    }
    return rates;
}
} // namespace

TEST(IsolatedRoundTripTest, PortRatesSurviveWritingAndReading)
{
    auto g = apptest::readGraphFile(testutil::dataPath("sdf/two-scenarios.xml"));
    g->isolateScenarios();
    const auto before = ratesPerGraph(*g);
    // The isolated graphs differ in rates of same-named actors.
    ASSERT_NE(before.at("g-s1/A.o"), before.at("g-s2/A.o"));

    const std::string written = apptest::writeGraph(*g);
    auto back = apptest::readGraphString(written);
    EXPECT_TRUE(back->hasIsolatedScenarios());
    EXPECT_EQ(ratesPerGraph(*back), before);
    EXPECT_EQ(apptest::writeGraph(*back), written);
}
