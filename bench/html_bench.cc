// The HTML output of a generated design: a ring of n actors in several
// scenarios on a mesh of tiles (flow_inputs.h), whose flow runs once
// before the timing. BM_HtmlPages writes all pages and pictures into a
// temporary directory; BM_HtmlTwoSlowestDrawings draws every picture of the
// same pages alone, one after the other, and reports the time of the two
// slowest together, the bound the pages should stay within. Both report
// wall-clock time: dot runs in processes of its own.
//
// Smallest case: ^BM_HtmlPages/n:10/
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/log/log.h"
#include "base/xml/xml.h"
#include "bench_graphs.h"
#include "flow_inputs.h"
#include "fsmsadf/output/html/html.h"
#include "fsmsadf/resource_allocation/flow/flow.h"
#include "tools/process.h"

namespace
{

// The flow of the ring design after it has run, and a fresh directory for
// its pages, removed afterwards. Progress lines and warnings are dropped
// while it lives.
struct HtmlDesign
{
    HtmlDesign(unsigned int n, unsigned int scenarios, unsigned int mesh)
        : cerr(std::cerr.rdbuf(sink.rdbuf())), cout(std::cout.rdbuf(sink.rdbuf())), level(getLogLevel())
    {
        setLogLevel(-1);
        CXmlDocumentPtr app = ryvobench::documentOf(ryvobench::ringApplication(n, scenarios));
        CXmlDocumentPtr arch = ryvobench::documentOf(ryvobench::meshArchitecture(mesh, mesh));
        CXmlNodePtr appRoot(CGetRootNode(app.get()));
        CXmlNodePtr archRoot(CGetRootNode(arch.get()));
        CXmlNodePtr archGraph(CGetChildNode(archRoot.get(), "architectureGraph"));
        CXmlNodePtr design(buildDesign(appRoot.get(), archGraph.get(), nullptr));
        flow.readXML(design.get());
        flow.setMaxNrBindings(2);
        completed = flow.run() == 8;
        std::string pattern = (std::filesystem::temp_directory_path() / "ryvo_bench_htmlXXXXXX").string();
        directory = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~HtmlDesign()
    {
        if (!directory.empty())
            std::filesystem::remove_all(directory);
        setLogLevel(level);
        std::cerr.rdbuf(cerr);
        std::cout.rdbuf(cout);
    }

    // Every picture's DOT text, as the pages draw them.
    std::vector<CString> drawings(FSMSADF::HtmlOutput &html)
    {
        std::vector<CString> texts;
        FSMSADF::Graph *g = flow.getApplicationGraph();
        texts.push_back(html.fsmDot(g->getFSM()));
        for (FSMSADF::Scenario *s : g->getScenarios())
            texts.push_back(html.scenarioGraphDot(s, s->getScenarioGraph()));
        texts.push_back(html.platformGraphDot(flow.getPlatformGraph()));
        for (const auto &b : flow.getPlatformBindings())
            for (FSMSADF::Scenario *s : g->getScenarios())
                texts.push_back(html.platformBindingDot(s, b.get()));
        return texts;
    }

    std::ostringstream sink;
    std::streambuf *cerr, *cout;
    int level;
    FSMSADF::RyvoFlowVirtualPlatform flow;
    bool completed = false;
    std::string directory;
};

void setCounters(benchmark::State &state, const HtmlDesign &design)
{
    state.counters["completed"] = design.completed ? 1 : 0;
    state.counters["bindings"] = double(design.flow.getPlatformBindings().size());
}

// n actors, s scenarios, on a mesh x mesh grid.
void BM_HtmlPages(benchmark::State &state)
{
    HtmlDesign design((unsigned int)state.range(0), (unsigned int)state.range(1), (unsigned int)state.range(2));
    for (auto _ : state)
    {
        FSMSADF::HtmlOutput html;
        html.setOutputDirectory(design.directory);
        html.writeAll(design.flow);
    }
    setCounters(state, design);
}

void BM_HtmlTwoSlowestDrawings(benchmark::State &state)
{
    HtmlDesign design((unsigned int)state.range(0), (unsigned int)state.range(1), (unsigned int)state.range(2));
    FSMSADF::HtmlOutput html;
    html.setOutputDirectory(design.directory);
    const std::vector<CString> texts = design.drawings(html);
    for (auto _ : state)
    {
        std::vector<double> seconds;
        for (const CString &text : texts)
        {
            CString map;
            const auto start = std::chrono::steady_clock::now();
            html.runDot(text, "drawing.png", map);
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(seconds.rbegin(), seconds.rend());
        state.SetIterationTime(seconds[0] + (seconds.size() > 1 ? seconds[1] : 0.0));
    }
    setCounters(state, design);
    state.counters["drawings"] = double(texts.size());
}

void htmlCases(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"n", "scenarios", "mesh"})->Args({10, 2, 2})->Args({40, 3, 2})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_HtmlPages)->Apply(htmlCases)->UseRealTime();
BENCHMARK(BM_HtmlTwoSlowestDrawings)->Apply(htmlCases)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
