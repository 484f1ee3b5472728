// The SDF model: generated names and ids, connecting, lookups, removal,
// deep copies of plain graphs and the text forms (the timed model has
// tests of its own in timed/).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "base/exception/exception.h"
#include "sdf/base/graph.h"
#include "sdf/base/timed/graph.h"
#include "tests/sdf/base/sdf_test_util.h"

using namespace SDF;
using sdftest::messageOf;

// Names count from 1 and ids from 0, per graph for actors and channels and per actor for ports;
// that is why both ends of the first channel are called _p1.
TEST(SDFmodel, GeneratedNamesAndIds)
{
    SDFgraph g;
    SDFactor *a = g.createActor();
    SDFactor *b = g.createActor();
    EXPECT_EQ("_a1", a->getName());
    EXPECT_EQ(0u, a->getId());
    EXPECT_EQ("_a2", b->getName());
    EXPECT_EQ(1u, b->getId());
    EXPECT_EQ(&g, a->getGraph());

    SDFchannel *c = g.createChannel(a, 2, b, 3, 1);
    EXPECT_EQ("_ch1", c->getName());
    EXPECT_EQ(0u, c->getId());
    EXPECT_EQ("_p1", c->getSrcPort()->getName());
    EXPECT_EQ("_p1", c->getDstPort()->getName());
    EXPECT_EQ(SDFport::Out, c->getSrcPort()->getType());
    EXPECT_EQ(SDFport::In, c->getDstPort()->getType());
    EXPECT_EQ(2u, c->getSrcPort()->getRate());
    EXPECT_EQ(3u, c->getDstPort()->getRate());
    EXPECT_EQ(1u, c->getInitialTokens());
    EXPECT_EQ(a, c->getSrcActor());
    EXPECT_EQ(b, c->getDstActor());
    EXPECT_EQ(c, c->getSrcPort()->getChannel());
    EXPECT_TRUE(c->isConnected());

    // A self-loop on an actor with one port: _p2 (out) then _p3 (in).
    SDFchannel *s = g.createChannel(b, 1, b, 1, 0);
    EXPECT_EQ("_ch2", s->getName());
    EXPECT_EQ(1u, s->getId());
    // The source port is made before the destination port, which decides the numbering when both
    // land on the same actor. b already has _p1 from the first channel.
    EXPECT_EQ("_p2", s->getSrcPort()->getName());
    EXPECT_EQ("_p3", s->getDstPort()->getName());
    EXPECT_EQ(1u, s->getSrcPort()->getId());
    EXPECT_EQ(2u, s->getDstPort()->getId());

    SDFgraph h;
    SDFactor *x = h.createActor();
    SDFchannel *loop = h.createChannel(x, 1, x, 1, 0);
    EXPECT_EQ("_p1", loop->getSrcPort()->getName());
    EXPECT_EQ("_p2", loop->getDstPort()->getName());
}

TEST(SDFmodel, ActorPorts)
{
    SDFgraph g;
    SDFactor *a = g.createActor();
    // An actor without ports counts as connected, as no port lacks a channel.
    EXPECT_TRUE(a->isConnected());
    // Port names need not be unique: this gives a, b, a with ids 0, 1, 2.
    for (const char *n : {"a", "b", "a"})
        a->createPort(SDFport::In, 1)->setName(n);
    SDFport *third = a->createPort(SDFport::Out, 3);
    EXPECT_EQ(3u, third->getId());
    EXPECT_EQ("", third->getName());
    EXPECT_EQ(3u, third->getRate());
    EXPECT_EQ(a, third->getActor());
    // A lookup by name returns the first match, here id 0 and not id 2. A number selects the
    // lookup by id instead.
    EXPECT_EQ(0u, a->getPort("a")->getId());
    EXPECT_EQ(3u, a->getPort(3u)->getId());
    EXPECT_FALSE(a->isConnected());

    // Only the first a goes. The others move up a position but keep their ids, so position 1 now
    // holds the port with id 2: position and id are no longer interchangeable.
    a->removePort("a");
    ASSERT_EQ(3u, a->nrPorts());
    EXPECT_EQ("b", a->portsBegin()[0]->getName());
    EXPECT_EQ("a", a->portsBegin()[1]->getName());
    EXPECT_EQ(2u, a->getPort("a")->getId());

    EXPECT_EQ("Actor '_a1' has no port 'z'.", messageOf([&] { a->getPort("z"); }));
    EXPECT_EQ("Actor '_a1' has no port 'z'.", messageOf([&] { a->removePort("z"); }));
    EXPECT_EQ("Actor '_a1' has no port with id '7'.", messageOf([&] { a->getPort(7u); }));

    SDFport p(SDFcomponent(a, 9));
    EXPECT_EQ(SDFport::Undef, p.getType());
    EXPECT_EQ(1u, p.getRate());
    // Direction names are matched by case: IN is not recognised and leaves the type undefined.
    p.setType(CString("IN"));
    EXPECT_EQ("undef", p.getTypeAsString());
    p.setType(CString("out"));
    EXPECT_EQ("out", p.getTypeAsString());
}

