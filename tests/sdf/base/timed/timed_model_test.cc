// The timed SDF model: processor entries with their execution times and
// state sizes, the default processor, the channel properties and their
// values for "not given", reading them from their property elements, and
// copies and clones that keep them, deep and of the timed classes also
// when made through the plain SDF interfaces.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/exception/exception.h"
#include "base/xml/xml.h"
#include "sdf/base/graph.h"
#include "sdf/base/timed/graph.h"
#include "tests/sdf/base/sdf_test_util.h"
#include "tests/test_util.h"

using namespace SDF;
using sdftest::messageOf;

namespace
{
// The root element of a document written from the text.
struct Element
{
    explicit Element(const std::string &xml)
    {
        testutil::writeFile(dir.file("e.xml"), xml);
        doc.reset(CLoadDocument(dir.file("e.xml")));
        if (!doc)
            throw std::runtime_error("cannot load " + xml);
        root.reset(CGetRootNode(doc.get()));
    }
    CXmlNode *get() const { return root.get(); }

    testutil::TempDir dir;
    CXmlDocumentPtr doc;
    CXmlNodePtr root;
};

// The graph of the copy tests: actors _a1 (processors "arm" and "dsp",
// "dsp" the default) and _a2, the channel _ch1 from _a1 to _a2 with every
// property given and three tokens, and the self-loop _ch2 on _a2.
struct TwoActors
{
    TwoActors() : g(SDFcomponent(nullptr, 2, "g"))
    {
        g.setType("t");
        g.setThroughputConstraint(CFraction(1, 3));
        a = g.createActor();
        b = g.createActor();
        TimedSDFactor::_Processor *arm = a->addProcessor("arm");
        arm->execTime = 4;
        arm->stateSize = 10;
        a->addProcessor("dsp")->execTime = 2;
        a->setDefaultProcessor("dsp");
        c = g.createChannel(a, 2, b, 1, 3);
        TimedSDFchannel::BufferSize sz;
        sz.sz = 8;
        sz.mem = 2;
        c->setBufferSize(sz);
        c->setTokenSize(16);
        c->setTokenType("int");
        c->setMinBandwidth(1.5);
        c->setMinLatency(6);
        loop = g.createChannel(b, 1, b, 1, 1);
    }
    TimedSDFgraph g;
    TimedSDFactor *a;
    TimedSDFactor *b;
    TimedSDFchannel *c;
    TimedSDFchannel *loop;
};
} // namespace

TEST(TimedSDFmodel, ExecutionTimesAndStateSizes)
{
    TimedSDFgraph g;
    EXPECT_EQ(0, g.getThroughputConstraint().numerator());
    EXPECT_EQ(1, g.getThroughputConstraint().denominator());
    TimedSDFactor *a = g.createActor();
    EXPECT_EQ("_a1", a->getName());
    EXPECT_EQ(0, a->getExecutionTime());
    EXPECT_EQ(4294967295LL, a->getStateSize());

    a->setDefaultProcessor("p");
    EXPECT_EQ(-1, a->getExecutionTime());
    EXPECT_EQ(4294967295LL, a->getStateSize());

    TimedSDFactor::_Processor *p = a->addProcessor("p");
    EXPECT_EQ(-1, a->getExecutionTime());
    p->execTime = 7;
    p->stateSize = 12;
    EXPECT_EQ(7, a->getExecutionTime());
    EXPECT_EQ(12, a->getStateSize());
    EXPECT_EQ(-1, a->getExecutionTime("q"));
    EXPECT_EQ(4294967295LL, a->getStateSize("q"));
    EXPECT_EQ("Processor already present on actor.", messageOf([&] { a->addProcessor("p"); }));
    EXPECT_EQ("Processor already present on actor.", messageOf([&] { a->addProcessor(p); }));
    a->addProcessor("q")->execTime = 3;
    a->removeProcessor("x");
    a->removeProcessor("p");
    EXPECT_EQ(nullptr, a->getProcessor("p"));
    EXPECT_EQ(1u, a->nrProcessors());
    EXPECT_EQ(-1, a->getExecutionTime());
    EXPECT_EQ(3, a->getExecutionTime("q"));
}

