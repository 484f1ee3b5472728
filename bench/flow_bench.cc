// The whole design flow (states 1 to 8) on the bundled example and on
// generated applications: a ring of n actors with several scenarios (each
// with execution times of its own) on a mesh of tiles joined by
// connections between neighbours. The flow's progress lines are dropped;
// each iteration builds the design element and runs a new flow on it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "base/xml/xml.h"
#include "bench_graphs.h"
#include "fsmsadf/resource_allocation/flow/flow.h"
#include "tools/process.h"

namespace
{

const std::string examplesDir = std::filesystem::path(__FILE__).parent_path().string() + "/../examples";

CXmlDocumentPtr documentFile(const std::string &file)
{
    CXmlDocumentPtr doc(CLoadDocument(file));
    if (!doc)
        throw CException("Failed opening '" + file + "'.");
    return doc;
}

// Runs the flow of the platform type `varnel` on the documents once per
// iteration; the state reached is counted (8 when the flow completed).
void runFlows(benchmark::State &state, CXmlDocument *app, CXmlDocument *arch, bool varnel)
{
    CXmlNodePtr appRoot(CGetRootNode(app));
    CXmlNodePtr archRoot(CGetRootNode(arch));
    CXmlNodePtr archGraph(CGetChildNode(archRoot.get(), "architectureGraph"));
    int previousLevel = getLogLevel();
    setLogLevel(-1);
    // Progress lines and step timings go to both streams.
    std::ostringstream sink;
    std::streambuf *cerr = std::cerr.rdbuf(sink.rdbuf());
    std::streambuf *cout = std::cout.rdbuf(sink.rdbuf());
    int finalState = 0;
    for (auto _ : state)
    {
        CXmlNodePtr design(buildDesign(appRoot.get(), archGraph.get(), nullptr));
        std::unique_ptr<FSMSADF::RyvoFlowBase> flow;
        if (varnel)
            flow = std::make_unique<FSMSADF::RyvoFlowVarnelPlatform>();
        else
            flow = std::make_unique<FSMSADF::RyvoFlowVirtualPlatform>();
        flow->readXML(design.get());
        flow->setMaxNrBindings(2);
        finalState = flow->run();
        sink.str("");
    }
    std::cerr.rdbuf(cerr);
    std::cout.rdbuf(cout);
    setLogLevel(previousLevel);
    state.counters["completed"] = finalState == 8 ? 1 : 0;
}

void BM_FlowExample(benchmark::State &state)
{
    CXmlDocumentPtr app = documentFile(examplesDir + "/example-app.xml");
    CXmlDocumentPtr arch = documentFile(examplesDir + "/example-arch.xml");
    runFlows(state, app.get(), arch.get(), state.range(0) == 1);
}
BENCHMARK(BM_FlowExample)->ArgName("varnel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ring of n actors, s scenarios, on a w x w mesh; varnel 1 for the Varnel
// platform type, 0 for Virtual.
void BM_FlowRing(benchmark::State &state)
{
    using namespace ryvobench;
    CXmlDocumentPtr app = documentOf(ringApplication((unsigned int)state.range(0), (unsigned int)state.range(1)));
    CXmlDocumentPtr arch = documentOf(meshArchitecture((unsigned int)state.range(2), (unsigned int)state.range(2)));
    runFlows(state, app.get(), arch.get(), state.range(3) == 1);
}
BENCHMARK(BM_FlowRing)
    ->ArgNames({"n", "scenarios", "mesh", "varnel"})
    ->Args({10, 2, 2, 0})
    ->Args({40, 2, 2, 0})
    ->Args({100, 2, 2, 0})
    ->Args({200, 2, 2, 0})
    ->Args({40, 4, 3, 0})
    ->Args({10, 2, 2, 1})
    ->Args({40, 2, 2, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