TEST(SDFmodel, ConnectingErrors)
{
    SDFgraph g;
    SDFactor *a = g.createActor();
    SDFactor *b = g.createActor();
    SDFchannel *c = g.createChannel(a, 1, b, 1, 0);
    SDFchannel *d = g.createChannel(SDFcomponent(&g, 1, "d"));
    SDFport *in = b->createPort(SDFport::In, 1);
    in->setName("i");

    // The conflicting direction goes to stderr rather than into the message, so the capture has to
    // start before the throwing call.
    testing::internal::CaptureStderr();
    EXPECT_EQ("Cannot connect port 'i' to channel 'd'; conflicting port type.",
              messageOf([&] { d->connectSrc(in); }));
    EXPECT_EQ("type: in\n", testing::internal::GetCapturedStderr());
    // The direction is checked before the port is stored, so the channel end stays empty.
    EXPECT_EQ(nullptr, d->getSrcPort());

    SDFport *out = a->createPort(SDFport::Out, 1);
    EXPECT_EQ("Channel '_ch1' already connected.", messageOf([&] { c->connectSrc(out); }));
    EXPECT_EQ("_p1", c->getSrcPort()->getName());

    // A port that has a channel: the new channel keeps it, the port does not change.
    EXPECT_EQ("Port '_a1._p1' already connected.",
              messageOf([&] { d->connectSrc(c->getSrcPort()); }));
    EXPECT_EQ(c->getSrcPort(), d->getSrcPort());
    EXPECT_EQ(c, c->getSrcPort()->getChannel());
    // Disconnecting d's end leaves the port with its own channel.
    d->connectSrc(nullptr);
    // The port's link may be cleared only when it points back at the channel being disconnected;
    // clearing it blindly would cut c off from its own source port.
    EXPECT_EQ(c, c->getSrcPort()->getChannel());

    // Disconnect and reconnect.
    SDFport *src = c->getSrcPort();
    c->connectSrc(nullptr);
    EXPECT_EQ(nullptr, src->getChannel());
    EXPECT_FALSE(c->isConnected());
    c->connectSrc(src);
    EXPECT_EQ(c, src->getChannel());
    // Disconnecting an end without a port does nothing.
    d->connectDst(nullptr);
}

