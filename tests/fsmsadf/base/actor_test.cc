// Actors: properties of one scenario, the lookups with their fallback and
// errors, isolation, ports and copies.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"

using namespace FSMSADF;
using namespace apptest;

namespace
{
// Gives actors of a small model properties through XML or setters, then checks what the lookups,
// the writer, isolation, copying and printing make of them. readProperties() and writeProperties()
// wrap the XML side, so a test deals in plain strings. Values are stored per scenario pointer, and
// execution times and memory needs also per processor type, with the default scenario as
// fall-back. Actors made by createActor() belong to the model's graph, whereas results of copyAs()
// and clone() belong to the test.
void readProperties(Actor *a, Scenario *s, const std::string &xml)
{
    a->readPropertiesXML(s, parseElement("<actorProperties actor=\"x\">" + xml + "</actorProperties>").get());
}

// The node is owned by the smart pointer and freed on return, so its text is taken before that.
std::string writeProperties(const Actor *a, Scenario *s)
{
    CXmlNodePtr node(CNewNode("actorProperties"));
    a->writePropertiesXML(s, node.get());
    return elementText(node.get());
}
} // namespace

TEST(Actor, PropertiesOfOneScenario)
{
    SmallModel m;
    Actor *a = m.sg->createActor(GraphComponent(m.sg, 0, "x"));
    // The port exists before the properties are read so that the port element, which refers to it
    // by name, can set its rate.
    a->createPort(Port::In)->setName("i");
    // The second arm element updates the first: time 8 replaces -5 and m2 joins m1. The memory
    // without a type is dropped, and "0x10" is read as hexadecimal 16. "True" and "1" do not count
    // as true, so arm is not made the default.
    readProperties(a, m.s1,
                   "<processor type=\"arm\" default=\"True\"><executionTime time=\"-5\"/>"
                   "<memory name=\"m1\" size=\"4\" type=\"data\"/><memory name=\"skipped\" size=\"1\"/></processor>"
                   "<processor type=\"arm\" default=\"1\"><executionTime time=\"8\"/>"
                   "<memory name=\"m2\" size=\"0x10\" type=\"commout\"/></processor>"
                   "<processor type=\"dsp\" default=\"true\"/>"
                   "<port name=\"i\" rate=\"3\"/>");
    // One entry per type; the later time wins, both memory needs stay.
    EXPECT_EQ(a->getProcessorTypes().size(), 1u);
    EXPECT_EQ(a->getExecutionTime(m.s1, "arm"), 8);
    Actor::Memories mems = a->getMemories(m.s1, "arm");
    ASSERT_EQ(mems.size(), 2u);
    EXPECT_EQ(mems.back()->getSize(), 16u);
    // Only "true" makes a default; "dsp" has no entry but is the default.
    EXPECT_EQ(a->getDefaultProcessorType(), "dsp");
    // Being the default type does not imply support: the dsp element held no time or memory, so
    // the lookup fails.
    EXPECT_EQ(errorOf([&] { a->getExecutionTime(m.s1, "dsp"); }),
              "Actor 'x' does not support processor type 'dsp'.");
    EXPECT_EQ(a->getPort("i")->getRate(m.s1), 3u);

    // The setter keeps a negative time and the writer puts it out unchanged.
    a->setExecutionTime(m.s1, "arm", -5);
    // Makes arm the default in place of dsp, which is why the written element carries
    // default="true".
    a->setDefaultProcessorType("arm");
    EXPECT_EQ(writeProperties(a, m.s1),
              "<actorProperties actor=\"x\">\n"
              "  <processor type=\"arm\" default=\"true\">\n"
              "    <executionTime time=\"-5\"/>\n"
              "    <memory name=\"m1\" size=\"4\" type=\"data\"/>\n"
              "    <memory name=\"m2\" size=\"16\" type=\"commout\"/>\n"
              "  </processor>\n"
              "  <port name=\"i\" rate=\"3\"/>\n"
              "</actorProperties>\n");
    // Nothing stored under s2: only the port's default rate is written for
    // the default scenario, nothing at all for s2.
    EXPECT_EQ(writeProperties(a, m.s2), "<actorProperties actor=\"x\"/>\n");

    // Reading the same properties again appends the memory needs again.
    readProperties(a, m.s1, "<processor type=\"arm\"><memory name=\"m3\" size=\"1\" type=\"instr\"/></processor>");
    EXPECT_EQ(a->getMemories(m.s1, "arm").size(), 3u);
}

