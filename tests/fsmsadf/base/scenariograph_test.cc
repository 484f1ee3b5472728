// Scenario graphs: ids and generated names, lookups, removal, the
// properties of one scenario and storage distributions per scenario.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using namespace apptest;

namespace
{
void readProperties(ScenarioGraph *sg, Scenario *s, const std::string &children)
{
    // Wraps the given elements in a scenario element, as the reader takes its properties from the
    // children. The parsed element is a temporary that is gone after this statement.
    sg->readPropertiesXML(s, parseElement("<scenario>" + children + "</scenario>").get());
}

// Gives the text of a scenario element made here. The graph only adds children to it, so a
// scenario without anything to write gives "<scenario/>".
std::string writeProperties(const ScenarioGraph *sg, Scenario *s)
{
    CXmlNodePtr node(CNewNode("scenario"));
    sg->writePropertiesXML(s, node.get());
    return elementText(node.get());
}

// Template for a single distribution on channel "c"; the percent sign marks the place of the size.
const char *const distribution =
    "<storageDistributions><storageDistribution thr=\"1\"><channel name=\"c\" sz=\"%\"/></storageDistribution>"
    "</storageDistributions>";

std::string distributionOf(const char *size)
{
    // Works on a copy, so the template keeps its marker for the next call.
    std::string d = distribution;
    return d.replace(d.find('%'), 1, size);
}
} // namespace

TEST(ScenarioGraph, IdsAndGeneratedNames)
{
    std::unique_ptr<Graph> g = readGraphFile(testutil::dataPath("appgraph/full.xml"));
    ScenarioGraph *sg = g->getScenarioGraph("main");
    // Ids are expected to equal the position in the list, for actors and channels separately.
    unsigned int id = 0;
    for (const auto &a : sg->getActors())
        EXPECT_EQ(a->getId(), id++);
    id = 0;
    for (const auto &c : sg->getChannels())
        EXPECT_EQ(c->getId(), id++);

    Actor *fourth = sg->createActor();
    // The file has three actors, so the new one gets id 3, and its generated name is built from
    // that id. The names of the new channel and ports below follow the same pattern.
    EXPECT_EQ(fourth->getName(), "_a3");
    EXPECT_EQ(fourth->getId(), 3u);
    // "in" and "dec" have 2 and 3 ports: the new ones get ids 2 and 3.
    Channel *c = sg->createChannel(sg->getActor("in"), sg->getActor("dec"));
    EXPECT_EQ(c->getName(), "_ch3");
    EXPECT_EQ(c->getSrcPort()->getName(), "_p2");
    EXPECT_EQ(c->getSrcPort()->getType(), Port::Out);
    EXPECT_EQ(c->getDstPort()->getName(), "_p3");
    // The new port has just the rate given by its constructor.
    EXPECT_EQ(c->getDstPort()->getRates().size(), 1u);
    EXPECT_EQ(c->getInitialTokens(), 0u);
    EXPECT_TRUE(c->getTokenSizes().empty());
}

TEST(ScenarioGraph, LookupsAndRemoval)
{
    SmallModel m;
    Actor *a = m.sg->createActor();
    Actor *b = m.sg->createActor();
    Channel *c = m.sg->createChannel(a, b);
    // The u suffix picks the lookup by id instead of the one by name.
    EXPECT_EQ(m.sg->getActor(1u), b);
    EXPECT_EQ(m.sg->getChannel("_ch0"), c);
    EXPECT_EQ(m.sg->getChannel(0u), c);
    EXPECT_TRUE(m.sg->hasActor("_a0"));
    EXPECT_FALSE(m.sg->hasChannel("x"));
    EXPECT_EQ(errorOf([&] { m.sg->getActor("x"); }), "Graph 'sg' has no actor with name 'x'.");
    EXPECT_EQ(errorOf([&] { m.sg->getActor(5u); }), "Graph 'sg' has no actor with id '5'.");
    EXPECT_EQ(errorOf([&] { m.sg->getChannel("x"); }), "Graph 'sg' has no channel with name 'x'.");
    EXPECT_EQ(errorOf([&] { m.sg->getChannel(5u); }), "Graph 'sg' has no channel with id '5'.");
    // Removing something unknown throws as well, but with a shorter text than the lookups.
    EXPECT_EQ(errorOf([&] { m.sg->removeActor("x"); }), "Graph 'sg' has no actor 'x'.");
    EXPECT_EQ(errorOf([&] { m.sg->removeChannel("x"); }), "Graph 'sg' has no channel 'x'.");

    // The removed channel is deleted; its ports are free again.
    m.sg->removeChannel("_ch0");
    EXPECT_TRUE(m.sg->getChannels().empty());
    EXPECT_FALSE(a->getPort("_p0")->isConnected());
    EXPECT_FALSE(b->getPort("_p0")->isConnected());

    // The removed actor is handed over alive.
    std::unique_ptr<Actor> taken = m.sg->removeActor("_a1");
    EXPECT_EQ(taken.get(), b);
    EXPECT_EQ(m.sg->getActors().size(), 1u);
}

