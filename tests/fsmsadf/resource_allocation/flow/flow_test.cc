// The flow object: reading and writing the design element, the state
// machine with its titles and timings, and the hand-over to the algorithm
// objects in state 0.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "tests/fsmsadf/base/app_test_util.h"
#include "base/xml/xml.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/binding.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/memory_dim.h"
#include "fsmsadf/resource_allocation/flow/flow.h"
#include "tests/fsmsadf/resource_allocation/flow/flow_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

// A design element as the driver builds it: the application graph of the
// application document, the architecture graph and the application's own
// "initial" mapping (when `withMapping`).
CXmlNodePtr designOf(const std::string &app, const std::string &arch, bool withMapping)
{
    CXmlDocumentPtr appDoc = apptest::loadFile(testutil::dataPath(app));
    CXmlDocumentPtr archDoc = apptest::loadFile(testutil::dataPath(arch));
    CXmlNodePtr appRoot(CGetRootNode(appDoc.get()));
    CXmlNodePtr archRoot(CGetRootNode(archDoc.get()));
    CXmlNodePtr graph(CGetChildNode(appRoot.get(), "applicationGraph"));

    CXmlNodePtr design(CNewNode("ryvo"));
    CAppendNodeCopy(design.get(), graph.get());
    CAppendNodeCopy(design.get(), CXmlNodePtr(CGetChildNode(archRoot.get(), "architectureGraph")).get());
    if (withMapping)
        for (CXmlNodePtr m(CGetChildNode(appRoot.get(), "mapping")); m; m.reset(CNextNode(m.get(), "mapping")))
            if (CGetAttribute(m.get(), "appGraph") == CGetAttribute(graph.get(), "name"))
                CAppendNodeCopy(design.get(), m.get());
    return design;
}

// The flow written into a new element, as a document text.
std::string written(const RyvoFlowBase &flow)
{
    CXmlNodePtr e(CNewNode("ryvo"));
    flow.writeXML(e.get());
    CXmlDocumentPtr doc(CCopyDocument(e.get()));
    return doc->serialize();
}

std::vector<std::string> bindingNames(const RyvoFlowBase &flow)
{
    std::vector<std::string> names;
    for (const auto &b : flow.getPlatformBindings())
        names.push_back(b->getName());
    return names;
}

using flowtest::count;

// What a run wrote on the two streams, and the exception it ended with.
struct FlowRun
{
    int state = -1;
    std::string out, err, error;
};

