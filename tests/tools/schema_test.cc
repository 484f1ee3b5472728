// The design schema, exercised through the XML layer the way the tool uses
// it: documents as the writers produce them and as users write them by hand
// must pass; documents with one fault each must fail as invalid (not because
// the schema could not be loaded).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/xml/xml.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"
#include "tests/test_util.h"

using testutil::TempDir;

namespace
{
// The samples in tests/data/schema name their schema with this word, which
// the tests replace by the absolute path of the schema in the source tree.
const std::string placeholder = "SCHEMA_PATH";
const std::string sampleSchemaAttribute = "xsi:schemaLocation=\"uri:ryvo SCHEMA_PATH\"";
const std::string invalidReason = "Document does not pass schema validation. Reason: ";

std::string schemaPath()
{
    return std::filesystem::weakly_canonical(RYVO_EXAMPLES_DIR "/../schema/ryvo-fsmsadf.xsd")
        .string();
}

// `text` with the first `from` replaced by `to`; a `from` that is missing is
// a fault of the test itself.
std::string replaceOnce(std::string text, const std::string &from, const std::string &to)
{
    std::string::size_type at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "not in the sample: " << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string sample(const std::string &name)
{
    std::string text = testutil::readFile(testutil::dataPath("schema/" + name));
    EXPECT_FALSE(text.empty()) << name;
    return replaceOnce(text, placeholder, schemaPath());
}

struct Outcome
{
    bool loaded = false;
    bool valid = false;
    std::string warnings;
};

// Loads the text from a file (which validates it once) and validates it
// again, keeping what the XML layer wrote on standard error.
Outcome check(const std::string &text)
{
    TempDir dir;
    std::string file = dir.file("design.xml");
    testutil::writeFile(file, text);
    Outcome o;
    testing::internal::CaptureStderr();
    CXmlDocument *doc = CLoadDocument(file);
    o.loaded = doc != nullptr;
    o.valid = doc != nullptr && CValidateDocument(doc);
    CFreeDocument(doc);
    o.warnings = testing::internal::GetCapturedStderr();
    return o;
}

void expectValid(const std::string &text)
{
    Outcome o = check(text);
    EXPECT_TRUE(o.loaded);
    EXPECT_TRUE(o.valid);
    EXPECT_EQ(o.warnings, "");
}

void expectInvalid(const std::string &text)
{
    Outcome o = check(text);
    ASSERT_TRUE(o.loaded) << "the document must be well-formed";
    EXPECT_FALSE(o.valid);
    EXPECT_NE(o.warnings.find(invalidReason), std::string::npos) << o.warnings;
    EXPECT_EQ(o.warnings.find("cannot load schema file."), std::string::npos) << o.warnings;
}
} // namespace

TEST(SchemaTest, AcceptsSampleDesigns)
{
    // full: every element the writers write, in their order, two scenarios,
    // two tiles, the starting mapping and one using every binding kind.
    // minimal: no scenario graphs, an empty platform, no mapping (schema only).
    // handwritten: other orders and optional parts left out, as the readers
    // accept them.
    for (const char *name : {"full.xml", "minimal.xml", "handwritten.xml"})
    {
        SCOPED_TRACE(name);
        expectValid(sample(name));
    }
}

TEST(SchemaTest, RejectsBrokenSamples)
{
    for (const char *name : {"invalid-root.xml", "invalid-missing-attribute.xml",
                             "invalid-misplaced-element.xml", "invalid-order.xml"})
    {
        SCOPED_TRACE(name);
        expectInvalid(sample(name));
    }
}

// The root as the design writer gives it: the schema named by its URL,
// which the XML layer maps to the schema shipped next to the program.
TEST(SchemaTest, WriterRootNamesSchemaByUrl)
{
    std::string text = testutil::readFile(testutil::dataPath("schema/full.xml"));
    text = replaceOnce(text, sampleSchemaAttribute,
                       std::string("xsi:noNamespaceSchemaLocation=\"") + RYVO_SCHEMA_URL + "\"");
    expectValid(text);
}

// Numbers at the edges of what the writers print: "%g" and "%.10e" of
// values that are not finite, and the extremes of "%i" and "%u".
TEST(SchemaTest, AcceptsNumbersAsWritersPrintThem)
{
    struct Case
    {
        const char *from, *to;
    } cases[] = {
        {"<throughput>2.5000000000e-02</throughput>", "<throughput>-inf</throughput>"},
        {"<throughput>2.5000000000e-02</throughput>", "<throughput>0.0000000000e+00</throughput>"},
        {"outBandwidth=\"1e+06\"", "outBandwidth=\"nan\""},
        {"<bandwidth min=\"12.5\"/>", "<bandwidth min=\"-nan\"/>"},
        {"<executionTime time=\"10\"/>", "<executionTime time=\"-2147483648\"/>"},
        {"<tokenSize sz=\"16\"/>", "<tokenSize sz=\"4294967295\"/>"},
    };
    const std::string full = sample("full.xml");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.to);
        expectValid(replaceOnce(full, c.from, c.to));
    }
}