TEST(ScenarioGraph, PropertiesOfOneScenario)
{
    SmallModel m;
    Actor *a = m.sg->createActor(GraphComponent(m.sg, 0, "a"));
    m.sg->createChannel(GraphComponent(m.sg, 0, "c"));
    // Unknown actors and channels are skipped; other elements ignored.
    readProperties(m.sg, m.s1,
                   "<actorProperties actor=\"nobody\"><processor type=\"arm\"><executionTime time=\"1\"/>"
                   "</processor></actorProperties><channelProperties channel=\"none\"/><other/>"
                   "<actorProperties actor=\"a\"><processor type=\"arm\"><executionTime time=\"3\"/></processor>"
                   "</actorProperties><channelProperties channel=\"c\"><tokenSize sz=\"2\"/><tokenSize sz=\"5\"/>"
                   "</channelProperties><channelProperties channel=\"c\"><tokenSize/></channelProperties>" +
                       distributionOf("1") + distributionOf("4"));
    EXPECT_EQ(a->getExecutionTime(m.s1, "arm"), 3);
    // The first tokenSize element of "c" counts, so 5 is ignored. The later element without a size
    // does not change the 2 either.
    EXPECT_EQ(m.sg->getChannel("c")->getTokenSize(m.s1), 2u);
    // The second storageDistributions element replaces the first.
    ASSERT_EQ(m.sg->getStorageDistributions(m.s1).size(), 1u);
    EXPECT_EQ(m.sg->getStorageDistributions(m.s1).begin()->getSize(), 4u);
}

TEST(ScenarioGraph, StorageDistributionsFallBackOnTheDefault)
{
    SmallModel m;
    EXPECT_FALSE(m.sg->hasStorageDistributions(m.s1));
    // Without any distributions the getter throws, so callers should ask hasStorageDistributions
    // first. Writing simply leaves the element out.
    EXPECT_EQ(errorOf([&] { m.sg->getStorageDistributions(m.s1); }),
              "Scenario graph 'sg' has no storage distributions.");
    EXPECT_EQ(writeProperties(m.sg, m.s1), "<scenario/>\n");

    readProperties(m.sg, m.dflt, distributionOf("7"));
    EXPECT_TRUE(m.sg->hasStorageDistributions(m.s2));
    // The addresses are compared: the fallback returns the default's own set, not a copy, so a
    // change to it would show in each scenario that falls back on it.
    EXPECT_EQ(&m.sg->getStorageDistributions(m.s2), &m.sg->getStorageDistributions(m.dflt));
    // Written for s1 from the default ones.
    EXPECT_NE(writeProperties(m.sg, m.s1).find("<channel name=\"c\" sz=\"7\"/>"), std::string::npos);

    StorageDistributions own;
    m.sg->setStorageDistributions(m.s1, own);
    // An entry that exists but is empty still counts as the scenario's own and hides the default
    // distribution of size 7.
    EXPECT_TRUE(m.sg->getStorageDistributions(m.s1).empty());
}

TEST(ScenarioGraph, PersistentTokenMapCountsOverTheWholeGraph)
{
    SmallModel m;
    Actor *a = m.sg->createActor();
    Channel *c1 = m.sg->createChannel(a, a);
    Channel *c2 = m.sg->createChannel(a, a);
    c1->setPersistentTokenNames(CStrings{"p", "q"});
    c2->setPersistentTokenNames(CStrings{"p"});
    ScenarioGraph::PersistentTokenMap tokens = m.sg->getPersistentTokenMap();
    ASSERT_EQ(tokens.size(), 2u);
    // Each name maps to a channel and a number. Here c1 gives p the number 1, then c2 gives it 2
    // and takes over as the channel. q occurs only on c1 and stays at 1.
    EXPECT_EQ(tokens["p"], std::make_pair(c2, 2u));
    EXPECT_EQ(tokens["q"], std::make_pair(c1, 1u));
}

