// The allocation steps end to end with the real program: the design after
// the buffer sizes and after the tile binding, printed at the step prompt,
// on both platform types; the bound on the number of candidates; a
// platform that can take no actor; and the same output on every run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/resource_allocation/flow/flow.h"
#include "tests/fsmsadf/resource_allocation/flow/flow_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using flowtest::printedDocuments;
using testutil::dataPath;
using testutil::examplePath;
using testutil::readFile;
using testutil::runProgram;
using testutil::TempDir;
using testutil::writeFile;

namespace
{

// A working directory with copies of the documents and a settings file.
struct Workspace
{
    Workspace(const std::string &archPath, const std::string &appPath, const std::string &platform,
              unsigned int maxNrBindings)
    {
        writeFile(dir.file("arch.xml"), readFile(archPath));
        writeFile(dir.file("app.xml"), readFile(appPath));
        writeFile(dir.file("s.opt"), testutil::settingsText("<platformType type=\"" + platform +
                                                            "\"/><maxNrBindingsTileBindingAlgo n=\"" +
                                                            std::to_string(maxNrBindings) +
                                                            "\"/><architectureGraph file=\"arch.xml\"/>"
                                                            "<applicationGraph file=\"app.xml\"/>"));
    }
    testutil::RunResult run(const std::string &input) const
    {
        return runProgram({"--step", "--settings", "s.opt"}, dir.path(), input);
    }
    TempDir dir;
};

// A design document printed at the prompt, read back into a flow of the
// platform type; it must pass the schema.
struct Design
{
    Design(const std::string &xml, bool varnel)
    {
        TempDir dir;
        writeFile(dir.file("d.xml"), xml);
        doc.reset(CLoadDocument(dir.file("d.xml")));
        if (!doc)
            return;
        testing::internal::CaptureStderr();
        valid = CValidateDocument(doc.get());
        testing::internal::GetCapturedStderr();
        if (varnel)
            flow = std::make_unique<RyvoFlowVarnelPlatform>();
        else
            flow = std::make_unique<RyvoFlowVirtualPlatform>();
        CXmlNodePtr root(CGetRootNode(doc.get()));
        flow->readXML(root.get());
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto &b : flow->getPlatformBindings())
            n.push_back(b->getName());
        return n;
    }
    CXmlDocumentPtr doc;
    bool valid = false;
    std::unique_ptr<RyvoFlowBase> flow;
};

// The standard error of a run without the lines that hold times.
std::string withoutTimes(const std::string &err)
{
    std::string kept;
    size_t at = 0;
    while (at < err.size())
    {
        size_t end = err.find('\n', at);
        std::string line = err.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        if (line.find("Execution time: ") == std::string::npos)
            kept += line;
        at = end == std::string::npos ? err.size() : end + 1;
    }
    return kept;
}

// "n" after states 0 to 2, print after state 3, "n" after 4 and 5, print
// after state 6, then run on.
const std::string afterStates3And6 = "n\nn\nn\ns\nn\nn\nn\ns\nc\n";

} // namespace

TEST(AllocationEndToEndTest, DesignAfterBufferSizesAndAfterTileBinding)
{
    for (bool varnel : {false, true})
    {
        SCOPED_TRACE(varnel ? "Varnel" : "Virtual");
        const unsigned int max = 2;
        Workspace w(examplePath("example-arch.xml"), examplePath("example-app.xml"), varnel ? "Varnel" : "Virtual",
                    max);
        testutil::RunResult r = w.run(afterStates3And6);
        // The flow completes: the two designs printed at the prompt, then
        // the result document.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> docs = printedDocuments(r.out);
        ASSERT_EQ(docs.size(), 3u) << r.out;

        // After state 3: "initial" and "0", with a buffer size for every
        // channel in every scenario.
        Design three(docs[0], varnel);
        ASSERT_TRUE(three.doc);
        EXPECT_TRUE(three.valid);
        EXPECT_EQ(three.names(), (std::vector<std::string>{"initial", "0"}));
        Graph *g = three.flow->getApplicationGraph();
        PlatformBinding *zero = three.flow->getPlatformBindings().back().get();
        for (Scenario *s : g->getScenarios())
            for (const auto &c : s->getScenarioGraph()->getChannels())
            {
                ChannelBindingConstraints *cc = zero->getConstraints()->getConstraints(s)->getConstraints(c.get());
                EXPECT_TRUE(cc->hasBufferSize()) << c->getName();
                EXPECT_FALSE(cc->hasBandwidth()) << c->getName();
            }
        // The storage distributions of every scenario are in the document.
        EXPECT_GE(flowtest::count(docs[0], "<storageDistribution "), 4u);

        // After state 6: candidates "0", "1", ... with every actor on a
        // processor, every channel in a memory or on a connection, and
        // bandwidth and delay constraints.
        Design six(docs[1], varnel);
        ASSERT_TRUE(six.doc);
        EXPECT_TRUE(six.valid);
        std::vector<std::string> names = six.names();
        ASSERT_GE(names.size(), 2u);
        EXPECT_LE(names.size(), 1 + max);
        EXPECT_EQ(names.front(), "initial");
        g = six.flow->getApplicationGraph();
        for (auto b = std::next(six.flow->getPlatformBindings().begin()); b != six.flow->getPlatformBindings().end();
             ++b)
        {
            SCOPED_TRACE((*b)->getName());
            for (Scenario *s : g->getScenarios())
            {
                for (const auto &a : s->getScenarioGraph()->getActors())
                    EXPECT_NE((*b)->getProcessorBinding(s, a.get()), nullptr) << a->getName();
                for (const auto &c : s->getScenarioGraph()->getChannels())
                {
                    int buffers = 0;
                    for (const auto &tb : (*b)->getTileBindings())
                        buffers += tb->getMemoryBinding()->hasChannel(s, c.get());
                    bool onConnection = false;
                    for (const auto &cb : (*b)->getConnectionBindings())
                        onConnection = onConnection || cb->hasChannel(s, c.get());
                    EXPECT_EQ(buffers, onConnection ? 2 : 1) << c->getName();
                    ChannelBindingConstraints *cc =
                        (*b)->getConstraints()->getConstraints(s)->getConstraints(c.get());
                    EXPECT_TRUE(cc->hasBufferSize() && cc->hasBandwidth() && cc->hasDelay()) << c->getName();
                }
            }
        }
    }
}

