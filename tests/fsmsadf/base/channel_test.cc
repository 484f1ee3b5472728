// Channels: connecting with the direction check, persistent token names,
// token sizes with their fallback, isolation, properties and copies.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"

using namespace FSMSADF;
using namespace apptest;

namespace
{
// The small model plus two actors with one port each, o on a and i on b, and a channel c between
// them that is not connected yet. Tests that need the connection make it themselves.
struct Pipe : SmallModel
{
    Pipe()
    {
        a = sg->createActor(GraphComponent(sg, 0, "a"));
        b = sg->createActor(GraphComponent(sg, 1, "b"));
        out = a->createPort(Port::Out);
        out->setName("o");
        in = b->createPort(Port::In);
        in->setName("i");
        c = sg->createChannel(GraphComponent(sg, 0, "c"));
    }
    Actor *a, *b;
    Port *out, *in;
    Channel *c;
};

// With a scenario this gives the channel's properties in that scenario, without one the channel
// element itself. The node is created here under the matching name because the writers fill a node
// they are given.
std::string written(const Channel *c, Scenario *s = nullptr)
{
    CXmlNodePtr node(CNewNode(s ? "channelProperties" : "channel"));
    if (s)
        c->writePropertiesXML(s, node.get());
    else
        c->writeXML(node.get());
    return elementText(node.get());
}
} // namespace

TEST(Channel, ConnectChecksDirectionAndEnds)
{
    Pipe m;
    // The refusal also prints the port's direction to stderr. Capturing it allows an exact check
    // and keeps it out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(errorOf([&] { m.c->connectSrc(m.in); }),
              "Cannot connect port 'i' to channel 'c'; conflicting port type.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "type: in\n");
    EXPECT_FALSE(m.in->isConnected());

    m.c->connectSrc(m.out);
    m.c->connectDst(m.in);
    EXPECT_TRUE(m.c->isConnected());
    EXPECT_EQ(m.c->getSrcActor(), m.a);
    EXPECT_EQ(m.out->getChannel(), m.c);
    // A second connect fails before the port's direction is looked at.
    EXPECT_EQ(errorOf([&] { m.c->connectSrc(m.in); }), "Channel 'c' already connected.");

    // A port that belongs to another channel is refused and the channel
    // stays unconnected at that end.
    Channel *d = m.sg->createChannel(GraphComponent(m.sg, 1, "d"));
    EXPECT_EQ(errorOf([&] { d->connectSrc(m.out); }), "Port 'a.o' already connected.");
    EXPECT_EQ(d->getSrcPort(), nullptr);

    // Connecting to null disconnects, and it has to clear both sides: the port forgets the channel
    // and the channel forgets its source.
    m.c->connectSrc(nullptr);
    EXPECT_FALSE(m.out->isConnected());
    EXPECT_EQ(m.c->getSrcActor(), nullptr);
}

TEST(Channel, PersistentTokenNames)
{
    Pipe m;
    // Empty pieces are dropped, so ",," holds no names and is accepted even though the channel has
    // no tokens yet. A single real name is not.
    m.c->setPersistentTokenNames(CString(",,"));
    EXPECT_TRUE(m.c->getPersistentTokenNames().empty());
    EXPECT_EQ(errorOf([&] { m.c->setPersistentTokenNames(CString("t")); }),
              "Channel without initial tokens cannot have persistentTokenNames attribute.");
    m.c->setInitialTokens(2);
    // Only the empty piece disappears; the blank in front of y is part of the name.
    m.c->setPersistentTokenNames(CString("x,, y"));
    EXPECT_EQ(m.c->getPersistentTokenNames(), (CStrings{"x", " y"}));
    EXPECT_EQ(errorOf([&] { m.c->setPersistentTokenNames(CString("p,q,r")); }),
              "Number of persistent token names should not be larger than the number of initial tokens on a channel");

    m.c->connectSrc(m.out);
    m.c->connectDst(m.in);
    // "x" and " y" joined by a bare comma give "x, y". That they are still there shows that the
    // refused "p,q,r" changed nothing.
    EXPECT_EQ(written(m.c), "<channel name=\"c\" srcActor=\"a\" srcPort=\"o\" dstActor=\"b\" dstPort=\"i\" "
                            "initialTokens=\"2\" persistentTokenNames=\"x, y\"/>\n");
    // The names are cleared before the tokens, so the channel at no point has names without
    // tokens.
    m.c->setPersistentTokenNames(CStrings{});
    m.c->setInitialTokens(0);
    EXPECT_EQ(written(m.c), "<channel name=\"c\" srcActor=\"a\" srcPort=\"o\" dstActor=\"b\" dstPort=\"i\" "
                            "initialTokens=\"0\"/>\n");
}