// One fault at a time in the full design; everything else stays valid, so
// each case shows that the schema catches that fault.
TEST(SchemaTest, RejectsEachSingleFaultInFullDesign)
{
    struct Case
    {
        const char *fault, *from, *to;
    } cases[] = {
        // the root
        {"root without type", "<ryvo version=\"1.0\" type=\"fsmsadf\" ", "<ryvo version=\"1.0\" "},
        {"root of another type", "type=\"fsmsadf\"", "type=\"sdf\""},
        {"elements outside the namespace", " xmlns=\"uri:ryvo\"", ""},
        // the application graph
        {"application graph without name", "<applicationGraph name=\"filter\">",
         "<applicationGraph>"},
        {"actor without type", "<actor name=\"src\" type=\"Source\">", "<actor name=\"src\">"},
        {"channel without dstPort", " dstActor=\"flt\" dstPort=\"in\" initialTokens=\"0\"/>",
         " dstActor=\"flt\" initialTokens=\"0\"/>"},
        {"rate that is no number", "<port name=\"out\" type=\"out\" rate=\"2\"/>",
         "<port name=\"out\" type=\"out\" rate=\"two\"/>"},
        {"negative token size", "<tokenSize sz=\"16\"/>", "<tokenSize sz=\"-16\"/>"},
        {"execution time with a fraction", "<executionTime time=\"10\"/>",
         "<executionTime time=\"1.5\"/>"},
        {"memory need beyond 32 bits", "size=\"4294967295\" type=\"shared\"",
         "size=\"4294967296\" type=\"shared\""},
        {"throughput that is no number", "<throughput>2.5000000000e-02</throughput>",
         "<throughput>fast</throughput>"},
        {"storage distribution without thr", "<storageDistribution sz=\"7\" thr=\"0.05\">",
         "<storageDistribution sz=\"7\">"},
        {"FSM without initial state", "<fsm initialstate=\"run\">", "<fsm>"},
        {"FSM state without scenario", "<state name=\"idle\" scenario=\"slow\">",
         "<state name=\"idle\">"},
        {"platform element in a scenario graph",
         "<scenariograph name=\"pipe-fast\" type=\"pipe\">",
         "<scenariograph name=\"pipe-fast\" type=\"pipe\"><tile name=\"t0\"/>"},
        // the architecture graph
        {"latency with a fraction", "latency=\"3\"", "latency=\"3.0\""},
        {"bandwidth that is no number", "inBandwidth=\"100\"", "inBandwidth=\"a lot\""},
        {"two arbitrations on one processor",
         "preemptive=\"true\"/>\n      </processor>\n      <memory name=\"dmem\"",
         "preemptive=\"true\"/><arbitration type=\"TDMA\" wheelsize=\"1\" "
         "contextSwitchOverhead=\"0\" preemptive=\"true\"/>\n      </processor>\n"
         "      <memory name=\"dmem\""},
        {"arbitration without wheelsize", "wheelsize=\"50\" ", ""},
        {"unknown element in a tile", "<memory name=\"buf\" size=\"256\" type=\"shared\"/>",
         "<memory name=\"buf\" size=\"256\" type=\"shared\"/><cache name=\"l1\"/>"},
        // the mappings
        {"mapping scenario without name", "<scenario name=\"fast\">", "<scenario>"},
        {"time slice without timeslice", "<arbitration timeslice=\"30\">", "<arbitration>"},
        {"schedule state without actor", "<state actor=\"src\" startOfPeriodicRegime=\"true\"/>",
         "<state startOfPeriodicRegime=\"true\"/>"},
        {"placed actor without processorType", "<actor name=\"flt\" processorType=\"risc\"/>",
         "<actor name=\"flt\"/>"},
        {"placed buffer without bufferType", "<channel name=\"data\" bufferType=\"dst\"/>",
         "<channel name=\"data\"/>"},
        {"channel constraints without name", "<channelConstraints name=\"credit\">",
         "<channelConstraints>"},
        {"two buffer sizes for one channel", "<bufferSize mem=\"0\" src=\"2\" dst=\"2\"/>",
         "<bufferSize mem=\"0\" src=\"2\" dst=\"2\"/><bufferSize mem=\"1\"/>"},
        {"delay that is no number", "<delay min=\"3\"/>", "<delay min=\"soon\"/>"},
        {"text in the constraints", "<constraints/>", "<constraints>none</constraints>"},
        // the resource usage
        {"two resource usages in one mapping",
         "    </resourceUsage>\n  </mapping>\n  <mapping name=\"binding_0\"",
         "    </resourceUsage>\n    <resourceUsage/>\n  </mapping>\n  <mapping name=\"binding_0\""},
        {"memory usage without size", "<memory name=\"dmem\" size=\"168\"/>",
         "<memory name=\"dmem\"/>"},
        {"interface usage without outBandwidth",
         " nrOutConnections=\"2\" outBandwidth=\"10.00001\"/>", " nrOutConnections=\"2\"/>"},
        {"actor in the usage of a processor", "<arbitration timeslice=\"80\"/>",
         "<actor name=\"src\"/><arbitration timeslice=\"80\"/>"},
    };
    const std::string full = sample("full.xml");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        expectInvalid(replaceOnce(full, c.from, c.to));
    }
}