TEST(SDFmodel, LookupsAndRemoval)
{
    SDFgraph g(SDFcomponent(nullptr, 0, "g"));
    SDFactor *a = g.createActor();
    SDFactor *b = g.createActor();
    SDFchannel *c = g.createChannel(a, 1, b, 1, 0);
    EXPECT_EQ(b, g.getActor(1u));
    EXPECT_EQ(b, g.getActor(CString("_a2")));
    // Lookups by name return null for an unknown name, lookups by id throw, and so do the
    // removals.
    EXPECT_EQ(nullptr, g.getActor(CString("x")));
    EXPECT_EQ(c, g.getChannel(0u));
    EXPECT_EQ(nullptr, g.getChannel(CString("x")));
    EXPECT_EQ("Graph 'g' has no actor with id '5'.", messageOf([&] { g.getActor(5u); }));
    EXPECT_EQ("Graph 'g' has no channel with id '5'.", messageOf([&] { g.getChannel(5u); }));
    EXPECT_EQ("Graph 'g' has no actor 'x'.", messageOf([&] { (void)g.removeActor("x"); }));
    EXPECT_EQ("Graph 'g' has no channel 'x'.", messageOf([&] { g.removeChannel("x"); }));

    // Ids changed by hand: lookups by id still find the right object.
    a->setId(1);
    // Position 0 now has id 1 and the other way round, so a lookup that used the id as an index
    // would return the wrong actor.
    b->setId(0);
    EXPECT_EQ(b, g.getActor(0u));
    EXPECT_EQ(a, g.getActor(1u));

    // Removing a channel detaches its ports; removing a port detaches its
    // channel's end. No pointer to a deleted object remains.
    SDFport *src = c->getSrcPort();
    // src belongs to its actor, not to the channel, so it is still valid after the channel is
    // deleted.
    g.removeChannel("_ch1");
    EXPECT_EQ(0u, g.nrChannels());
    EXPECT_EQ(nullptr, src->getChannel());
    SDFchannel *c2 = g.createChannel(a, 1, b, 1, 0);
    // The reverse case: the channel survives and loses only its destination, and getDstActor copes
    // with the missing port by returning null.
    b->removePort(c2->getDstPort()->getName());
    EXPECT_EQ(nullptr, c2->getDstPort());
    EXPECT_EQ(nullptr, c2->getDstActor());

    // Removal hands over ownership, so a is still alive for the comparison. removed is declared
    // after g and is thus destroyed before it.
    std::unique_ptr<SDFactor> removed = g.removeActor("_a1");
    EXPECT_EQ(a, removed.get());
    EXPECT_EQ(1u, g.nrActors());
}

// The ids 7, 3, 9 and 8 are out of sequence, so copied ids can be told from new ones: the clone
// numbers actors, channels and ports by position.
TEST(SDFmodel, CloneRenumbersAndCopiesStructure)
{
    SDFgraph g(SDFcomponent(nullptr, 4, "g"));
    g.setType("t");
    SDFactor *a = g.createActor(SDFcomponent(&g, 7, "a"));
    a->setType("ta");
    SDFactor *b = g.createActor(SDFcomponent(&g, 3, "b"));
    g.createChannel(a, 2, b, 3, 5)->setId(9);
    g.createChannel(b, 1, a, 1, 0);
    b->createPort(SDFcomponent(b, 8, "free"))->setType(SDFport::Out);

    // The component supplies only the id here; the name comes from g. No parent is given, and the
    // caller owns the copy.
    std::unique_ptr<SDFgraph> copy(g.clone(SDFcomponent(nullptr, 1)));
    EXPECT_EQ("g", copy->getName());
    EXPECT_EQ("t", copy->getType());
    EXPECT_EQ(1u, copy->getId());
    ASSERT_EQ(2u, copy->nrActors());
    ASSERT_EQ(2u, copy->nrChannels());
    SDFactor *ca = copy->actorsBegin()[0];
    SDFactor *cb = copy->actorsBegin()[1];
    EXPECT_EQ(0u, ca->getId());
    EXPECT_EQ(1u, cb->getId());
    EXPECT_EQ("a", ca->getName());
    EXPECT_EQ("ta", ca->getType());
    EXPECT_EQ(copy.get(), ca->getGraph());
    ASSERT_EQ(3u, cb->nrPorts());
    // b has _p1 and _p2 from the two channels, so free is its third port and gets id 2 instead of
    // 8.
    EXPECT_EQ(2u, cb->getPort("free")->getId());
    EXPECT_FALSE(cb->getPort("free")->isConnected());

    SDFchannel *c0 = copy->channelsBegin()[0];
    EXPECT_EQ(0u, c0->getId());
    EXPECT_EQ(1u, copy->channelsBegin()[1]->getId());
    EXPECT_EQ(ca, c0->getSrcActor());
    EXPECT_EQ(cb, c0->getDstActor());
    EXPECT_EQ(2u, c0->getSrcPort()->getRate());
    EXPECT_EQ(3u, c0->getDstPort()->getRate());
    EXPECT_EQ(5u, c0->getInitialTokens());
    EXPECT_EQ(c0, c0->getSrcPort()->getChannel());
    // The copy is independent of the source.
    EXPECT_NE(g.channelsBegin()[0]->getSrcPort(), c0->getSrcPort());

    // A channel's own clone connects by names in the target graph.
    SDFgraph target;
    std::unique_ptr<SDFactor> ta(a->clone(SDFcomponent(&target, 0)));
    std::unique_ptr<SDFactor> tb(b->clone(SDFcomponent(&target, 1)));
    target.addActor(ta.release());
    target.addActor(tb.release());
    // Both actors must be in target first, since the clone looks up its ends there through the
    // parent it is given.
    SDFchannel *ch = g.channelsBegin()[0]->clone(SDFcomponent(&target, 0));
    target.addChannel(ch);
    EXPECT_EQ("a", ch->getSrcActor()->getName());
    EXPECT_EQ(target.getActor(CString("b")), ch->getDstActor());

    // A channel whose actor is missing in the target graph.
    SDFgraph empty(SDFcomponent(nullptr, 0, "e"));
    // The source end is resolved first, so the message names a even though b is missing as well.
    EXPECT_EQ("Graph 'e' has no actor 'a'.",
              messageOf([&] { delete g.channelsBegin()[0]->clone(SDFcomponent(&empty, 0)); }));
}