TEST(TimedSDFmodel, CloneKeepsTimedProperties)
{
    TwoActors f;
    TimedSDFgraph &g = f.g;
    TimedSDFchannel *c = f.c;
    EXPECT_EQ("_p2", f.loop->getSrcPort()->getName());
    EXPECT_EQ("_p3", f.loop->getDstPort()->getName());

    std::unique_ptr<TimedSDFgraph> copy(g.clone());
    EXPECT_EQ("g", copy->getName());
    EXPECT_EQ(2u, copy->getId());
    EXPECT_EQ("t", copy->getType());
    EXPECT_TRUE(copy->getThroughputConstraint() == CFraction(1, 3));
    TimedSDFactor *ca = dynamic_cast<TimedSDFactor *>(copy->getActor(0u));
    ASSERT_NE(nullptr, ca);
    EXPECT_EQ("dsp", ca->getDefaultProcessor());
    EXPECT_EQ(2, ca->getExecutionTime());
    EXPECT_EQ(4, ca->getExecutionTime("arm"));
    EXPECT_EQ(10, ca->getStateSize("arm"));
    EXPECT_EQ("arm", ca->processorsBegin()[0]->type);
    TimedSDFchannel *cc = dynamic_cast<TimedSDFchannel *>(copy->getChannel(0u));
    ASSERT_NE(nullptr, cc);
    EXPECT_EQ(8, cc->getBufferSize().sz);
    EXPECT_EQ(-1, cc->getBufferSize().src);
    EXPECT_EQ(2, cc->getBufferSize().mem);
    EXPECT_EQ(16, cc->getTokenSize());
    EXPECT_EQ("int", cc->getTokenType());
    EXPECT_EQ(1.5, cc->getMinBandwidth());
    EXPECT_EQ(6, cc->getMinLatency());
    EXPECT_EQ(3u, cc->getInitialTokens());
    EXPECT_EQ(2u, cc->getSrcPort()->getRate());
    EXPECT_EQ("_p1", cc->getDstPort()->getName());
    EXPECT_NE(nullptr, dynamic_cast<TimedSDFchannel *>(copy->getChannel(1u)));
    EXPECT_FALSE(cc->isBufferSizeUnset());
    EXPECT_TRUE(cc->isTokenSizePositive());

    // createCopy: name, type, no actors.
    std::unique_ptr<SDFgraph> shell(g.createCopy(SDFcomponent(nullptr, 0)));
    EXPECT_NE(nullptr, dynamic_cast<TimedSDFgraph *>(shell.get()));
    EXPECT_EQ("g", shell->getName());
    EXPECT_EQ(0u, shell->nrActors());
    std::unique_ptr<TimedSDFchannel> unconnected(c->createCopy(SDFcomponent(nullptr, 0)));
    EXPECT_EQ(0u, unconnected->getInitialTokens());
    EXPECT_FALSE(unconnected->isConnected());
    EXPECT_EQ(8, unconnected->getBufferSize().sz);

    TimedSDFchannel fresh(SDFcomponent(nullptr, 0));
    EXPECT_TRUE(fresh.isBufferSizeUnset());
    EXPECT_FALSE(fresh.isTokenSizeZero());
    EXPECT_FALSE(fresh.isTokenSizePositive());
    EXPECT_EQ(-1, fresh.getTokenSize());
    EXPECT_EQ(0, fresh.getMinLatency());
    EXPECT_EQ(0.0, fresh.getMinBandwidth());
}


