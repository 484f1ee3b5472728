// Ports: direction texts, rates with the default-scenario fallback,
// connecting, isolation and copies across graphs.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"

using namespace FSMSADF;
using namespace apptest;

namespace
{
// Reads a port element into a new port of a new actor of m.sg.
Port *readPort(SmallModel &m, const std::string &xml)
{
    // Each call makes its own actor, so ports with the same name in different cases cannot clash.
    // The parsed element is a temporary that lives until the end of the readXML statement, and the
    // returned port belongs to the actor.
    Actor *a = m.sg->createActor();
    Port *p = a->createPort(GraphComponent(a, 0));
    p->readXML(parseElement(xml).get());
    return p;
}
} // namespace

TEST(Port, DirectionAndRateTexts)
{
    SmallModel m;
    // Rates are read with C prefixes: 0x10 is 16, 010 is octal and gives 8, and text without
    // digits gives 0 instead of an error. Direction texts must match exactly, so "IN" and "input"
    // both end up as undef.
    struct Case
    {
        const char *type, *rate, *typeBack;
        unsigned int rateValue;
    } cases[] = {{"in", "0x10", "in", 16}, {"out", "010", "out", 8}, {"IN", "abc", "undef", 0},
                 {"input", "7", "undef", 7}};
    for (const Case &c : cases)
    {
        Port *p = readPort(m, std::string("<port name=\"p\" type=\"") + c.type + "\" rate=\"" + c.rate + "\"/>");
        EXPECT_EQ(p->getTypeAsString(), c.typeBack);
        EXPECT_EQ(p->getRate(m.s1), c.rateValue);
        // The rate read replaces the one from the constructor. A second entry would mean that both
        // were kept.
        EXPECT_EQ(p->getRates().size(), 1u);
    }
}

TEST(Port, RateFallsBackOnDefaultScenario)
{
    SmallModel m;
    Port *p = m.sg->createActor()->createPort(Port::In);
    EXPECT_EQ(p->getRate(m.s1), 1u); // the constructor's rate
    p->setRate(m.s2, 4);
    EXPECT_EQ(p->getRate(m.s2), 4u);
    EXPECT_EQ(p->getRate(m.s1), 1u);
    // getRates hands out the map itself. Clearing it also removes the default entry, so there is
    // nothing left to fall back on and the lookup throws.
    p->getRates().clear();
    p->setName("lonely");
    EXPECT_EQ(errorOf([&] { p->getRate(m.s1); }), "Port 'lonely' has no rate.");
}

TEST(Port, ConnectAndDetach)
{
    SmallModel m;
    Actor *a = m.sg->createActor();
    Port *p = a->createPort(Port::Out);
    p->setName("o");
    Channel *c = m.sg->createChannel(GraphComponent(m.sg, 0, "c"));
    p->connectToChannel(c);
    EXPECT_TRUE(p->isConnected());
    // Connecting twice is refused even when it is the same channel. The message gives the port as
    // actor name, dot, port name.
    EXPECT_EQ(errorOf([&] { p->connectToChannel(c); }), "Port '_a0.o' already connected.");
    // A null channel detaches the port and is accepted while it is connected.
    p->connectToChannel(nullptr);
    EXPECT_FALSE(p->isConnected());
}

TEST(Port, IsolationKeepsOneRateUnderTheDefaultScenario)
{
    SmallModel m;
    Actor *a = m.sg->createActor();
    Port *own = a->createPort(Port::In);
    own->setRate(m.s1, 3);
    own->setRate(m.s2, 5);
    // The port has three rates at this point: 1 for the default scenario from the constructor, 3
    // for s1 and 5 for s2. Only the 3 may survive, and it moves to the default key.
    own->isolateScenario(m.s1);
    ASSERT_EQ(own->getRates().size(), 1u);
    EXPECT_EQ(own->getRates().begin()->first, m.dflt);
    EXPECT_EQ(own->getRate(m.s1), 3u);

    Port *fallback = a->createPort(Port::In);
    fallback->setRate(m.dflt, 6);
    // There is no rate for s2 itself, so the default rate 6 is the one in effect and has to stay.
    fallback->isolateScenario(m.s2);
    EXPECT_EQ(fallback->getRates().size(), 1u);
    EXPECT_EQ(fallback->getRate(m.s2), 6u);
}

TEST(Port, CopyIntoAnotherGraphMapsScenariosByName)
{
    SmallModel m;
    Port *p = m.sg->createActor()->createPort(Port::Out);
    p->setName("o");
    p->setRate(m.s2, 2);

    SmallModel other;
    Actor *target = other.sg->createActor();
    // The copy has the target actor as parent but is not added to it, so the test owns it.
    std::unique_ptr<Port> copy(p->copyAs(GraphComponent(target, 3)));
    EXPECT_EQ(copy->getName(), "o");
    EXPECT_EQ(copy->getType(), Port::Out);
    EXPECT_FALSE(copy->isConnected());
    // Rates are keyed by scenario object. The key must be the s2 of the other graph, or the lookup
    // would fall back on the default rate 1.
    EXPECT_EQ(copy->getRate(other.s2), 2u);
    EXPECT_EQ(copy->getRates().count(other.dflt), 1u);

    Graph bare;
    auto *bareSg = new ScenarioGraph(GraphComponent(&bare, 0, "sg"));
    bare.addScenarioGraph(bareSg);
    Actor *bareActor = bareSg->createActor();
    // The new graph has no scenario s2 to map the key to, so the clone throws instead of dropping
    // the rate.
    EXPECT_EQ(errorOf([&] { std::unique_ptr<Port> c(p->clone(GraphComponent(bareActor, 0))); }),
              "Graph does not contain a scenario with name 's2'.");
}