TEST(AllocationEndToEndTest, BoundOnCandidatesAndSameOutputOnEveryRun)
{
    for (unsigned int max : {1u, 3u})
    {
        SCOPED_TRACE(max);
        Workspace w(examplePath("example-arch.xml"), examplePath("example-app.xml"), "Virtual", max);
        testutil::RunResult first = w.run(afterStates3And6);
        testutil::RunResult second = w.run(afterStates3And6);
        std::vector<std::string> docs = printedDocuments(first.out);
        ASSERT_EQ(docs.size(), 3u);
        size_t mappings = flowtest::count(docs[1], "<mapping ");
        EXPECT_GE(mappings, 2u);
        EXPECT_LE(mappings, 1 + max);
        EXPECT_EQ(printedDocuments(second.out), docs);
        EXPECT_EQ(withoutTimes(second.err), withoutTimes(first.err));
    }
}

TEST(AllocationEndToEndTest, MemoryTooSmallForAnyCandidateFailsTheFlow)
{
    Workspace w(dataPath("alloc/arch-tiny.xml"), dataPath("flow/app.xml"), "Varnel", 4);
    testutil::RunResult r = w.run("");
    EXPECT_EQ(r.exitCode, 1);
    const std::string tail = "[INFO   ] Bind graph to tiles.\n"
                             "          Creating tile binding for binding '0'\n";
    EXPECT_NE(r.err.find(tail), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Estimate connection delay."), std::string::npos) << r.err;
    const std::string failed = "[ERROR] Failed to complete flow.\n";
    ASSERT_GE(r.err.size(), failed.size());
    EXPECT_EQ(r.err.substr(r.err.size() - failed.size()), failed);
    EXPECT_EQ(r.out.find("<?xml"), std::string::npos);
}

TEST(AllocationEndToEndTest, PinnedBufferOrChannelThatOutgrowsItsPlaceDropsTheCandidate)
{
    struct Case
    {
        const char *app;
        std::vector<std::string> warned;
    } cases[] = {
        // Buffers of 30 tokens each next to needs of 20 in a memory of 65.
        {"alloc/app-pinned-buffers.xml",
         {"[WARNING] Pinned buffer of channel 'ab' at 'mem' no longer fits in memory 'west.data' in scenario 's1': "
          "it needs 30, 15 is free.\n",
          "[WARNING] Pinned buffer of channel 'ba' at 'mem' no longer fits in memory 'west.data' in scenario 's1': "
          "it needs 30, 15 is free.\n"}},
        // 4 bytes per time unit through an interface that sends 1.
        {"alloc/app-pinned-channel.xml",
         {"[WARNING] Pinned channel 'ab' no longer fits on network interface 'west.ni' (out) in scenario 's1': it "
          "needs bandwidth 4 and a connection, 1 and 4 connections are free (one must stay free).\n"}},
    };
    for (const Case &c : cases)
        for (const char *platform : {"Virtual", "Varnel"})
        {
            SCOPED_TRACE(std::string(c.app) + " " + platform);
            Workspace w(dataPath("alloc/arch-narrow.xml"), dataPath(c.app), platform, 2);
            testutil::RunResult r = w.run("c\n");
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out.find("<?xml"), std::string::npos);
            // Once per run, though both scenarios hold the place.
            for (const std::string &line : c.warned)
                EXPECT_EQ(flowtest::count(r.err, line), 1u) << r.err;
            EXPECT_EQ(flowtest::count(r.err, "[WARNING] Pinned "), c.warned.size()) << r.err;
            EXPECT_EQ(flowtest::count(r.err, "[WARNING] No candidate binding left: the places that the starting "
                                             "mapping fixes in binding '0' no longer fit.\n"),
                      1u)
                << r.err;
        }
}