// Every factory makes objects of the timed classes, also when it is reached
// through the plain SDF classes, as the readers and the copies reach it.
TEST(TimedSDFmodel, FactoriesThroughThePlainInterfacesMakeTimedObjects)
{
    TwoActors f;
    SDFgraph &plain = f.g;
    SDFactor *x = plain.createActor();
    EXPECT_NE(nullptr, dynamic_cast<TimedSDFactor *>(x));
    EXPECT_EQ("_a3", x->getName());
    EXPECT_NE(nullptr, dynamic_cast<TimedSDFactor *>(plain.createActor(SDFcomponent(&f.g, 3, "y"))));
    EXPECT_NE(nullptr, dynamic_cast<TimedSDFchannel *>(plain.createChannel(SDFcomponent(&f.g, 2, "z"))));
    SDFchannel *ab = plain.createChannel(f.a, 1, f.b, 1, 0);
    ASSERT_NE(nullptr, dynamic_cast<TimedSDFchannel *>(ab));
    EXPECT_EQ("_ch4", ab->getName());
    EXPECT_TRUE(static_cast<TimedSDFchannel *>(ab)->isBufferSizeUnset());

    std::unique_ptr<SDFgraph> empty(plain.create(SDFcomponent(nullptr, 5, "h")));
    const TimedSDFgraph *timedEmpty = dynamic_cast<const TimedSDFgraph *>(empty.get());
    ASSERT_NE(nullptr, timedEmpty);
    EXPECT_EQ("h", empty->getName());
    EXPECT_EQ(0u, empty->nrActors());
    EXPECT_TRUE(timedEmpty->getThroughputConstraint() == CFraction(0, 1));

    // A clone takes the name of the graph it copies and the id it is given.
    std::unique_ptr<SDFgraph> copy(plain.clone(SDFcomponent(nullptr, 7, "other")));
    ASSERT_NE(nullptr, dynamic_cast<TimedSDFgraph *>(copy.get()));
    EXPECT_EQ("g", copy->getName());
    EXPECT_EQ(7u, copy->getId());
    ASSERT_EQ(f.g.nrActors(), copy->nrActors());
    ASSERT_EQ(f.g.nrChannels(), copy->nrChannels());
    for (unsigned int i = 0; i < copy->nrActors(); i++)
        EXPECT_NE(nullptr, dynamic_cast<TimedSDFactor *>(copy->getActor(i))) << i;
    for (unsigned int i = 0; i < copy->nrChannels(); i++)
        EXPECT_NE(nullptr, dynamic_cast<TimedSDFchannel *>(copy->getChannel(i))) << i;

    const SDFactor &actor = *f.a;
    std::unique_ptr<SDFactor> newActor(actor.create(SDFcomponent(nullptr, 0, "n")));
    const TimedSDFactor *timedNew = dynamic_cast<const TimedSDFactor *>(newActor.get());
    ASSERT_NE(nullptr, timedNew);
    EXPECT_EQ(0u, timedNew->nrProcessors());
    EXPECT_EQ("", timedNew->getDefaultProcessor());
    std::unique_ptr<SDFactor> actorCopy(actor.createCopy(SDFcomponent(nullptr, 0)));
    const TimedSDFactor *timedCopy = dynamic_cast<const TimedSDFactor *>(actorCopy.get());
    ASSERT_NE(nullptr, timedCopy);
    EXPECT_EQ(2, timedCopy->getExecutionTime());
    EXPECT_EQ(0u, actorCopy->nrPorts());

    const SDFchannel &channel = *f.c;
    std::unique_ptr<SDFchannel> channelCopy(channel.createCopy(SDFcomponent(nullptr, 0)));
    const TimedSDFchannel *timedChannel = dynamic_cast<const TimedSDFchannel *>(channelCopy.get());
    ASSERT_NE(nullptr, timedChannel);
    EXPECT_EQ(16, timedChannel->getTokenSize());
    std::unique_ptr<SDFchannel> newChannel(channel.create(SDFcomponent(nullptr, 0)));
    ASSERT_NE(nullptr, dynamic_cast<const TimedSDFchannel *>(newChannel.get()));
    EXPECT_EQ(-1, static_cast<const TimedSDFchannel *>(newChannel.get())->getTokenSize());
}

