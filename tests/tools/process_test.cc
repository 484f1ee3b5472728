// The per-application driver and the step prompt, end to end with the real
// program, and the driver's steps around the flow in process: the design
// element with the resource-usage hand-over, the usage a result hands on,
// and writing a result.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/exception/exception.h"
#include "base/xml/xml.h"
#include "fsmsadf/resource_allocation/flow/flow.h"
#include "tests/fsmsadf/resource_allocation/flow/flow_test_util.h"
#include "tests/test_util.h"
#include "tools/process.h"
#include "tools/settings.h"

using flowtest::count;
using flowtest::printedDocuments;
using testutil::errorOf;
using testutil::dataPath;
using testutil::examplePath;
using testutil::fileExists;
using testutil::readFile;
using testutil::runProgram;
using testutil::TempDir;
using testutil::writeFile;

namespace
{

const std::string prompt = "Command: (n)ext step / (c)ontinue flow / print (s)tate? ";
const std::string stepTook = "[INFO   ] Step took: ";
const std::string failed = "[ERROR] Failed to complete flow.\n";

// A working directory with copies of fixtures and a settings file "s.opt".
struct Workspace
{
    TempDir dir;

    void copy(const std::string &from, const std::string &as) { writeFile(dir.file(as), readFile(from)); }
    void settings(const std::string &body)
    {
        writeFile(dir.file("s.opt"), testutil::settingsText(body));
    }
    // Settings with the platform type and the documents given.
    void settings(const std::string &arch, const std::vector<std::string> &apps, const std::string &extra = "",
                  const std::string &platform = "<platformType type=\"Virtual\"/>")
    {
        std::string body = platform + extra + "<architectureGraph file=\"" + arch + "\"/>";
        for (const std::string &a : apps)
            body += "<applicationGraph file=\"" + a + "\"/>";
        settings(body);
    }
    testutil::RunResult run(const std::string &input = "", const std::vector<std::string> &options = {})
    {
        std::vector<std::string> args{"--settings", "s.opt"};
        args.insert(args.end(), options.begin(), options.end());
        return runProgram(args, dir.path(), input);
    }
};

// A workspace with the flow fixtures of the end-to-end tests.
struct FlowWorkspace : Workspace
{
    FlowWorkspace()
    {
        for (const char *f : {"app.xml", "arch.xml", "wrong-root.xml", "no-graph.xml",
                              "initial-without-appgraph.xml", "unnamed-graph.xml", "malformed.xml"})
            copy(dataPath(std::string("flow/") + f), f);
    }
};

// The part of `text` from `from` up to the next `to`.
std::string section(const std::string &text, const std::string &from, const std::string &to)
{
    size_t a = text.find(from);
    if (a == std::string::npos)
        return "";
    size_t b = text.find(to, a);
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

struct Parsed
{
    CXmlDocumentPtr doc;
    CXmlNodePtr root;
};

Parsed parse(const std::string &xml)
{
    TempDir dir;
    writeFile(dir.file("x.xml"), xml);
    Parsed p;
    p.doc.reset(CLoadDocument(dir.file("x.xml")));
    if (p.doc)
        p.root.reset(CGetRootNode(p.doc.get()));
    return p;
}

} // namespace

TEST(DriverEndToEndTest, ExampleInStepModePrintsTheDesignAndCompletes)
{
    // Run as the README says, from the project root.
    testutil::RunResult r = runProgram({"--step", "--settings", "examples/ryvo.opt"}, examplePath(".."), "s\nc\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(count(r.out, prompt), 2u) << r.out;
    // States 0 and 1, then states 2 to 7 once per storage distribution
    // tried; the last of them finds schedules.
    EXPECT_EQ(count(r.out, stepTook), 2 + 6 * count(r.err, "[INFO   ] Bind graph to tiles.\n"));
    EXPECT_EQ(r.err.find(failed), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nExecution time: "), std::string::npos);

    // The design printed at the prompt, then the result.
    std::vector<std::string> docs = printedDocuments(r.out);
    ASSERT_EQ(docs.size(), 2u) << r.out;
    Parsed p = parse(docs[0]);
    ASSERT_TRUE(p.doc);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CValidateDocument(p.doc.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Copies of the inputs: the application graph (its scenarios isolated
    // by state 0), the architecture graph and the mapping "initial" that a
    // document without mappings gets.
    CXmlNodePtr app(CGetChildNode(p.root.get(), "applicationGraph"));
    CXmlNodePtr arch(CGetChildNode(p.root.get(), "architectureGraph"));
    ASSERT_TRUE(app && arch);
    EXPECT_EQ(CGetAttribute(app.get(), "name"), "video");
    EXPECT_EQ(CGetAttribute(arch.get(), "name"), "example-arch");
    EXPECT_EQ(CCountChildNodes(p.root.get(), "mapping"), 1u);
    CXmlNodePtr mapping(CGetChildNode(p.root.get(), "mapping"));
    EXPECT_EQ(CGetAttribute(mapping.get(), "name"), "initial");
    EXPECT_EQ(count(docs[0], "<actor name="), 6u) << "only the graph's actors, nothing bound";
}

TEST(DriverEndToEndTest, StepPromptAnswers)
{
    FlowWorkspace w;
    w.settings("arch.xml", {"app.xml"});
    // The flow runs 15 states (both scenarios have two storage
    // distributions to try), more than any input answers, so the end of
    // the input always ends step mode with one more prompt.
    struct Case
    {
        const char *input;
        size_t prompts;
        size_t printed;
    } cases[] = {
        {"\n\n", 3, 0},           // an empty line is "next"
        {"n\nn\n", 3, 0},
        {"c\n", 1, 0},            // no prompt after "continue"
        {"x\nX\n\n\n", 5, 0},     // anything else asks again
        {"next\n\n", 3, 0},       // only the first character counts
        {"s\ns\n\n\n", 5, 2},     // print, ask again
        {"", 1, 0},               // end of input ends step mode
        {"n\n", 2, 0},
        {"s", 2, 1},              // a last line without line end, then the end
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string("input: ") + c.input);
        testutil::RunResult r = w.run(c.input, {"--step"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(count(r.out, prompt), c.prompts) << r.out;
        EXPECT_EQ(printedDocuments(r.out).size(), c.printed);
        EXPECT_EQ(count(r.out, stepTook), 15u);
        EXPECT_NE(r.err.find(failed), std::string::npos) << r.err;
    }

    testutil::RunResult r = w.run("s\n");
    EXPECT_EQ(r.out.find("Command:"), std::string::npos);
    EXPECT_EQ(count(r.out, stepTook), 15u);
}

TEST(DriverEndToEndTest, StartingMappingIsTheApplicationsOwn)
{
    FlowWorkspace w;
    w.settings("arch.xml", {"app.xml"});
    testutil::RunResult r = w.run("s\nc\n", {"--step"});
    std::vector<std::string> docs = printedDocuments(r.out);
    ASSERT_EQ(docs.size(), 1u) << r.out << r.err;
    EXPECT_EQ(count(docs[0], "<mapping "), 1u);
    // The second "initial" mapping, this graph's, puts p on the left tile
    // and records the wheel that others use there.
    std::string mapping = section(docs[0], "<mapping ", "</mapping>");
    EXPECT_NE(mapping.find("appGraph=\"pingpong\""), std::string::npos);
    std::string fastLeft = section(mapping, "<tile name=\"left\">", "</tile>");
    EXPECT_NE(fastLeft.find("<actor name=\"p\"/>"), std::string::npos) << mapping;
    std::string fastRight = section(mapping, "<tile name=\"right\">", "</tile>");
    EXPECT_EQ(fastRight.find("<actor name=\"p\"/>"), std::string::npos) << mapping;
    std::string usage = section(mapping, "<resourceUsage>", "</resourceUsage>");
    EXPECT_NE(section(usage, "<tile name=\"left\">", "</tile>").find("timeslice=\"7\""), std::string::npos) << usage;
}

TEST(DriverEndToEndTest, OutputFilesOfSeveralApplications)
{
    // Two applications and an output file: each result goes to a file of
    // its own and the named file would be replaced by an empty one. The
    // first flow fails, so it gets no result file, the second application
    // is never loaded (its document does not exist), and the failed run
    // leaves the named file as it was: here, not there.
    FlowWorkspace w;
    w.settings("arch.xml", {"app.xml", "missing.xml"}, "<output file=\"out.xml\"/>");
    testutil::RunResult r = w.run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fileExists(w.dir.file("out.xml")));
    EXPECT_FALSE(fileExists(w.dir.file("app.xml_out.xml")));
    EXPECT_FALSE(fileExists(w.dir.file("missing.xml_out.xml")));
    EXPECT_EQ(r.err.find("missing.xml"), std::string::npos) << r.err;
    EXPECT_EQ(count(r.err, "Check input design flow."), 1u);
    EXPECT_EQ(count(r.err, "Execution time: "), 1u);
    EXPECT_EQ(r.out.find("<?xml"), std::string::npos);

    // One application: its result would go to the output file itself,
    // whose previous text the failed run keeps.
    w.settings("arch.xml", {"app.xml"}, "<output file=\"one.xml\"/>");
    writeFile(w.dir.file("one.xml"), "previous");
    r = w.run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(w.dir.file("one.xml")), "previous");
    EXPECT_FALSE(fileExists(w.dir.file("app.xml_one.xml")));
}

TEST(DriverEndToEndTest, MissingPlatformType)
{
    FlowWorkspace w;
    // Both documents are loaded and their roots tested before the flow is
    // created.
    w.settings("arch.xml", {"wrong-root.xml"}, "", "");
    testutil::RunResult r = w.run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Root element in file 'wrong-root.xml' is not of type 'fsmsadf'.\n");

    w.settings("arch.xml", {"app.xml"}, "", "");
    r = w.run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Unsupported platform type.\n");
    EXPECT_EQ(r.out, "");
}

TEST(DriverEndToEndTest, MissingOrWronglyTypedDocuments)
{
    FlowWorkspace w;
    struct Case
    {
        const char *arch;
        const char *app;
        std::string message;
    } cases[] = {
        {"nothing.xml", "app.xml", "Failed opening 'nothing.xml'.\nnothing.xml: No such file or directory"},
        {"malformed.xml", "app.xml",
         "Failed opening 'malformed.xml'.\nmalformed.xml:5: Opening and ending tag mismatch: applicationGraph line 4 and ryvo"},
        {"wrong-root.xml", "app.xml", "Root element in file 'wrong-root.xml' is not of type 'fsmsadf'."},
        {"no-graph.xml", "app.xml", "No architecture graph found."},
        {"arch.xml", "nothing.xml", "Failed opening 'nothing.xml'.\nnothing.xml: No such file or directory"},
        {"arch.xml", "malformed.xml",
         "Failed opening 'malformed.xml'.\nmalformed.xml:5: Opening and ending tag mismatch: applicationGraph line 4 and ryvo"},
        {"arch.xml", "wrong-root.xml", "Root element in file 'wrong-root.xml' is not of type 'fsmsadf'."},
        {"arch.xml", "no-graph.xml", "No application graph found."},
        {"arch.xml", "initial-without-appgraph.xml", "No application graph specified with the default mapping."},
        {"arch.xml", "unnamed-graph.xml", "(CGetAttribute) Node does not have requested attribute."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.arch) + " " + c.app);
        w.settings(c.arch, {c.app});
        testutil::RunResult r = w.run();
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_GE(r.err.size(), c.message.size() + 1);
        EXPECT_EQ(r.err.substr(r.err.size() - c.message.size() - 1), c.message + "\n") << r.err;
        EXPECT_EQ(r.err.find("Check input design flow."), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST(DriverStepsTest, DesignWithCarriedResourceUsage)
{
    Parsed app = parse(readFile(dataPath("flow/app.xml")));
    Parsed arch = parse(readFile(dataPath("flow/arch.xml")));
    CXmlNodePtr archGraph(CGetChildNode(arch.root.get(), "architectureGraph"));
    Parsed carried = parse("<resourceUsage><tile name=\"right\"><processor name=\"cpu\">"
                           "<arbitration timeslice=\"3\"/></processor></tile></resourceUsage>");

    // The first application keeps its own usage and gets no warning.
    testing::internal::CaptureStderr();
    CXmlNodePtr first(buildDesign(app.root.get(), archGraph.get(), nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    CXmlNodePtr firstMapping(CGetChildNode(first.get(), "mapping"));
    EXPECT_NE(CXmlNodePtr(CGetChildNode(firstMapping.get(), "resourceUsage"))->getXML().find("timeslice=\"7\""),
              std::string::npos);
    // The application graph moved into the design: the document holds it
    // no more, and a second design of it has none.
    EXPECT_FALSE(CHasChildNode(app.root.get(), "applicationGraph"));
    EXPECT_TRUE(CHasChildNode(first.get(), "applicationGraph"));
    EXPECT_THROW(CFreeNode(buildDesign(app.root.get(), archGraph.get(), nullptr)), CException);

    // A later one: its own usage is replaced by the carried one, with the
    // warning.
    Parsed later = parse(readFile(dataPath("flow/app.xml")));
    testing::internal::CaptureStderr();
    CXmlNodePtr design(buildDesign(later.root.get(), archGraph.get(), carried.root.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Warning] ignoring resource usage of application mapping\n");
    std::vector<std::string> children;
    for (CXmlNodePtr c(CGetChildNode(design.get(), "")); c; c.reset(CNextNode(c.get(), "")))
        children.push_back(CGetNodeName(c.get()));
    EXPECT_EQ(children, (std::vector<std::string>{"applicationGraph", "architectureGraph", "mapping"}));
    CXmlNodePtr mapping(CGetChildNode(design.get(), "mapping"));
    EXPECT_EQ(CGetAttribute(mapping.get(), "appGraph"), "pingpong");
    EXPECT_EQ(CCountChildNodes(mapping.get(), "resourceUsage"), 1u);
    std::string usage = CXmlNodePtr(CGetChildNode(mapping.get(), "resourceUsage"))->getXML();
    EXPECT_NE(usage.find("timeslice=\"3\""), std::string::npos) << usage;
    EXPECT_EQ(usage.find("timeslice=\"7\""), std::string::npos) << usage;

    // A document without a mapping of its own gets a bare "initial", and
    // the carried usage without a warning.
    Parsed bare = parse(readFile(examplePath("example-app.xml")));
    testing::internal::CaptureStderr();
    CXmlNodePtr other(buildDesign(bare.root.get(), archGraph.get(), carried.root.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    CXmlNodePtr otherMapping(CGetChildNode(other.get(), "mapping"));
    EXPECT_EQ(otherMapping->getXML(), "<mapping name=\"initial\">" + carried.root->getXML() + "</mapping>");
}

TEST(DriverStepsTest, UsageHandedOnIsThatOfTheBestBinding)
{
    auto usageOf = [](const std::string &result) -> std::string {
        Parsed p = parse(result);
        CXmlNodePtr usage(resourceUsageToHandOn(p.root.get()));
        return usage ? CGetAttribute(usage.get(), "id") : "(none)";
    };
    // "id" marks which usage was taken; the schema plays no part here.
    EXPECT_EQ(usageOf("<ryvo><mapping name=\"initial\"><resourceUsage id=\"i\"/></mapping>"
                      "<mapping name=\"0\"><resourceUsage id=\"0\"/></mapping>"
                      "<mapping name=\"1\"><resourceUsage id=\"1\"/></mapping></ryvo>"),
              "0");
    EXPECT_EQ(usageOf("<ryvo><applicationGraph/><mapping name=\"initial\"><resourceUsage id=\"i\"/></mapping></ryvo>"),
              "i");
    EXPECT_EQ(usageOf("<ryvo><applicationGraph/></ryvo>"), "(none)");
    EXPECT_EQ(usageOf("<ryvo><mapping name=\"initial\"/></ryvo>"), "(none)");
}

TEST(DriverStepsTest, WritingResults)
{
    // A result as the flow writes it passes the schema.
    Parsed app = parse(readFile(dataPath("flow/app.xml")));
    Parsed arch = parse(readFile(dataPath("flow/arch.xml")));
    CXmlNodePtr design(buildDesign(app.root.get(), CXmlNodePtr(CGetChildNode(arch.root.get(), "architectureGraph")).get(),
                                   nullptr));
    FSMSADF::RyvoFlowVirtualPlatform flow;
    flow.readXML(design.get());
    CXmlNodePtr result(CNewNode("ryvo"));
    flow.writeXML(result.get());
    std::ostringstream good;
    testing::internal::CaptureStderr();
    writeResult(good, result.get(), "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(good.str().rfind("<?xml", 0), 0u);

    // One that breaks it is written all the same, with the warning.
    CXmlNodePtr broken(CNewNode("ryvo"));
    CAddAttribute(broken.get(), "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    CAddAttribute(broken.get(), "xmlns", "uri:ryvo");
    CAddAttribute(broken.get(), "xsi:noNamespaceSchemaLocation", RYVO_SCHEMA_URL);
    CXmlNodePtr bogus(CAddNode(broken.get(), "bogus", ""));
    std::ostringstream written;
    testing::internal::CaptureStderr();
    writeResult(written, broken.get(), "x");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[WARNING] Failed to validate the output file.\n"), std::string::npos) << err;
    EXPECT_NE(written.str().find("<bogus"), std::string::npos);

    // A stream that fails is an error, not a success.
    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    testing::internal::CaptureStderr();
    EXPECT_EQ(errorOf([&] { writeResult(bad, result.get(), "res.xml"); }), "Failed writing 'res.xml'.");
    testing::internal::GetCapturedStderr();

    // A result file that cannot be created, or that is an input document.
    TempDir dir;
    writeFile(dir.file("a.xml"), "<ryvo/>");
    Settings settings("fsmsadf", "flow");
    settings.applicationGraphFiles = {dir.file("a.xml")};
    EXPECT_EQ(errorOf([&] { openResultFile(settings, dir.file("no/dir/a.xml_out.xml")); }),
              "Failed opening '" + dir.file("no/dir/a.xml_out.xml") + "'.");
    EXPECT_EQ(errorOf([&] { openResultFile(settings, dir.file("a.xml")); }),
              "Output file '" + dir.file("a.xml") + "' is the input document '" + dir.file("a.xml") + "'.");
    EXPECT_EQ(readFile(dir.file("a.xml")), "<ryvo/>");
}
