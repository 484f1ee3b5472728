// Reading SDF graphs from XML (structure and properties) and their text
// forms; missing attributes and unknown names give their messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "base/exception/exception.h"
#include "base/xml/xml.h"
#include "sdf/base/timed/graph.h"
#include "tests/test_util.h"

using namespace SDF;

namespace
{
// Loads the text as a document and reads the `sdf` and `sdfProperties`
// elements below its root into a timed graph.
struct Reader
{
    // Stays an empty directory when the path constructor is used, since that one loads a file that
    // already exists. Being declared first, it is destroyed last, after the document and the root.
    testutil::TempDir dir;
    // Declared before root, which is taken from this document, so that on destruction the root
    // handle goes first.
    CXmlDocumentPtr doc;
    CXmlNodePtr root;

    explicit Reader(const std::string &xml)
    {
        testutil::writeFile(dir.file("g.xml"), xml);
        load(dir.file("g.xml"));
    }
    // The unnamed bool is not read; it just tells this overload, which takes the path of an
    // existing file, from the one that takes XML text.
    Reader(const std::string &path, bool) { load(path); }
    void load(const std::string &path)
    {
        doc.reset(CLoadDocument(path));
        // Stops here because the next step takes the root from the document, which needs one to
        // have been loaded.
        if (!doc)
            throw std::runtime_error("cannot load " + path);
        root.reset(CGetRootNode(doc.get()));
    }
    // Looks for both elements directly below the root, the layout that graph() writes. A text
    // without sdfProperties is passed on as well, so readXML has to cope with missing properties,
    // as the PortAttributes test shows.
    std::unique_ptr<TimedSDFgraph> read()
    {
        std::unique_ptr<TimedSDFgraph> g(new TimedSDFgraph());
        CXmlNodePtr sdf(CGetChildNode(root.get(), "sdf"));
        CXmlNodePtr props(CGetChildNode(root.get(), "sdfProperties"));
        g->readXML(sdf.get(), props.get());
        return g;
    }
};

std::string readError(const std::string &xml)
{
    // Construction and reading both run inside the lambda, so a failure of either is caught there.
    // The temporary Reader lives until the end of the full expression, which keeps the document
    // alive while read() uses it.
    return testutil::errorOf([&] { Reader(xml).read(); });
}

// One output port a.o and one input port b.i, each with rate 1, so a single channel from a to b
// uses up both ports. Actor a gets index 0 and b index 1, which the PartialProperties test relies
// on when it calls getActor(1u).
const std::string twoActors = "<actor name='a' type='A'><port name='o' type='out' rate='1'/></actor>"
                              "<actor name='b' type='B'><port name='i' type='in' rate='1'/></actor>";

// With empty props the sdfProperties element is left out altogether instead of being written
// empty, so such a text exercises reading the structure alone.
std::string graph(const std::string &body, const std::string &props = "")
{
    return "<r><sdf name='g' type='t'>" + body + "</sdf>" +
           (props.empty() ? "" : "<sdfProperties>" + props + "</sdfProperties>") + "</r>";
}
} // namespace

