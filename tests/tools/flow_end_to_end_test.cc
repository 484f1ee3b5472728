// The whole flow with the real program, from the settings file to the
// result document, on both platform types: the shipped example and the
// documents of tests/data/schedules (a pinned starting mapping, an
// application without throughput constraint, two applications in one
// settings file). Every result must pass the shipped schema.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/xml/xml.h"
#include "tests/fsmsadf/resource_allocation/flow/flow_test_util.h"
#include "tests/test_util.h"

using testutil::dataPath;
using testutil::examplePath;
using testutil::fileExists;
using testutil::readFile;
using testutil::runProgram;
using testutil::TempDir;
using testutil::writeFile;
using flowtest::count;

namespace
{

const char *platforms[] = {"Virtual", "Varnel"};

// A working directory with the example platform, the given application
// documents (copied under their own names) and a settings file.
struct FlowRun
{
    TempDir dir;

    FlowRun(const std::string &platform, const std::vector<std::string> &apps, const std::string &extra = "",
            unsigned int maxNrBindings = 2)
    {
        writeFile(dir.file("arch.xml"), readFile(examplePath("example-arch.xml")));
        std::string body = "<platformType type=\"" + platform + "\"/><maxNrBindingsTileBindingAlgo n=\"" +
                           std::to_string(maxNrBindings) + "\"/>" + extra + "<architectureGraph file=\"arch.xml\"/>";
        for (const std::string &app : apps)
        {
            std::string name = app.substr(app.find_last_of('/') + 1);
            writeFile(dir.file(name), readFile(app));
            body += "<applicationGraph file=\"" + name + "\"/>";
        }
        writeFile(dir.file("s.opt"), testutil::settingsText(body));
        result = runProgram({"--settings", "s.opt"}, dir.path());
        // Standard output also carries the step timings before the result.
        size_t start = result.out.find("<?xml");
        if (start != std::string::npos)
            document = result.out.substr(start);
    }
    testutil::RunResult result;
    std::string document;
};

// The text between `from` and the next `to` (both included from `from`).
std::string section(const std::string &text, const std::string &from, const std::string &to, size_t start = 0)
{
    size_t a = text.find(from, start);
    if (a == std::string::npos)
        return "";
    size_t b = text.find(to, a);
    return text.substr(a, b == std::string::npos ? std::string::npos : b + to.size() - a);
}

// The document passes the shipped schema.
void expectValid(const std::string &text)
{
    TempDir dir;
    writeFile(dir.file("result.xml"), text);
    testing::internal::CaptureStderr();
    CXmlDocumentPtr doc(CLoadDocument(dir.file("result.xml")));
    bool valid = doc && CValidateDocument(doc.get());
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(valid) << warnings;
    EXPECT_EQ(warnings, "");
}

// The mappings of a result after "initial".
std::vector<std::string> resultMappings(const std::string &result)
{
    std::vector<std::string> mappings;
    for (size_t at = result.find("<mapping "); at != std::string::npos; at = result.find("<mapping ", at + 1))
    {
        std::string m = section(result, "<mapping ", "</mapping>", at);
        if (m.find("name=\"initial\"") == std::string::npos)
            mappings.push_back(m);
    }
    return mappings;
}

// A mapping with actors on processors, time slices, schedules and
// buffers, as state 7 leaves it.
void expectComplete(const std::string &mapping)
{
    EXPECT_NE(mapping.find("<actor name=\"src\"/>"), std::string::npos) << mapping;
    EXPECT_NE(mapping.find("<arbitration timeslice=\""), std::string::npos) << mapping;
    EXPECT_NE(mapping.find("<schedule>"), std::string::npos) << mapping;
    EXPECT_NE(mapping.find("startOfPeriodicRegime=\"true\""), std::string::npos) << mapping;
    EXPECT_NE(mapping.find("<bufferSize "), std::string::npos) << mapping;
}

} // namespace

