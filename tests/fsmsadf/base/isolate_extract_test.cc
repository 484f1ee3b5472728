// Isolating the scenarios of an application graph and extracting one
// scenario of a scenario graph as a timed SDF graph.
#include <gtest/gtest.h>

#include <memory>

#include "tests/fsmsadf/base/app_test_util.h"
#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/base/graph.h"
#include "sdf/base/algo/repetition_vector.h"
#include "sdf/base/timed/graph.h"
#include "tests/test_util.h"

using namespace FSMSADF;

namespace
{
// Gives a newly read graph on each call. The tests below change rates, processors, channels and
// scenario graphs, so they cannot share one.
std::unique_ptr<Graph> radio()
{
    return apptest::readGraphFile(testutil::dataPath("sdf/two-scenarios.xml"));
}

// One row of the expected channel table: the ends and ports by name, then the port rates and the
// initial tokens.
struct ExpectedChannel
{
    const char *name, *src, *srcPort, *dst, *dstPort;
    unsigned int srcRate, dstRate, tokens;
};

// Name, actors (name, type, the one processor and its time) and channels
// (ends, port names, rates, initial tokens) of an extracted graph.
void expectExtracted(const SDF::TimedSDFgraph *g, const char *name, const int times[3], unsigned int abSrc,
                     unsigned int abDst, unsigned int bcDst)
{
    EXPECT_EQ(name, g->getName());
    EXPECT_EQ("radio", g->getType());
    EXPECT_EQ(0, g->getThroughputConstraint().numerator());
    const char *names[] = {"A", "B", "C"}, *types[] = {"Src", "Mid", "Snk"}, *procs[] = {"arm", "arm", "dsp"};
    // A failing ASSERT in a helper leaves only the helper, not the calling test. It is here so
    // that the loop never indexes past the end of the actors.
    ASSERT_EQ(3u, g->nrActors());
    for (unsigned int i = 0; i < 3; i++)
    {
        // The iterators give the untimed base type. The cast is not checked at run time and relies
        // on the extracted graph holding timed actors.
        const SDF::TimedSDFactor *a = static_cast<const SDF::TimedSDFactor *>(g->actorsBegin()[i]);
        EXPECT_EQ(i, a->getId());
        EXPECT_EQ(names[i], a->getName());
        EXPECT_EQ(types[i], a->getType());
        // Guards the access to the first processor below.
        ASSERT_EQ(1u, a->nrProcessors()) << names[i];
        EXPECT_EQ(procs[i], a->getDefaultProcessor());
        EXPECT_EQ(procs[i], a->processorsBegin()[0]->type);
        EXPECT_EQ(times[i], a->getExecutionTime()) << names[i];
        // The value is 2 to the power 32 minus 1, which does not fit a signed 32-bit int, hence
        // the long long literal.
        EXPECT_EQ(4294967295LL, a->getStateSize());
    }
    // Only both rates of ab and the destination rate of bc depend on the scenario and come in as
    // parameters. The rest of the table holds for both scenarios.
    const ExpectedChannel channels[] = {{"ab", "A", "o", "B", "i", abSrc, abDst, 0},
                                        {"bc", "B", "o", "C", "i", 1, bcDst, 1},
                                        {"loop", "C", "s", "C", "t", 1, 1, 2}};
    ASSERT_EQ(3u, g->nrChannels());
    for (unsigned int i = 0; i < 3; i++)
    {
        const ExpectedChannel &e = channels[i];
        const SDF::TimedSDFchannel *c = static_cast<const SDF::TimedSDFchannel *>(g->channelsBegin()[i]);
        EXPECT_EQ(i, c->getId());
        EXPECT_EQ(e.name, c->getName());
        EXPECT_EQ(e.src, c->getSrcActor()->getName());
        EXPECT_EQ(e.srcPort, c->getSrcPort()->getName());
        EXPECT_EQ(e.dst, c->getDstActor()->getName());
        EXPECT_EQ(e.dstPort, c->getDstPort()->getName());
        EXPECT_EQ(e.srcRate, c->getSrcPort()->getRate()) << e.name;
        EXPECT_EQ(e.dstRate, c->getDstPort()->getRate()) << e.name;
        EXPECT_EQ(e.tokens, c->getInitialTokens());
        // Token sizes are not carried over.
        EXPECT_EQ(-1, c->getTokenSize());
    }
}
} // namespace