TEST(ScenarioGraph, CloneNeedsTheScenariosInTheNewGraph)
{
    SmallModel m;
    readProperties(m.sg, m.s2, distributionOf("3"));
    Graph bare;
    // Distributions are stored per scenario and mapped by name, so the clone fails when the target
    // has no s2.
    EXPECT_EQ(errorOf([&] { std::unique_ptr<ScenarioGraph> c(m.sg->clone(GraphComponent(&bare, 0))); }),
              "Graph does not contain a scenario with name 's2'.");
    SmallModel other;
    std::unique_ptr<ScenarioGraph> c(m.sg->clone(GraphComponent(&other.g, 0)));
    EXPECT_TRUE(c->hasStorageDistributions(other.s2));
    // Only s2 had distributions. That s1 has none shows that they were not stored under the
    // default scenario, where s1 would find them too.
    EXPECT_FALSE(c->hasStorageDistributions(other.s1));

    std::unique_ptr<ScenarioGraph> shell(m.sg->copyAs(GraphComponent(&other.g, 1, "x")));
    // As with graphs, copyAs keeps the source's name over the "x" in the argument, and the
    // distributions stay behind.
    EXPECT_EQ(shell->getName(), "sg");
    EXPECT_FALSE(shell->hasStorageDistributions(other.s2));
}

// Lookups by name go through an index once a list is long: renames,
// removals and namesakes must give what a scan gives (the first match), and
// a clone links its channels to its own ports.
TEST(ScenarioGraph, NameLookupsFollowRenamesAndRemovals)
{
    SmallModel m;
    std::vector<Actor *> actors;
    for (unsigned int i = 0; i < 20; i++)
        actors.push_back(m.sg->createActor(GraphComponent(m.sg, i, "a" + CString(i))));
    // Makes six channels, from a13 to a14 up to a18 to a19, named _ch0 to _ch5. Their actors are
    // neither renamed nor removed below, so the channels stay linked throughout.
    for (unsigned int i = 13; i + 1 < 20; i++)
        m.sg->createChannel(actors[i], actors[i + 1]);
    // A lookup before the first rename, so that an index made by now has to notice that names
    // changed since.
    EXPECT_EQ(m.sg->getActor("a7"), actors[7]);

    actors[7]->setName("seven");
    EXPECT_EQ(m.sg->getActor("seven"), actors[7]);
    EXPECT_FALSE(m.sg->hasActor("a7"));
    // A namesake later in the list does not hide the first one.
    actors[12]->setName("seven");
    EXPECT_EQ(m.sg->getActor("seven"), actors[7]);
    // A namesake earlier in the list takes the lookup over.
    actors[3]->setName("seven");
    // Now actors 3, 7 and 12 share the name, and the first in the list wins, although it was the
    // last to be renamed.
    EXPECT_EQ(m.sg->getActor("seven"), actors[3]);
    std::unique_ptr<Actor> taken = m.sg->removeActor("seven");
    EXPECT_EQ(taken.get(), actors[3]);
    // Removal takes the first match, actor 3. The name must then lead to the next one, not to the
    // removed actor.
    EXPECT_EQ(m.sg->getActor("seven"), actors[7]);
    m.sg->getChannel("_ch4")->setName("renamed");
    EXPECT_FALSE(m.sg->hasChannel("_ch4"));
    // Removal by name has to see the rename too.
    m.sg->removeChannel("renamed");
    EXPECT_FALSE(m.sg->hasChannel("renamed"));

    std::unique_ptr<ScenarioGraph> copy(m.sg->clone(GraphComponent(&m.g, 1, "copy")));
    for (const auto &c : copy->getChannels())
    {
        EXPECT_EQ(c->getSrcActor()->getScenarioGraph(), copy.get()) << c->getName();
        EXPECT_EQ(c->getSrcActor()->getName(), m.sg->getChannel(c->getName())->getSrcActor()->getName());
        // Finds the destination port by name from the copied actor and compares pointers, so a
        // channel still linked to a port of the source would fail.
        EXPECT_EQ(c->getDstPort(), copy->getActor(c->getDstActor()->getName())->getPort(c->getDstPort()->getName()));
    }
    // Actor 7 moved up one place when actor 3 was removed, so in the copy it is at index 6. Actor
    // 12 has the same name but comes later.
    EXPECT_EQ(copy->getActor("seven"), copy->getActors()[6].get());
}