TEST(SDFxml, ReadsAndPrintsAGraph)
{
    Reader r(testutil::dataPath("sdf/pipeline.xml"), true);
    // In this file the two elements sit one level deeper, below applicationGraph, so
    // Reader::read() would not find them and the test fetches them itself.
    CXmlNodePtr app(CGetChildNode(r.root.get(), "applicationGraph"));
    TimedSDFgraph g;
    CXmlNodePtr sdf(CGetChildNode(app.get(), "sdf"));
    CXmlNodePtr props(CGetChildNode(app.get(), "sdfProperties"));
    g.readXML(sdf.get(), props.get());

    std::ostringstream out;
    g.print(out);
    EXPECT_EQ(testutil::readFile(testutil::dataPath("sdf/pipeline.txt")), out.str());

    // What the text form does not show.
    EXPECT_FALSE(g.getThroughputConstraint().isFraction());
    // The constraint is held as a plain value here, not as numerator and denominator. Exact
    // comparison works because 0.5 has an exact binary form.
    EXPECT_EQ(0.5, g.getThroughputConstraint().value());
    // getChannel is declared for the base type. The downcast relies on the graph being a
    // TimedSDFgraph; the same cast on a channel of the plain graph below would be invalid.
    TimedSDFchannel *c2 = static_cast<TimedSDFchannel *>(g.getChannel(CString("c2")));
    EXPECT_EQ(2, c2->getBufferSize().src);
    EXPECT_EQ(3, c2->getBufferSize().dst);
    EXPECT_EQ(1, c2->getBufferSize().mem);
    TimedSDFchannel *c1 = static_cast<TimedSDFchannel *>(g.getChannel(CString("c1")));
    // -1 stands for a size that was not given, as the PartialProperties test shows for a
    // bufferSize without sz.
    EXPECT_EQ(-1, c1->getBufferSize().src);
    TimedSDFactor *filter = static_cast<TimedSDFactor *>(g.getActor(CString("filter")));
    // Without an argument the time asked for is that of the default processor. The result is -1
    // although the actor has a time of 12 on 'dsp', so a time on a named processor does not stand
    // in for a missing default.
    EXPECT_EQ(-1, filter->getExecutionTime());
    EXPECT_EQ(12, filter->getExecutionTime("dsp"));

    // The structure alone, into a plain graph.
    SDFgraph plain;
    plain.readXML(sdf.get());
    EXPECT_EQ(3u, plain.nrActors());
    EXPECT_EQ(8u, plain.getChannel(2u)->getInitialTokens());
    EXPECT_EQ(3u, plain.getActor(1u)->getPort("in")->getRate());
}

TEST(SDFxml, PortAttributes)
{
    // The Reader is a temporary and is gone, with its document, at the end of this statement. The
    // checks below therefore need a graph that does not depend on the XML nodes it was read from.
    std::unique_ptr<TimedSDFgraph> g =
        Reader(graph("<actor name='a' type='A'><port name='p' type='IN' rate='abc'/>"
                     "<port name='q' type='in' rate='0x10'/></actor>"))
            .read();
    SDFactor *a = g->getActor(0u);
    // Type names are case sensitive: 'IN' is not 'in', and an unknown type gives Undef without an
    // error. A missing type is an error, see the Errors test.
    EXPECT_EQ(SDFport::Undef, a->getPort("p")->getType());
    // Text that is no number reads as 0 and is not refused.
    EXPECT_EQ(0u, a->getPort("p")->getRate());
    // The 0x prefix is honoured: 0x10 is 1 * 16 + 0 = 16.
    EXPECT_EQ(16u, a->getPort("q")->getRate());
    // Port ids count from 0 within the actor in document order, so the second port has id 1.
    EXPECT_EQ(1u, a->getPort("q")->getId());
}