TEST(SDFmodel, PrintForms)
{
    TimedSDFgraph g(SDFcomponent(nullptr, 0, "g"));
    g.setType("t");
    TimedSDFactor *a = g.createActor();
    a->setType("A");
    TimedSDFactor::_Processor *p = a->addProcessor("arm");
    // arm gets a time but no state size, dsp neither; values not given print as (max).
    p->execTime = 5;
    a->addProcessor("dsp");
    a->setDefaultProcessor("arm");
    TimedSDFactor *b = g.createActor();
    TimedSDFchannel *c = g.createChannel(a, 2, b, 1, 1);
    TimedSDFchannel::BufferSize sz;
    // Only the total is set. No token size is given either, and its line is left out of the text.
    sz.sz = 8;
    c->setBufferSize(sz);
    c->setTokenType("int");

    std::ostringstream timed;
    g.print(timed);
    EXPECT_EQ("Graph (g)\n"
              "id:        0\n"
              "type:      t\n"
              "\n"
              "Actor (_a1)\n"
              "id:         0\n"
              "type:       A\n"
              "processor:  arm (default)\n"
              "exec time:  5\n"
              "state size: (max)\n"
              "processor:  dsp\n"
              "exec time:  (max)\n"
              "state size: (max)\n"
              "\n"
              "Port (_p1)\n"
              "id:        0\n"
              "type:      out\n"
              "rate:      2\n"
              "connected: true\n"
              "\n"
              "Actor (_a2)\n"
              "id:         1\n"
              "type:       \n"
              "\n"
              "Port (_p1)\n"
              "id:        0\n"
              "type:      in\n"
              "rate:      1\n"
              "connected: true\n"
              "\n"
              "Channel (_ch1)\n"
              "id:             0\n"
              "initial tokens: 1\n"
              "connected:      true\n"
              "source:         _a1._p1\n"
              "destination:    _a2._p1\n"
              "buffer size:    8\n"
              "token type:     int\n"
              "\n"
              "\n",
              timed.str());

    std::ostringstream plain;
    // The cast selects the plain print, which goes by the type of the reference: no processors, no
    // buffer size, no token type, and a narrower id column for actors.
    static_cast<const SDFgraph &>(g).print(plain);
    EXPECT_NE(std::string::npos, plain.str().find("Actor (_a1)\nid:        0\ntype:      A\n\nPort"));
    EXPECT_NE(std::string::npos,
              plain.str().find("destination:    _a2._p1\n\n\n"));

    // Unset and unconnected: the source, destination, buffer size and token type lines are left
    // out rather than printed empty.
    TimedSDFchannel loose(SDFcomponent(nullptr, 3, "x"));
    std::ostringstream out;
    loose.print(out);
    EXPECT_EQ("Channel (x)\nid:             3\ninitial tokens: 0\nconnected:      false\n\n", out.str());
}