TEST(ExtractSDFgraph, EachScenarioOfATwoScenarioApplication)
{
    std::unique_ptr<Graph> app = radio();
    Scenario *s1 = app->getScenario("s1");
    Scenario *s2 = app->getScenario("s2");

    // Only the time of A differs between the scenarios, 3 against 9, so values taken from the
    // wrong scenario show up at once.
    const int times1[] = {3, 5, 7}, times2[] = {9, 5, 7};
    std::unique_ptr<SDF::TimedSDFgraph> g1(app->extractSDFgraph(s1));
    // The name is that of the scenario graph followed directly by that of the scenario: "g" and
    // "s1" give "gs1".
    expectExtracted(g1.get(), "gs1", times1, 2, 1, 2);
    // Goes to the scenario graph directly instead of through the application graph; both ways give
    // the same kind of result.
    std::unique_ptr<SDF::TimedSDFgraph> g2(app->getScenarioGraph("g")->extractSDFgraph(s2));
    expectExtracted(g2.get(), "gs2", times2, 1, 3, 1);

    // The application graph is unchanged, and the extracted graph has the
    // repetition vector of its scenario.
    EXPECT_EQ(2u, app->getScenarioGraphs().size());
    // With ab at 1 to 3 and bc at 1 to 1, A fires three times for each firing of B and C. Both
    // computations have to agree on that, one on the model and one on the extracted graph.
    EXPECT_EQ(computeScenarioRepetitionVector(app->getScenarioGraph("g"), s2),
              SDF::computeRepetitionVector(g2.get()));
}

TEST(ExtractSDFgraph, Errors)
{
    std::unique_ptr<Graph> app = radio();
    Scenario *s1 = app->getScenario("s1");
    ScenarioGraph *g = app->getScenarioGraph("g");
    g->getActor("B")->setExecutionTime(s1, "arm", -4);
    // The delete only frees a result if the call returns one after all; when it throws there is
    // nothing to free.
    EXPECT_EQ("Actor 'B' has a negative execution time in scenario 's1'.",
              apptest::errorOf([&] { delete g->extractSDFgraph(s1); }));
    // The negative time set above is still stored for "arm". The unsupported default processor is
    // what gets reported now.
    g->getActor("B")->setDefaultProcessorType("risc");
    EXPECT_EQ("Actor 'B' does not support processor type 'risc'.",
              apptest::errorOf([&] { delete g->extractSDFgraph(s1); }));

    // Assigning a new graph destroys the old one with everything in it, so g is looked up again
    // and s2 is fetched anew below; the earlier s1 must not be used from here on.
    app = radio();
    g = app->getScenarioGraph("g");
    g->getChannel("bc")->connectDst(nullptr);
    EXPECT_EQ("Channel 'bc' is not connected at both ends.",
              apptest::errorOf([&] { delete g->extractSDFgraph(app->getScenario("s2")); }));
}

