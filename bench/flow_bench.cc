// The whole design flow (states 1 to 8) on the bundled example and on
// generated applications: a ring of n actors (single-rate, or with every
// other actor firing twice) with several scenarios (each with execution
// times of its own) on a mesh of tiles joined by connections between
// neighbours. The flow's progress lines are dropped;
// each iteration builds the design element and runs a new flow on it.
//
// Smallest case: ^BM_FlowExample/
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
#include "flow_inputs.h"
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
// iteration; the state reached is counted (8 when the flow completed). The
// design takes the application graph out of its document, so every
// iteration builds it from a copy of the document, made outside the timing.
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
    // The copy of one iteration is freed (with the design, which shares
    // it) when the next one is made, outside the timing as well.
    CXmlDocumentPtr copy;
    CXmlNodePtr copyRoot;
    for (auto _ : state)
    {
        state.PauseTiming();
        copyRoot.reset();
        copy.reset(CCopyDocument(appRoot.get()));
        copyRoot.reset(CGetRootNode(copy.get()));
        state.ResumeTiming();
        CXmlNodePtr design(buildDesign(copyRoot.get(), archGraph.get(), nullptr));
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
// platform type, 0 for Virtual; multi-rate when the fifth argument is 1.
void BM_FlowRing(benchmark::State &state)
{
    using namespace ryvobench;
    CXmlDocumentPtr app = documentOf(ringApplication((unsigned int)state.range(0), (unsigned int)state.range(1),
                                                     state.range(4) == 1));
    CXmlDocumentPtr arch = documentOf(meshArchitecture((unsigned int)state.range(2), (unsigned int)state.range(2)));
    runFlows(state, app.get(), arch.get(), state.range(3) == 1);
}
BENCHMARK(BM_FlowRing)
    ->ArgNames({"n", "scenarios", "mesh", "varnel", "multirate"})
    ->Args({10, 2, 2, 0, 0})
    ->Args({40, 2, 2, 0, 0})
    ->Args({100, 2, 2, 0, 0})
    ->Args({200, 2, 2, 0, 0})
    ->Args({40, 4, 3, 0, 0})
    ->Args({10, 2, 2, 1, 0})
    ->Args({40, 2, 2, 1, 0})
    ->Args({10, 2, 2, 0, 1})
    ->Args({40, 2, 2, 0, 1})
    ->Args({100, 2, 2, 0, 1})
    ->Args({10, 2, 2, 1, 1})
    ->Args({40, 2, 2, 1, 1})
    ->Unit(benchmark::kMillisecond);

// The whole-flow chord ring of n actors (flow_inputs.h: n/4 chords, two
// scenarios, seed 1, token size 0) on four fully connected tiles; varnel 1
// for the Varnel platform type, 0 for Virtual. The larger cases are timed
// as whole commands (bench/flow_at_scale.sh).
void BM_FlowChordRing(benchmark::State &state)
{
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    CXmlDocumentPtr app = ryvobench::documentOf(ryvobench::chordRingApplication(ryvobench::makeChordRing(n, n / 4, 0, 2, 4, 1), 0,
                                                                     ryvobench::chordRingConstraint));
    CXmlDocumentPtr arch = ryvobench::documentOf(ryvobench::fullyConnectedArchitecture(4));
    runFlows(state, app.get(), arch.get(), state.range(1) == 1);
}
BENCHMARK(BM_FlowChordRing)->ArgNames({"n", "varnel"})->Args({10, 0})->Args({10, 1})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