TEST(Actor, LookupsFallBackOnTheDefaultScenario)
{
    SmallModel m;
    Actor *a = m.sg->createActor(GraphComponent(m.sg, 0, "x"));
    a->setExecutionTime(m.dflt, "arm", 10);
    a->setExecutionTime(m.s1, "arm", 3);
    // A value of the scenario itself wins over the default one: 3 for s1, while s2 has none and
    // gets 10.
    EXPECT_EQ(a->getExecutionTime(m.s1, "arm"), 3);
    EXPECT_EQ(a->getExecutionTime(m.s2, "arm"), 10);
    // Missing memory needs are an error, not an empty list. The message names the scenario that
    // was asked for, not the default one.
    EXPECT_EQ(errorOf([&] { a->getMemories(m.s2, "arm"); }), "Default Scenario has no memories: s2");

    // The fall-back goes to the default scenario alone: a time stored under s1 does not help a
    // lookup under s2.
    a->setExecutionTime(m.s1, "dsp", 1);
    EXPECT_EQ(errorOf([&] { a->getExecutionTime(m.s2, "dsp"); }), "Actor 'x' has no execution time.");
}

TEST(Actor, IsolationKeepsOneScenarioAndNeedsValues)
{
    SmallModel m;
    Actor *a = m.sg->createActor(GraphComponent(m.sg, 0, "x"));
    Port *p = a->createPort(Port::Out);
    p->setRate(m.s1, 2);
    // Held as a shared pointer so that the test can check below that isolation keeps this same
    // object.
    auto need = std::make_shared<Actor::Memory>(MemoryType("data"), "buf", 8);
    // s1 has no time of its own. Isolation must therefore resolve the fall-back first and store 10
    // under s1 before it drops the entries of the default scenario and s2; dropping first would
    // lose the value.
    a->setExecutionTime(m.dflt, "arm", 10);
    a->setExecutionTime(m.s2, "arm", 20);
    a->addMemory(m.dflt, "arm", need);
    a->isolateScenario(m.s1);
    const Actor::ProcessorType &pt = a->getProcessorType("arm");
    ASSERT_EQ(pt.executionTimes.size(), 1u);
    EXPECT_EQ(pt.executionTimes.begin()->first, m.s1);
    EXPECT_EQ(pt.executionTimes.begin()->second, 10);
    ASSERT_EQ(pt.memories.size(), 1u);
    EXPECT_EQ(pt.memories.begin()->first, m.s1);
    EXPECT_EQ(pt.memories.begin()->second.front(), need);
    // Port rates differ from times and memories: the default scenario's entry remains after
    // isolation, next to the rate 2 of s1.
    EXPECT_EQ(p->getRates().begin()->first, m.dflt);
    EXPECT_EQ(p->getRate(m.s1), 2u);

    // A time under s2 is not enough. Isolation looks up memory needs as well, so an actor with a
    // processor type but no memories in s2 or the default scenario makes it fail.
    Actor *noMemory = m.sg->createActor(GraphComponent(m.sg, 1, "y"));
    noMemory->setExecutionTime(m.s2, "dsp", 4);
    EXPECT_EQ(errorOf([&] { noMemory->isolateScenario(m.s2); }), "Default Scenario has no memories: s2");
}

TEST(Actor, Ports)
{
    SmallModel m;
    Actor *a = m.sg->createActor(GraphComponent(m.sg, 0, "x"));
    // With no ports there is nothing unconnected, so the answer is true; it turns false below once
    // two ports without channels exist.
    EXPECT_TRUE(a->isConnected());
    Port *first = a->createPort(Port::In);
    Port *second = a->createPort(Port::Out);
    EXPECT_EQ(first->getId(), 0u);
    EXPECT_EQ(second->getId(), 1u);
    EXPECT_EQ(first->getName(), "");
    // Port names need not be unique. Lookup by name returns the first match, so the second port is
    // reached by its id.
    first->setName("dup");
    second->setName("dup");
    EXPECT_EQ(a->getPort("dup"), first);
    EXPECT_EQ(a->getPort(1u), second);
    EXPECT_EQ(errorOf([&] { a->getPort("none"); }), "Actor 'x' has no port 'none'.");
    EXPECT_EQ(errorOf([&] { a->getPort(7u); }), "Actor 'x' has no port with id '7'.");
    EXPECT_FALSE(a->isConnected());
    EXPECT_EQ(errorOf([&] { a->removePort("none"); }), "Actor 'x' has no port 'none'.");
}