TEST(IsolateScenarios, SharedScenarioGraph)
{
    std::unique_ptr<Graph> app = radio();
    Scenario *s1 = app->getScenario("s1");
    Scenario *s2 = app->getScenario("s2");
    ScenarioGraph *shared = app->getScenarioGraph("g");
    ScenarioGraph *spare = app->getScenarioGraph("spare");
    Actor *oldA = shared->getActor("A");
    // Both scenarios run "g", so they are not isolated yet.
    EXPECT_FALSE(app->hasIsolatedScenarios());

    app->isolateScenarios();
    EXPECT_TRUE(app->hasIsolatedScenarios());
    // There is one graph per scenario afterwards, so "spare", which belongs to neither, has left
    // the list. The assertion also guards the two index accesses that follow.
    ASSERT_EQ(2u, app->getScenarioGraphs().size());
    ScenarioGraph *g1 = app->getScenarioGraphs()[0].get();
    ScenarioGraph *g2 = app->getScenarioGraphs()[1].get();
    EXPECT_EQ("g-s1", g1->getName());
    // An isolated graph takes the id of its scenario, not that of the graph it was copied from.
    EXPECT_EQ(s1->getId(), g1->getId());
    EXPECT_EQ("g-s2", g2->getName());
    EXPECT_EQ(s2->getId(), g2->getId());
    EXPECT_EQ(g1, s1->getScenarioGraph());
    EXPECT_EQ(g2, s2->getScenarioGraph());
    EXPECT_EQ(app.get(), g1->getGraph());

    // The removed scenario graphs are still alive (mappings refer to them).
    EXPECT_EQ("g", shared->getName());
    EXPECT_EQ("spare", spare->getName());
    EXPECT_EQ(oldA, shared->getActor("A"));
    // The isolation worked on copies: the shared graph still has its rate stored for s1.
    EXPECT_EQ(2u, oldA->getPorts()[0]->getRate(s1));

    // Each copy holds its scenario's values alone: the rate moves under the
    // default scenario, the lookups give the same either way.
    Scenario *dflt = app->getDefaultScenario();
    EXPECT_EQ(2u, g1->getActor("A")->getPort("o")->getRate(dflt));
    EXPECT_EQ(1u, g2->getActor("A")->getPort("o")->getRate(dflt));
    // The rate of s2 is no longer stored under s2 itself. The lookup finds 3 by falling back on
    // the default scenario.
    EXPECT_EQ(3u, g2->getActor("B")->getPort("i")->getRate(s2));
    EXPECT_EQ(9, g2->getActor("A")->getExecutionTime(s2, "arm"));
    EXPECT_EQ(3, g1->getActor("A")->getExecutionTime(s1, "arm"));
    // Storage distributions stored only under the default scenario move to
    // the isolated scenario.
    EXPECT_TRUE(g1->hasStorageDistributions(s1));
    EXPECT_EQ(1u, g1->getStorageDistributions(s1).size());

    const int times1[] = {3, 5, 7};
    std::unique_ptr<SDF::TimedSDFgraph> e1(app->extractSDFgraph(s1));
    // Extraction appends the scenario name again, so "g-s1" and "s1" give "g-s1s1".
    expectExtracted(e1.get(), "g-s1s1", times1, 2, 1, 2);
    // The entries are for A, B and C. In s1, A produces 2 and B consumes 1, so B fires twice; B
    // produces 1 and C consumes 2, so C fires once. In s2 the same balance gives 3, 1, 1.
    EXPECT_EQ((RepetitionVector{1, 2, 1}), computeScenarioRepetitionVector(g1, s1));
    EXPECT_EQ((RepetitionVector{3, 1, 1}), computeScenarioRepetitionVector(g2, s2));

    // Isolating again replaces every scenario graph once more.
    app->isolateScenarios();
    ASSERT_EQ(2u, app->getScenarioGraphs().size());
    // The suffix is added to the current name without a look at whether it is already there, so
    // names grow with each call.
    EXPECT_EQ("g-s1-s1", app->getScenarioGraphs()[0]->getName());
    EXPECT_EQ("g-s2-s2", app->getScenarioGraphs()[1]->getName());
    EXPECT_EQ("g-s1", g1->getName());
}

TEST(IsolateScenarios, WithoutScenarios)
{
    Graph g(GraphComponent(nullptr, 0, "app"));
    // Without scenarios there are no two that could share a graph, so the answer is true.
    EXPECT_TRUE(g.hasIsolatedScenarios());
    ScenarioGraph *sg = new ScenarioGraph(GraphComponent(&g, 0, "sg"));
    g.addScenarioGraph(sg);
    sg->createActor();
    g.isolateScenarios();
    // The list is rebuilt from the scenarios, and without any it ends up empty. The dropped graph
    // can still be read through the raw pointer.
    EXPECT_TRUE(g.getScenarioGraphs().empty());
    EXPECT_EQ("_a0", sg->getActors()[0]->getName());
    EXPECT_TRUE(g.hasIsolatedScenarios());
}

TEST(IsolateScenarios, OwnScenarioGraphsAndMissingOnes)
{
    apptest::SmallModel m;
    ScenarioGraph *other = new ScenarioGraph(GraphComponent(&m.g, 1, "other"));
    m.g.addScenarioGraph(other);
    // Both scenarios of the small model start on "sg"; this gives s2 a graph of its own.
    m.s2->setScenarioGraph(other);
    EXPECT_TRUE(m.g.hasIsolatedScenarios());
    m.g.isolateScenarios();
    ASSERT_EQ(2u, m.g.getScenarioGraphs().size());
    // Already isolated scenarios are not skipped: each still gets a new copy with the suffix in
    // its name.
    EXPECT_EQ("sg-s1", m.g.getScenarioGraphs()[0]->getName());
    EXPECT_EQ("other-s2", m.g.getScenarioGraphs()[1]->getName());

    m.s1->setScenarioGraph(nullptr);
    // A scenario without a graph stops the isolation with an error that names it. Extraction
    // reports it in the same words.
    EXPECT_EQ("Scenario 's1' has no scenario graph.", apptest::errorOf([&] { m.g.isolateScenarios(); }));
    EXPECT_EQ("Scenario 's1' has no scenario graph.",
              apptest::errorOf([&] { delete m.g.extractSDFgraph(m.s1); }));
}