TEST(Channel, TokenSizesAndIsolation)
{
    Pipe m;
    EXPECT_FALSE(m.c->hasTokenSize(m.s1));
    EXPECT_EQ(errorOf([&] { m.c->getTokenSize(m.s1); }), "Channel 'c' has no token size.");
    m.c->setTokenSize(m.dflt, 4);
    EXPECT_EQ(m.c->getTokenSize(m.s1), 4u);
    // The fallback applies to lookups only: s1 reads 4 from the default, but its written
    // properties stay empty because it has no size of its own.
    EXPECT_EQ(written(m.c, m.s1), "<channelProperties channel=\"c\"/>\n");
    EXPECT_EQ(written(m.c, m.dflt), "<channelProperties channel=\"c\">\n  <tokenSize sz=\"4\"/>\n</channelProperties>\n");

    m.c->isolateScenario(m.s1); // only a default size: stored under s1
    ASSERT_EQ(m.c->getTokenSizes().size(), 1u);
    EXPECT_EQ(m.c->getTokenSizes().begin()->first, m.s1);

    m.c->setTokenSize(m.s2, 9);
    m.c->isolateScenario(m.s2); // own size kept, others dropped
    ASSERT_EQ(m.c->getTokenSizes().size(), 1u);
    EXPECT_EQ(m.c->getTokenSize(m.s2), 9u);

    Scenario *s3 = m.addScenario("s3", m.sg);
    // s2 still has its 9 from before, so this makes two entries, neither of which belongs to s3 or
    // to the default.
    m.c->setTokenSize(m.s1, 1);
    m.c->isolateScenario(s3); // no size for s3 or the default: unchanged
    EXPECT_EQ(m.c->getTokenSizes().size(), 2u);
}

TEST(Channel, CloneConnectsToThePortsOfTheCopy)
{
    Pipe m;
    m.c->connectSrc(m.out);
    m.c->connectDst(m.in);
    m.c->setInitialTokens(1);
    m.c->setPersistentTokenNames(CString("tok"));
    m.c->setTokenSize(m.s2, 3);

    SmallModel other;
    // The copy is made for another application graph. The size stored under m.s2 must be found
    // under other.s2, so token sizes have to be carried over to the scenarios of the new graph.
    std::unique_ptr<ScenarioGraph> copy(m.sg->clone(GraphComponent(&other.g, 0)));
    Channel *cc = copy->getChannel("c");
    EXPECT_EQ(cc->getSrcPort(), copy->getActor("a")->getPort("o"));
    EXPECT_EQ(cc->getDstPort()->getChannel(), cc);
    EXPECT_EQ(cc->getInitialTokens(), 1u);
    EXPECT_EQ(cc->getPersistentTokenNames(), CStrings{"tok"});
    EXPECT_EQ(cc->getTokenSize(other.s2), 3u);

    // copyAs on its own keeps no connections, and writing a channel needs both ends, hence the
    // error.
    std::unique_ptr<Channel> loose(m.c->copyAs(GraphComponent(copy.get(), 4)));
    EXPECT_FALSE(loose->isConnected());
    EXPECT_EQ(errorOf([&] { written(loose.get()); }), "Channel 'c' is not connected.");
}

TEST(Channel, PrintDump)
{
    Pipe m;
    m.c->setInitialTokens(2);
    m.c->setPersistentTokenNames(CString("x,y"));
    m.c->connectSrc(m.out);
    m.c->connectDst(m.in);
    std::ostringstream out;
    // The dump is compared whole, including the blank line at its end and the ends given as
    // actor.port.
    m.c->print(out);
    EXPECT_EQ(out.str(), "Channel (c)\nid:             0\ninitial tokens: 2\npersistent tokens: x,y\n"
                         "connected:      true\nsource:         a.o\ndestination:    b.i\n\n");
}