FlowRun runCaptured(RyvoFlowBase &flow)
{
    FlowRun r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.error = errorOf([&] { r.state = flow.run(); });
    r.err = testing::internal::GetCapturedStderr();
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

// Algorithm objects whose flow steps give scripted results.
struct ScriptedMemoryDim : MemoryDimAlgoBase
{
    bool compute = true, estimate = true;
    std::deque<bool> selections;
    bool computeStorageDistributions() override { return compute; }
    bool selectStorageDistribution() override
    {
        bool r = !selections.empty() && selections.front();
        if (!selections.empty())
            selections.pop_front();
        return r;
    }
    bool estimateStorageDistribution() override { return estimate; }
};

struct ScriptedTileBinding : TileBindingAlgoBase
{
    bool schedules = false;
    unsigned int askedFor = 0;
    bool constructTileSchedules(unsigned int maxNrBindings) override
    {
        askedFor = maxNrBindings;
        return schedules;
    }
};

// Algorithm objects whose steps run out of memory or threads.
struct ExhaustedMemoryDim : ScriptedMemoryDim
{
    bool computeStorageDistributions() override { throw std::bad_alloc(); }
};

struct ExhaustedTileBinding : ScriptedTileBinding
{
    bool constructTileSchedules(unsigned int) override
    {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
};

struct ScriptedFlow : RyvoFlowBase
{
    ScriptedFlow(MemoryDimAlgoBase *m, TileBindingAlgoBase *t)
    {
        memoryDimAlgo = m;
        tileBindingAlgo = t;
    }
};

} // namespace

TEST(DesignDocumentTest, WrittenReadAndWrittenAgainIsUnchanged)
{
    RyvoFlowVirtualPlatform first;
    first.readXML(designOf("flow/app.xml", "flow/arch.xml", true).get());
    ASSERT_EQ(bindingNames(first), (std::vector<std::string>{"initial"}));
    // A second mapping, so that the list order shows in the document.
    PlatformBinding *initial = first.getPlatformBindings().front().get();
    first.getPlatformBindings().push_back(
        std::unique_ptr<PlatformBinding>(initial->clone(GraphComponent(nullptr, 0, "0"))));

    const std::string text = written(first);
    EXPECT_NE(text.find("<ryvo version=\"1.0\" type=\"fsmsadf\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns=\"uri:ryvo\" "
                        "xsi:noNamespaceSchemaLocation=\"" +
                        std::string(RYVO_SCHEMA_URL) + "\">"),
              std::string::npos)
        << text;
    size_t app = text.find("<applicationGraph"), arch = text.find("<architectureGraph"),
           m0 = text.find("<mapping name=\"initial\""), m1 = text.find("<mapping name=\"0\"");
    EXPECT_TRUE(app < arch && arch < m0 && m0 < m1 && m1 != std::string::npos) << text;

    CXmlDocumentPtr doc = apptest::loadString(text);
    RyvoFlowVarnelPlatform second;
    second.readXML(CXmlNodePtr(CGetRootNode(doc.get())).get());
    EXPECT_EQ(bindingNames(second), (std::vector<std::string>{"initial", "0"}));
    EXPECT_EQ(written(second), text);

    testing::internal::CaptureStderr();
    EXPECT_TRUE(CValidateDocument(doc.get()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DesignDocumentTest, MissingPartsAndExtraGraphs)
{
    {
        RyvoFlowVirtualPlatform flow;
        apptest::ParsedElement e = apptest::parseElement("<ryvo><architectureGraph name=\"x\"/></ryvo>");
        EXPECT_EQ(errorOf([&] { flow.readXML(e.get()); }), "No application graph in ryvo document.");
    }
    {
        // The graph read before the reader stopped stays with the flow.
        CXmlNodePtr design = designOf("flow/app.xml", "flow/arch.xml", false);
        CXmlNodePtr arch(CGetChildNode(design.get(), "architectureGraph"));
        CRemoveChildNode(design.get(), arch.get());
        RyvoFlowVirtualPlatform flow;
        EXPECT_EQ(errorOf([&] { flow.readXML(design.get()); }), "No archtitecture graph in ryvo document.");
        ASSERT_NE(flow.getApplicationGraph(), nullptr);
        EXPECT_EQ(flow.getApplicationGraph()->getName(), "pingpong");
        EXPECT_EQ(flow.getPlatformGraph(), nullptr);
    }
    {
        // Of two application graphs only the first is read.
        CXmlNodePtr design(CNewNode("ryvo"));
        CXmlNodePtr names = designOf("flow/shared-names.xml", "flow/arch.xml", false);
        CXmlNodePtr pingpong = designOf("flow/app.xml", "flow/arch.xml", false);
        CAppendNodeCopy(design.get(), CXmlNodePtr(CGetChildNode(names.get(), "applicationGraph")).get());
        CAppendNodeCopy(design.get(), CXmlNodePtr(CGetChildNode(pingpong.get(), "applicationGraph")).get());
        CAppendNodeCopy(design.get(), CXmlNodePtr(CGetChildNode(pingpong.get(), "architectureGraph")).get());
        RyvoFlowVirtualPlatform flow;
        flow.readXML(design.get());
        EXPECT_EQ(flow.getApplicationGraph()->getName(), "names");
        EXPECT_TRUE(flow.getPlatformBindings().empty());
    }
}

TEST(FlowStateMachineTest, PlatformFlowsRunStateZeroAndFailHonestly)
{
    for (bool varnel : {false, true})
    {
        SCOPED_TRACE(varnel ? "Varnel" : "Virtual");
        std::unique_ptr<RyvoFlowBase> flow;
        if (varnel)
            flow = std::make_unique<RyvoFlowVarnelPlatform>();
        else
            flow = std::make_unique<RyvoFlowVirtualPlatform>();
        flow->readXML(designOf("flow/app.xml", "flow/arch.xml", true).get());
        FlowRun r = runCaptured(*flow);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.state, 9);
        EXPECT_EQ(flow->getFlowState(), 9);
        // Without schedules per tile every storage distribution is tried:
        // both scenarios have two, so states 2 to 7 run twice and the
        // third selection finds none left.
        const std::string start = "[INFO   ] Check input design flow.\n"
                                  "[INFO   ] Isolate scenarios.\n"
                                  "[INFO   ] Compute storage distributions.\n"
                                  "[INFO   ] Select storage distribution.\n";
        const std::string end = "No storage distribution left.\n";
        EXPECT_EQ(r.err.substr(0, start.size()), start);
        ASSERT_GE(r.err.size(), end.size());
        EXPECT_EQ(r.err.substr(r.err.size() - end.size()), end) << r.err;
        EXPECT_EQ(count(r.err, "[INFO   ] Bind graph to tiles.\n"), 2u);
        // One timing per state, no prompt without step mode.
        EXPECT_EQ(count(r.out, "[INFO   ] Step took: "), 15u) << r.out;
        EXPECT_EQ(count(r.out, "ms\n"), 15u) << r.out;
        EXPECT_EQ(r.out.find("Command:"), std::string::npos);

        // After isolation the starting mapping refers to the scenario graph
        // each scenario runs now.
        Graph *g = flow->getApplicationGraph();
        EXPECT_TRUE(g->hasIsolatedScenarios());
        PlatformBinding *initial = flow->getPlatformBindings().front().get();
        for (const char *s : {"fast", "slow"})
        {
            Scenario *sc = g->getScenario(s);
            ProcessorBinding *pb = initial->getProcessorBinding(sc, sc->getScenarioGraph()->getActor("p"));
            ASSERT_NE(pb, nullptr) << s;
            EXPECT_EQ(pb->getName(), "cpu");
            EXPECT_EQ(initial->getProcessorBinding(sc, sc->getScenarioGraph()->getActor("q")), nullptr);
        }
    }
}

TEST(FlowStateMachineTest, DesignWithoutMappingGetsTheStartingBinding)
{
    RyvoFlowVirtualPlatform flow;
    flow.readXML(designOf("flow/app.xml", "flow/arch.xml", false).get());
    EXPECT_TRUE(flow.getPlatformBindings().empty());
    runCaptured(flow);
    // "initial" first, then the candidates of the last binding step.
    ASSERT_FALSE(flow.getPlatformBindings().empty());
    EXPECT_EQ(bindingNames(flow).front(), "initial");
    const PlatformBinding &b = *flow.getPlatformBindings().front();
    EXPECT_EQ(b.getTileBindings().size(), 2u);
    EXPECT_EQ(b.getConnectionBindings().size(), 2u);
}

TEST(FlowStateMachineTest, StepResultsChooseTheNextState)
{
    ScriptedMemoryDim memory;
    ScriptedTileBinding tiles;
    ScriptedFlow flow(&memory, &tiles);
    flow.setMaxNrBindings(3);

    // A failed schedule construction goes back to the selection, which
    // finds no distribution left.
    flow.setFlowState(7);
    FlowRun r = runCaptured(flow);
    EXPECT_EQ(r.state, 9);
    EXPECT_EQ(tiles.askedFor, 3u);
    EXPECT_EQ(r.err, "[INFO   ] Construct schedules per tile.\n[INFO   ] Select storage distribution.\n");
    EXPECT_EQ(count(r.out, "[INFO   ] Step took: "), 2u);

    // A successful one completes the flow.
    tiles.schedules = true;
    flow.setFlowState(7);
    r = runCaptured(flow);
    EXPECT_EQ(r.state, 8);
    EXPECT_EQ(count(r.out, "[INFO   ] Step took: "), 1u);

    // States 1 to 3 succeed and go on; state 4 needs the binding list
    // that state 0 hands over.
    memory.selections = {true};
    flow.setFlowState(1);
    r = runCaptured(flow);
    EXPECT_EQ(r.error, "No list of platform bindings given.");
    EXPECT_EQ(r.err, "[INFO   ] Compute storage distributions.\n"
                     "[INFO   ] Select storage distribution.\n"
                     "[INFO   ] Estimate storage distribution.\n"
                     "[INFO   ] Estimate bandwidth constraints.\n");

    // Each of states 1 to 3 fails the flow on false.
    memory.compute = false;
    flow.setFlowState(1);
    EXPECT_EQ(runCaptured(flow).state, 9);
    memory.estimate = false;
    memory.selections = {true};
    flow.setFlowState(2);
    r = runCaptured(flow);
    EXPECT_EQ(r.state, 9);
    EXPECT_EQ(count(r.err, "[INFO   ] "), 2u) << r.err;

    flow.setFlowState(12);
    EXPECT_EQ(runCaptured(flow).error, "Unknown flow state 12.");
}

TEST(FlowStateMachineTest, MissingAlgorithmObjects)
{
    ScriptedMemoryDim memory;
    ScriptedTileBinding tiles;
    ScriptedFlow none(nullptr, nullptr), noTiles(&memory, nullptr);
    EXPECT_EQ(runCaptured(none).error, "[ERROR] No memory dimensioning algorithm specified.");
    EXPECT_EQ(runCaptured(noTiles).error, "[ERROR] No tile binding algorithm specified.");

    // Without a design the algorithms' own checks speak.
    ScriptedFlow unread(&memory, &tiles);
    EXPECT_EQ(runCaptured(unread).error, "No application graph given.");
}

TEST(FlowStateMachineTest, ExhaustionEndsTheRunNamingTheStep)
{
    ExhaustedMemoryDim memory;
    ExhaustedTileBinding tiles;
    ScriptedFlow flow(&memory, &tiles);

    flow.setFlowState(1);
    EXPECT_EQ(runCaptured(flow).error, "Out of memory during flow step 1 'Compute storage distributions.'.");

    flow.setFlowState(7);
    const std::string refused = runCaptured(flow).error;
    EXPECT_EQ(refused.rfind("The system refused a resource during flow step 7 'Construct schedules per tile.': ", 0),
              0u)
        << refused;
    EXPECT_NE(refused.find("Resource temporarily unavailable"), std::string::npos) << refused;

    // Errors of the design itself pass unchanged.
    flow.setFlowState(12);
    EXPECT_EQ(runCaptured(flow).error, "Unknown flow state 12.");
}