// A copy owns its processor entries and properties: changing or removing
// one on either side leaves the other as it was, and the copied channels
// join the copied actors.
TEST(TimedSDFmodel, CopiesAreDeep)
{
    TwoActors f;
    std::unique_ptr<TimedSDFgraph> copy(f.g.clone());
    TimedSDFactor *ca = static_cast<TimedSDFactor *>(copy->getActor(CString("_a1")));
    TimedSDFactor *cb = static_cast<TimedSDFactor *>(copy->getActor(CString("_a2")));
    ASSERT_NE(nullptr, ca);
    EXPECT_NE(ca->getProcessor("arm"), f.a->getProcessor("arm"));

    ca->getProcessor("arm")->execTime = 40;
    ca->removeProcessor("dsp");
    ca->setDefaultProcessor("arm");
    EXPECT_EQ(4, f.a->getExecutionTime("arm"));
    EXPECT_EQ(2, f.a->getExecutionTime());
    EXPECT_EQ(2u, f.a->nrProcessors());
    f.a->getProcessor("arm")->stateSize = 99;
    EXPECT_EQ(10, ca->getStateSize());
    EXPECT_EQ(40, ca->getExecutionTime());

    TimedSDFchannel *cc = static_cast<TimedSDFchannel *>(copy->getChannel(CString("_ch1")));
    ASSERT_NE(nullptr, cc);
    TimedSDFchannel::BufferSize one;
    one.sz = 1;
    cc->setBufferSize(one);
    cc->setTokenSize(1);
    cc->setTokenType("bit");
    cc->setMinBandwidth(9);
    cc->setMinLatency(9);
    EXPECT_EQ(8, f.c->getBufferSize().sz);
    EXPECT_EQ(2, f.c->getBufferSize().mem);
    EXPECT_EQ(16, f.c->getTokenSize());
    EXPECT_EQ("int", f.c->getTokenType());
    EXPECT_EQ(1.5, f.c->getMinBandwidth());
    EXPECT_EQ(6, f.c->getMinLatency());

    EXPECT_EQ(ca, cc->getSrcActor());
    EXPECT_EQ(cb, cc->getDstActor());
    EXPECT_EQ(cc, cc->getSrcPort()->getChannel());
    const SDFchannel *loop = copy->getChannel(CString("_ch2"));
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ(cb, loop->getSrcActor());
    EXPECT_EQ(cb, loop->getDstActor());
    EXPECT_EQ(1u, loop->getInitialTokens());
}

// An actor's clone takes its processors and its ports (name, direction,
// rate); a channel cloned into another graph is connected there by the
// names of its ends and keeps its properties and tokens.
TEST(TimedSDFmodel, ClonesIntoAnotherGraph)
{
    TwoActors f;
    TimedSDFgraph target(SDFcomponent(nullptr, 0, "target"));
    TimedSDFactor *a = f.a->clone(SDFcomponent(&target, 0));
    target.addActor(a);
    TimedSDFactor *b = f.b->clone(SDFcomponent(&target, 1));
    target.addActor(b);
    EXPECT_EQ("dsp", a->getDefaultProcessor());
    EXPECT_EQ(4, a->getExecutionTime("arm"));
    ASSERT_EQ(1u, a->nrPorts());
    EXPECT_EQ("_p1", a->getPort(0u)->getName());
    EXPECT_EQ(SDFport::Out, a->getPort(0u)->getType());
    EXPECT_EQ(2u, a->getPort(0u)->getRate());
    EXPECT_EQ(3u, b->nrPorts());

    TimedSDFchannel *c = f.c->clone(SDFcomponent(&target, 0));
    target.addChannel(c);
    EXPECT_EQ(a->getPort(0u), c->getSrcPort());
    EXPECT_EQ(b->getPort(CString("_p1")), c->getDstPort());
    EXPECT_EQ(3u, c->getInitialTokens());
    EXPECT_EQ(8, c->getBufferSize().sz);
    EXPECT_EQ(16, c->getTokenSize());
    EXPECT_EQ("int", c->getTokenType());
    EXPECT_EQ(1.5, c->getMinBandwidth());
    EXPECT_EQ(6, c->getMinLatency());
    // The original still has its own ends.
    EXPECT_EQ(f.a, f.c->getSrcActor());
}