TEST(SDFxml, Errors)
{
    // A valid channel that takes both ports. The case that adds channel 'd' after it names a.o and
    // b.i again, and the message is about a.o, so the source port is connected first.
    const std::string ch = "<channel name='c' srcActor='a' srcPort='o' dstActor='b' dstPort='i'/>";
    struct Case
    {
        // Where a text lacks several attributes, the message shows which is checked first: the
        // channel with just a srcActor is reported for its missing name.
        std::string xml;
        const char *message;
    } cases[] = {
        {"<r><sdf type='t'/></r>", "Invalid SDF graph, missing graph name."},
        {"<r><sdf name='g'/></r>", "Invalid SDF graph, missing graph type."},
        {graph("<actor type='A'/>"), "Invalid SDF graph, missing actor name."},
        {graph("<actor name='a'/>"), "Invalid SDF graph, missing actor type."},
        {graph("<actor name='a' type='A'><port type='in' rate='1'/></actor>"),
         "Invalid SDF graph, missing port name."},
        {graph("<actor name='a' type='A'><port name='p' rate='1'/></actor>"),
         "Invalid SDF graph, missing port type."},
        {graph("<actor name='a' type='A'><port name='p' type='in'/></actor>"),
         "Invalid SDF graph, missing port rate."},
        {graph(twoActors + "<channel srcActor='a'/>"), "Invalid SDF graph, missing channel name."},
        {graph(twoActors + "<channel name='c' srcPort='o' dstActor='b' dstPort='i'/>"),
         "Invalid SDF graph, missing channel srcActor."},
        {graph(twoActors + "<channel name='c' srcActor='a' dstActor='b' dstPort='i'/>"),
         "Invalid SDF graph, missing channel srcPort."},
        {graph(twoActors + "<channel name='c' srcActor='a' srcPort='o' dstPort='i'/>"),
         "Invalid SDF graph, missing channel dstActor."},
        {graph(twoActors + "<channel name='c' srcActor='a' srcPort='o' dstActor='b'/>"),
         "Invalid SDF graph, missing channel dstPort."},
        // Names the graph lacks.
        {graph(twoActors + "<channel name='c' srcActor='x' srcPort='o' dstActor='b' dstPort='i'/>"),
         "Graph 'g' has no actor 'x'."},
        {graph(twoActors + "<channel name='c' srcActor='a' srcPort='o' dstActor='y' dstPort='i'/>"),
         "Graph 'g' has no actor 'y'."},
        {graph(twoActors + "<channel name='c' srcActor='a' srcPort='z' dstActor='b' dstPort='i'/>"),
         "Actor 'a' has no port 'z'."},
        {graph(twoActors + "<channel name='c' srcActor='b' srcPort='i' dstActor='b' dstPort='i'/>"),
         "Cannot connect port 'i' to channel 'c'; conflicting port type."},
        {graph(twoActors + ch + "<channel name='d' srcActor='a' srcPort='o' dstActor='b' dstPort='i'/>"),
         "Port 'a.o' already connected."},
        {graph(twoActors, "<actorProperties actor='x'/>"), "Graph 'g' has no actor 'x'."},
        {graph(twoActors, "<channelProperties channel='x'/>"), "Graph 'g' has no channel 'x'."},
        {graph(twoActors, "<actorProperties/>"), "Missing 'actor' in 'actorProperties'"},
        {graph(twoActors, "<channelProperties/>"), "Missing 'channel' in 'channelProperties'"},
        {graph(twoActors, "<actorProperties actor='a'><processor/></actorProperties>"),
         "Processor must have a type"},
        {graph(twoActors, "<actorProperties actor='a'><processor type='p'><executionTime/></processor>"
                          "</actorProperties>"),
         "Execution time not specified"},
        {graph(twoActors, "<actorProperties actor='a'><processor type='p'><executionTime time='-4'/>"
                          "</processor></actorProperties>"),
         "Actor 'a' has a negative execution time on processor 'p'."},
        {graph(twoActors, "<actorProperties actor='a'><processor type='p'><memory><stateSize/></memory>"
                          "</processor></actorProperties>"),
         "No maximum state size given."},
        {graph(twoActors, "<actorProperties actor='a'><processor type='p'/></actorProperties>"
                          "<actorProperties actor='a'><processor type='p'/></actorProperties>"),
         "Processor already present on actor."},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the XML is
    // printed to identify the one that failed.
    for (const Case &c : cases)
        EXPECT_EQ(c.message, readError(c.xml)) << c.xml;
}

TEST(SDFxml, PartialProperties)
{
    // Both elements in channelProperties are present but incomplete, and the channel has no
    // initialTokens. Such gaps fall back to defaults, unlike a stateSize without max, which is an
    // error.
    std::unique_ptr<TimedSDFgraph> g =
        Reader(graph(twoActors + "<channel name='c' srcActor='a' srcPort='o' dstActor='b' dstPort='i'/>",
                     "<channelProperties channel='c'><bufferSize src='3'/><tokenSize/></channelProperties>"
                     "<actorProperties actor='b'><processor type='p'><memory><stateSize max='-2'/></memory>"
                     "</processor></actorProperties>"))
            .read();
    TimedSDFchannel *c = static_cast<TimedSDFchannel *>(g->getChannel(0u));
    // Fields of bufferSize are independent: giving src leaves sz at -1.
    EXPECT_EQ(-1, c->getBufferSize().sz);
    EXPECT_EQ(3, c->getBufferSize().src);
    EXPECT_EQ(-1, c->getTokenSize());
    EXPECT_EQ(0u, c->getInitialTokens());
    // A negative state size is kept as written, whereas a negative execution time is refused in
    // the Errors test.
    EXPECT_EQ(-2, static_cast<TimedSDFactor *>(g->getActor(1u))->getStateSize("p"));
    // With no throughput constraint in the properties the numerator is 0.
    EXPECT_EQ(0, g->getThroughputConstraint().numerator());
}

// Numbers outside the range of the type that stores them are refused with
// the element, the attribute and the value instead of wrapping.
TEST(SDFxml, OutOfRangeNumbersAreRefused)
{
    // Left without its closing "/>" so that a case can append further attributes, such as
    // initialTokens.
    const std::string channel = "<channel name='c' srcActor='a' srcPort='o' dstActor='b' dstPort='i'";
    const std::string ends = twoActors + channel + "/>";
    // Fills in one processor of actor a and the properties of channel c; a case passes an empty
    // string for the part it does not test. The processor is marked as default so that the last
    // check can read its time without naming it.
    auto props = [](const std::string &actor, const std::string &channelProps) {
        return "<actorProperties actor='a'><processor type='p' default='true'>" + actor +
               "</processor></actorProperties><channelProperties channel='c'>" + channelProps +
               "</channelProperties>";
    };
    const std::string i32 = " is out of range (-2147483648 to 2147483647).";
    struct Case
    {
        // The values are chosen so that wrapping would give a plausible number: 4294967297 is 2^32
        // + 1 and would become 1 in 32 bits, a rate of -2 would become 4294967294, and a time of
        // 4294967294 would become -2.
        std::string xml;
        std::string message;
    } cases[] = {
        {graph(twoActors + channel + " initialTokens='4294967297'/>"),
         "Value '4294967297' of attribute 'initialTokens' of element 'channel' is out of range (0 to 4294967295)."},
        {graph("<actor name='a' type='A'><port name='o' type='out' rate='-2'/></actor>"),
         "Value '-2' of attribute 'rate' of element 'port' is out of range (0 to 4294967295)."},
        {graph(ends, props("<executionTime time='4294967294'/>", "")),
         "Value '4294967294' of attribute 'time' of element 'executionTime'" + i32},
        {graph(ends, props("", "<bufferSize sz='3000000000'/>")),
         "Value '3000000000' of attribute 'sz' of element 'bufferSize'" + i32},
        {graph(ends, props("", "<tokenSize sz='2147483648'/>")),
         "Value '2147483648' of attribute 'sz' of element 'tokenSize'" + i32},
        {graph(ends, props("", "<latency min='-2147483649'/>")),
         "Value '-2147483649' of attribute 'min' of element 'latency'" + i32},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readError(c.xml), c.message) << c.xml;
    // The largest time that fits is kept.
    std::unique_ptr<TimedSDFgraph> g = Reader(graph(ends, props("<executionTime time='2147483647'/>", ""))).read();
    // 2147483647 is 2^31 - 1, the upper bound named in the messages, so the bound itself is
    // accepted.
    EXPECT_EQ(static_cast<TimedSDFactor *>(g->getActor("a"))->getExecutionTime(), 2147483647);
}