// What the model writers make of a design passes: the design is read into
// the application, platform and binding models and written back into a
// root as the design writer builds it, which then names the schema by URL.
TEST(SchemaTest, WrittenDesignPasses)
{
    TempDir dir;
    testutil::writeFile(dir.file("design.xml"), sample("roundtrip.xml"));
    testing::internal::CaptureStderr();
    CXmlDocumentPtr in(CLoadDocument(dir.file("design.xml")));
    ASSERT_EQ(testing::internal::GetCapturedStderr(), "") << "the input must be valid itself";
    ASSERT_TRUE(in);
    CXmlNodePtr inRoot(CGetRootNode(in.get()));
    CXmlNodePtr inApp(CGetChildNode(inRoot.get(), "applicationGraph"));
    CXmlNodePtr inArch(CGetChildNode(inRoot.get(), "architectureGraph"));
    ASSERT_TRUE(inApp && inArch);

    FSMSADF::Graph graph(FSMSADF::GraphComponent(nullptr, 0));
    graph.readXML(inApp.get());
    FSMSADF::PlatformGraph platform(FSMSADF::GraphComponent(nullptr, 0));
    platform.readXML(inArch.get());
    std::vector<std::unique_ptr<FSMSADF::PlatformBinding>> bindings;
    for (CXmlNodePtr m(CGetChildNode(inRoot.get(), "mapping")); m; m.reset(CNextNode(m.get(), "mapping")))
    {
        bindings.push_back(std::make_unique<FSMSADF::PlatformBinding>(
            FSMSADF::GraphComponent(nullptr, 0), &platform, &graph, true));
        bindings.back()->readXML(m.get());
    }
    ASSERT_EQ(bindings.size(), 2u);

    CXmlNodePtr root(CNewNode("ryvo"));
    CAddAttribute(root.get(), "version", "1.0");
    CAddAttribute(root.get(), "type", "fsmsadf");
    CAddAttribute(root.get(), "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    CAddAttribute(root.get(), "xmlns", "uri:ryvo");
    CAddAttribute(root.get(), "xsi:noNamespaceSchemaLocation", RYVO_SCHEMA_URL);
    CXmlNodePtr app(CAddNode(root.get(), "applicationGraph", ""));
    graph.writeXML(app.get());
    CXmlNodePtr arch(CAddNode(root.get(), "architectureGraph", ""));
    platform.writeXML(arch.get());
    for (const auto &b : bindings)
    {
        CXmlNodePtr m(CAddNode(root.get(), "mapping", ""));
        b->writeXML(m.get());
    }

    CXmlDocumentPtr out(CCopyDocument(root.get()));
    // The bindings were replayed, so the check covers their elements too
    // (the usage of imem: 512 in each scenario plus the 512 read as used).
    const std::string text = out->serialize();
    for (const char *bound : {"<state actor=\"src\" startOfPeriodicRegime=\"true\"/>",
                              "<actor name=\"src\" processorType=\"risc\"/>",
                              "<channel name=\"data\" bufferType=\"src\"/>",
                              "<channel name=\"credit\" in=\"true\"/>", "<bandwidth min=\"12.5\"/>",
                              "<memory name=\"imem\" size=\"1024\"/>"})
        EXPECT_NE(text.find(bound), std::string::npos) << bound;

    testing::internal::CaptureStderr();
    bool valid = CValidateDocument(out.get());
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(valid);
    EXPECT_EQ(warnings, "");
    if (!valid)
        ADD_FAILURE() << text;
}
