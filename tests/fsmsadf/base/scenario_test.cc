// Scenarios: the scenario element, copies between graphs, the dump.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"

using namespace FSMSADF;
using namespace apptest;

TEST(Scenario, ReadXml)
{
    // The cases follow the order of the checks: name, graph attribute, graph lookup, properties.
    // The third has an incomplete actorProperties element, yet the unknown graph is what gets
    // reported, so the lookup comes before any property is read.
    struct Case
    {
        const char *element, *message;
    } cases[] = {{"<scenario graph=\"sg\"/>", "Invalid scenario, missing actor name."},
                 {"<scenario name=\"n\"/>", "Invalid scenario, missing graph name."},
                 {"<scenario name=\"n\" graph=\"zz\"><actorProperties/></scenario>",
                  "Graph does not contain a scenario graph with name 'zz'."},
                 {"<scenario name=\"n\" graph=\"sg\"><channelProperties/></scenario>",
                  "Missing 'channel' in 'channelProperties'"}};
    for (const Case &c : cases)
    {
        SmallModel m;
        // A local scenario that refers to the graph but is not in its set. Each case starts from a
        // new model, so a failed read leaves nothing behind for the next.
        Scenario s(GraphComponent(&m.g, 5));
        ParsedElement e = parseElement(c.element);
        EXPECT_EQ(errorOf([&] { s.readXML(e.get()); }), c.message) << c.element;
    }

    SmallModel m;
    Channel *ch = m.sg->createChannel(GraphComponent(m.sg, 0, "c"));
    Scenario s(GraphComponent(&m.g, 5));
    s.readXML(parseElement("<scenario name=\"n\" graph=\"sg\"><channelProperties channel=\"c\">"
                           "<tokenSize sz=\"3\"/></channelProperties></scenario>")
                  .get());
    EXPECT_EQ(s.getName(), "n");
    EXPECT_EQ(s.getScenarioGraph(), m.sg);
    // Reading a scenario also stores values in the objects of its scenario graph: the token size
    // went to the channel, under this scenario's key.
    EXPECT_EQ(ch->getTokenSize(&s), 3u);
}

TEST(Scenario, WriteOverExistingAttributes)
{
    SmallModel m;
    CXmlNodePtr node(CNewNode("scenario"));
    // Writing has to replace attributes that are already there; adding them blindly would leave
    // each one twice.
    CAddAttribute(node.get(), "name", "old");
    CAddAttribute(node.get(), "graph", "old");
    m.s1->writeXML(node.get());
    EXPECT_EQ(elementText(node.get()), "<scenario name=\"s1\" graph=\"sg\"/>\n");
    // The default scenario has no scenario graph and therefore cannot be written as a scenario
    // element.
    EXPECT_EQ(errorOf([&] { m.dflt->writeXML(node.get()); }), "Scenario '_default_' has no scenario graph.");
}

TEST(Scenario, CopiesAndDump)
{
    SmallModel m;
    SmallModel other;
    std::unique_ptr<Scenario> shell(m.s1->copyAs(GraphComponent(&other.g, 2)));
    EXPECT_EQ(shell->getName(), "s1");
    // copyAs leaves the link to the scenario graph empty, while clone looks the graph up by name
    // in the target and so needs one called "sg" there.
    EXPECT_EQ(shell->getScenarioGraph(), nullptr);
    std::unique_ptr<Scenario> linked(m.s1->clone(GraphComponent(&other.g, 2)));
    EXPECT_EQ(linked->getScenarioGraph(), other.sg);
    Graph bare;
    EXPECT_EQ(errorOf([&] { std::unique_ptr<Scenario> s(m.s1->clone(GraphComponent(&bare, 0))); }),
              "Graph does not contain a scenario graph with name 'sg'.");

    std::ostringstream out;
    linked->print(out);
    // The id 2 is the one passed to clone, not that of s1 in its own graph.
    EXPECT_EQ(out.str(), "Scenario (s1)\nid:        2\ngraph:     sg\n\n");
}