TEST(FlowEndToEndTest, ExampleCompletesOnBothPlatformTypes)
{
    for (const char *platform : platforms)
    {
        FlowRun run(platform, {examplePath("example-app.xml")});
        const testutil::RunResult &r = run.result;
        ASSERT_EQ(r.exitCode, 0) << platform << "\n" << r.err;
        EXPECT_NE(r.err.find("Construct schedules per tile."), std::string::npos);
        EXPECT_NE(r.err.find("Pareto quantities of mapping '"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("[ERROR]"), std::string::npos) << r.err;
        std::vector<std::string> mappings = resultMappings(run.document);
        ASSERT_FALSE(mappings.empty()) << run.document;
        EXPECT_LE(mappings.size(), 2u);
        for (const std::string &m : mappings)
            expectComplete(m);
        // Every stored mapping is in the Pareto report.
        for (const std::string &m : mappings)
        {
            size_t start = m.find("name=\"") + 6;
            std::string name = m.substr(start, m.find('"', start) - start);
            EXPECT_NE(r.err.find("Pareto quantities of mapping '" + name + "'"), std::string::npos) << name;
        }
        expectValid(run.document);
    }
}

TEST(FlowEndToEndTest, PinnedStartingMappingIsKept)
{
    for (const char *platform : platforms)
    {
        FlowRun run(platform, {dataPath("schedules/pinned-app.xml")});
        const testutil::RunResult &r = run.result;
        ASSERT_EQ(r.exitCode, 0) << platform << "\n" << r.err;
        std::vector<std::string> mappings = resultMappings(run.document);
        ASSERT_FALSE(mappings.empty());
        for (const std::string &m : mappings)
        {
            // In both scenarios the filter stays on the arm tile.
            for (const char *scenario : {"<scenario name=\"high\">", "<scenario name=\"low\">"})
            {
                std::string s = section(m, scenario, "</scenario>");
                std::string arm = section(s, "<tile name=\"arm0\">", "</tile>");
                EXPECT_NE(arm.find("<actor name=\"flt\"/>"), std::string::npos) << platform << "\n" << s;
            }
        }
        expectValid(run.document);
    }
}

TEST(FlowEndToEndTest, WithoutThroughputConstraintTransfersTakeNoTime)
{
    // Every bandwidth is 0; the flow must complete all the same.
    for (const char *platform : platforms)
    {
        FlowRun run(platform, {dataPath("schedules/no-constraint-app.xml")});
        ASSERT_EQ(run.result.exitCode, 0) << platform << "\n" << run.result.err;
        EXPECT_FALSE(resultMappings(run.document).empty());
        expectValid(run.document);
    }
}

TEST(FlowEndToEndTest, TwoApplicationsGetAResultFileEach)
{
    for (const char *platform : platforms)
    {
        // Of the relay's four placements only the one with both actors on
        // the dsp tile meets its constraint: all four are kept.
        FlowRun run(platform, {examplePath("example-app.xml"), dataPath("schedules/relay-app.xml")},
                "<output file=\"out.xml\"/>", 4);
        const testutil::RunResult &r = run.result;
        ASSERT_EQ(r.exitCode, 0) << platform << "\n" << r.err;
        EXPECT_EQ(count(r.err, "Construct schedules per tile."), 2u);
        for (const char *name : {"example-app.xml_out.xml", "relay-app.xml_out.xml"})
        {
            ASSERT_TRUE(fileExists(run.dir.file(name))) << name;
            std::string result = readFile(run.dir.file(name));
            EXPECT_FALSE(resultMappings(result).empty()) << name;
            expectValid(result);
        }
        EXPECT_NE(readFile(run.dir.file("relay-app.xml_out.xml")).find("appGraph=\"relay\""), std::string::npos);
        // The file the output setting names is created, and stays empty.
        ASSERT_TRUE(fileExists(run.dir.file("out.xml")));
        EXPECT_EQ(readFile(run.dir.file("out.xml")), "");
        // The second application finds the wheel the first one took.
        std::string relay = readFile(run.dir.file("relay-app.xml_out.xml"));
        EXPECT_NE(section(relay, "<resourceUsage>", "</resourceUsage>").find("timeslice=\""), std::string::npos);
    }
}