TEST(TimedSDFmodel, ProcessorEntriesReadFromTheirElements)
{
    // A `default` attribute makes its entry the default whatever its value;
    // a later one wins. Times are converted like every number (0x16 is 22);
    // what is not given keeps its value for "not given"; other children are
    // skipped.
    Element props("<actorProperties actor='a'>"
                  "<processor type='arm' default='false'><executionTime time='0x16'/></processor>"
                  "<note/>"
                  "<processor type='dsp'><memory><stateSize max='64'/></memory></processor>"
                  "<processor type='gpu'><memory/></processor>"
                  "</actorProperties>");
    TimedSDFgraph g;
    TimedSDFactor *a = g.createActor();
    a->readPropertiesXML(props.get());
    ASSERT_EQ(3u, a->nrProcessors());
    EXPECT_EQ("arm", a->processorsBegin()[0]->type);
    EXPECT_EQ("dsp", a->processorsBegin()[1]->type);
    EXPECT_EQ("gpu", a->processorsBegin()[2]->type);
    EXPECT_EQ("arm", a->getDefaultProcessor());
    EXPECT_EQ(22, a->getExecutionTime());
    EXPECT_EQ(4294967295LL, a->getStateSize());
    EXPECT_EQ(-1, a->getExecutionTime("dsp"));
    EXPECT_EQ(64, a->getStateSize("dsp"));
    EXPECT_EQ(4294967295LL, a->getStateSize("gpu"));

    Element later("<actorProperties actor='b'><processor type='p' default='1'/>"
                  "<processor type='q' default=''><executionTime time='0'/></processor></actorProperties>");
    TimedSDFactor *b = g.createActor();
    b->readPropertiesXML(later.get());
    EXPECT_EQ("q", b->getDefaultProcessor());
    EXPECT_EQ(0, b->getExecutionTime());
    // A second element adds to the entries; a type listed already throws.
    Element more("<actorProperties actor='b'><processor type='r'/></actorProperties>");
    b->readPropertiesXML(more.get());
    EXPECT_EQ(3u, b->nrProcessors());
    EXPECT_EQ("Processor already present on actor.", messageOf([&] { b->readPropertiesXML(later.get()); }));
}

TEST(TimedSDFmodel, ChannelPropertiesReadFromTheirElement)
{
    struct Case
    {
        const char *xml;
        int sz, src, dst, mem, tokenSize;
        const char *tokenType;
        double bandwidth;
        int latency;
    } cases[] = {
        {"<bufferSize sz='8'/>", 8, -1, -1, -1, -1, "", 0, 0},
        {"<bufferSize sz='6' src='1' dst='2' mem='3'/><tokenSize sz='4'/><tokenType type='int'/>"
         "<bandwidth min='2.5'/><latency min='7'/>",
         6, 1, 2, 3, 4, "int", 2.5, 7},
        // The first element of each name counts.
        {"<tokenSize sz='4'/><tokenSize sz='9'/><latency min='1'/><latency min='2'/><bufferSize mem='5'/>"
         "<bufferSize sz='1'/>",
         -1, -1, -1, 5, 4, "", 0, 1},
        // Elements without their attribute leave the values as they were.
        {"<tokenSize/><tokenType/><bandwidth/><latency/>", -1, -1, -1, -1, -1, "", 0, 0},
    };
    for (const Case &c : cases)
    {
        Element props(std::string("<channelProperties channel='c'>") + c.xml + "</channelProperties>");
        TimedSDFchannel ch(SDFcomponent(nullptr, 0, "c"));
        ch.readPropertiesXML(props.get());
        EXPECT_EQ(c.sz, ch.getBufferSize().sz) << c.xml;
        EXPECT_EQ(c.src, ch.getBufferSize().src) << c.xml;
        EXPECT_EQ(c.dst, ch.getBufferSize().dst) << c.xml;
        EXPECT_EQ(c.mem, ch.getBufferSize().mem) << c.xml;
        EXPECT_EQ(c.tokenSize, ch.getTokenSize()) << c.xml;
        EXPECT_EQ(c.tokenType, ch.getTokenType()) << c.xml;
        EXPECT_EQ(c.bandwidth, ch.getMinBandwidth()) << c.xml;
        EXPECT_EQ(c.latency, ch.getMinLatency()) << c.xml;
    }

    // A buffer size element replaces all four sizes; the other properties
    // stay. Of the sizes the text form shows the total only.
    TwoActors f;
    Element src("<channelProperties channel='_ch1'><bufferSize src='5'/></channelProperties>");
    f.c->readPropertiesXML(src.get());
    EXPECT_EQ(-1, f.c->getBufferSize().sz);
    EXPECT_EQ(5, f.c->getBufferSize().src);
    EXPECT_EQ(-1, f.c->getBufferSize().mem);
    EXPECT_EQ(16, f.c->getTokenSize());
    Element total("<channelProperties channel='_ch1'><bufferSize sz='8'/></channelProperties>");
    f.c->readPropertiesXML(total.get());
    std::ostringstream text;
    f.c->print(text);
    EXPECT_NE(std::string::npos, text.str().find("\nbuffer size:    8\ntoken size:     16\n")) << text.str();
}