// Removing a connected port leaves its channel without that end rather
// than with a pointer to a deleted port.
TEST(Actor, RemovePortDetachesItsChannel)
{
    SmallModel m;
    Actor *a = m.sg->createActor();
    Actor *b = m.sg->createActor();
    // createChannel() makes one port on each actor. Port ids count per actor, so both ports are
    // named "_p0".
    Channel *c = m.sg->createChannel(a, b);
    a->removePort("_p0");
    EXPECT_EQ(c->getSrcPort(), nullptr);
    EXPECT_EQ(c->getSrcActor(), nullptr);
    EXPECT_FALSE(c->isConnected());
    EXPECT_TRUE(a->getPorts().empty());
    // The far end is left alone: b keeps its port, still attached to the channel.
    EXPECT_EQ(b->getPort("_p0")->getChannel(), c);
}

TEST(Actor, CopiesMapScenariosByNameAndShareMemoryNeeds)
{
    SmallModel m;
    Actor *a = m.sg->createActor(GraphComponent(m.sg, 0, "x"));
    a->setType("T");
    a->createPort(Port::In)->setName("i");
    a->setDefaultProcessorType("arm");
    a->setExecutionTime(m.s2, "arm", 6);
    a->addMemory(m.dflt, "arm", std::make_shared<Actor::Memory>(MemoryType("instr"), "code", 12));
    a->addProcessorType("empty"); // no values: not carried over

    // A second model has scenarios with the same names but other pointers, so the copy's values
    // must be found under other.s2, not m.s2.
    SmallModel other;
    // No name is passed, so the copy keeps "x". copyAs() leaves the ports out.
    std::unique_ptr<Actor> copy(a->copyAs(GraphComponent(other.sg, 5)));
    EXPECT_EQ(copy->getName(), "x");
    EXPECT_EQ(copy->getType(), "T");
    EXPECT_EQ(copy->getDefaultProcessorType(), "arm");
    EXPECT_TRUE(copy->getPorts().empty());
    EXPECT_EQ(copy->getProcessorTypes().size(), 1u);
    EXPECT_EQ(copy->getExecutionTime(other.s2, "arm"), 6);
    // Both lookups fall back on their own default scenario and reach the same object, so a change
    // to the memory need would show in both actors.
    EXPECT_EQ(copy->getMemories(other.s1, "arm").front(), a->getMemories(m.s1, "arm").front());

    // Unlike copyAs(), clone() also copies the ports. They belong to the clone and have no
    // channel, since channels are not part of an actor.
    std::unique_ptr<Actor> clone(a->clone(GraphComponent(other.sg, 5)));
    ASSERT_EQ(clone->getPorts().size(), 1u);
    EXPECT_EQ(clone->getPort("i")->getActor(), clone.get());
    EXPECT_FALSE(clone->getPort("i")->isConnected());
}

TEST(Actor, PrintDump)
{
    SmallModel m;
    // The id 2 differs from the actor's position in the graph, so the dump shows the id that was
    // given.
    Actor *a = m.sg->createActor(GraphComponent(m.sg, 2, "x"));
    a->setType("T");
    a->setDefaultProcessorType("arm");
    a->setExecutionTime(m.s1, "arm", 4);
    a->addMemory(m.s1, "arm", std::make_shared<Actor::Memory>(MemoryType("data"), "buf", 8));
    std::ostringstream out;
    a->print(out);
    EXPECT_EQ(out.str(), "Actor (x)\nid:        2\ntype:      T\ndefault processor type: arm\n"
                         "processor type: arm\nexec time: 4 (scenario: s1)\nMemory: bufsize: 8 (scenario: s1)\n\n");
}