TEST(TimedSDFmodel, ThroughputConstraintReadFromGraphProperties)
{
    // The first throughput of each time constraint; the last constraint that
    // has one wins, as a fraction that is not exact.
    Element props("<graphProperties><timeConstraints><throughput>0.25</throughput></timeConstraints>"
                  "<timeConstraints/><other><throughput>9</throughput></other>"
                  "<timeConstraints><throughput>0.5</throughput><throughput>0.75</throughput></timeConstraints>"
                  "</graphProperties>");
    TimedSDFgraph g;
    g.readGraphPropertiesXML(props.get());
    EXPECT_EQ(0.5, g.getThroughputConstraint().value());
    EXPECT_FALSE(g.getThroughputConstraint().isFraction());

    Element none("<graphProperties><timeConstraints/></graphProperties>");
    TimedSDFgraph h;
    h.readGraphPropertiesXML(none.get());
    EXPECT_TRUE(h.getThroughputConstraint() == CFraction(0, 1));
    EXPECT_TRUE(h.getThroughputConstraint().isFraction());
}

TEST(TimedSDFmodel, CopiedChannelsStandApart)
{
    TimedSDFgraph g(SDFcomponent(nullptr, 0, "g"));
    TimedSDFactor *a = g.createActor();
    TimedSDFactor *b = g.createActor();
    for (unsigned int i = 0; i < 10; i++)
        g.createChannel(a, 1, b, 1, i)->setTokenSize(int(i));
    TimedSDFchannel *original = static_cast<TimedSDFchannel *>(g.getChannel(CString("_ch4")));
    ASSERT_NE(nullptr, original);

    std::unique_ptr<TimedSDFgraph> copy(g.clone());
    TimedSDFchannel *cloned = static_cast<TimedSDFchannel *>(copy->getChannel(CString("_ch4")));
    ASSERT_NE(nullptr, cloned);
    EXPECT_NE(original, cloned);
    EXPECT_EQ(copy.get(), cloned->getGraph());
    EXPECT_EQ(3u, cloned->getId());
    EXPECT_EQ(3u, cloned->getInitialTokens());
    EXPECT_EQ(copy->getActor(CString("_a1")), cloned->getSrcActor());

    cloned->setName("renamed");
    cloned->setTokenSize(99);
    cloned->setInitialTokens(7);
    EXPECT_EQ(original, g.getChannel(CString("_ch4")));
    EXPECT_EQ(nullptr, g.getChannel(CString("renamed")));
    EXPECT_EQ(cloned, copy->getChannel(CString("renamed")));
    EXPECT_EQ(nullptr, copy->getChannel(CString("_ch4")));
    EXPECT_EQ(3, original->getTokenSize());
    EXPECT_EQ(3u, original->getInitialTokens());

    // createCopy places the copy under the given component, unconnected and
    // without tokens, whatever the original's parent and id.
    std::unique_ptr<TimedSDFchannel> loose(original->createCopy(SDFcomponent(copy.get(), 42, "ignored")));
    EXPECT_EQ(copy.get(), loose->getParent());
    EXPECT_EQ(42u, loose->getId());
    EXPECT_EQ("_ch4", loose->getName());
    EXPECT_EQ(0u, loose->getInitialTokens());
    EXPECT_FALSE(loose->isConnected());
    EXPECT_EQ(3, loose->getTokenSize());
    loose->setName("other");
    EXPECT_EQ(original, g.getChannel(CString("_ch4")));
}
