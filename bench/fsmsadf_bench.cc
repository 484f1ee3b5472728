// Benchmarks of the FSM-SADF analyses and their building blocks: Karp's
// maximum cycle mean on random strongly connected graphs (E = 4V, fixed
// seed), and the max-plus throughput of generated FSM-SADF rings with
// growing numbers of actors, tokens and scenarios. Counters give the peak heap that an analysis takes beyond its
// input (this program counts every allocation) and the process's maximum
// resident set size.
//
// Given file arguments (arguments that do not start with "--") the program
// hands them to measureApplicationFiles (the file mode below): one line per
// application document with its max-plus throughput.
//
// Smallest case: ^BM_KarpRandomStronglyConnected/1000$|^BM_MaxPlusThroughputRing/50/5/2$
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/exception/exception.h"
#include "base/tempfile/tempfile.h"
#include "base/time/time.h"
#include "base/xml/xml.h"
#include "bench_graphs.h"
#include "fsmsadf/analysis/base/maxplus_automaton.h"
#include "fsmsadf/analysis/base/scenario_fsm.h"
#include "fsmsadf/base/graph.h"
#include "sdf/analysis/mcm/karp.h"
#include "sdf/analysis/mcm/mcmgraph.h"

// Heap accounting: bytes in use and the peak since the last reset.
namespace
{
std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};

void *countedAlloc(std::size_t size)
{
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    const int64_t now = heapInUse += static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now))
    {
    }
    return p;
}

void countedFree(void *p)
{
    if (p == nullptr)
        return;
    heapInUse -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}
} // namespace

// Every form that a plain delete may meet is replaced, the nothrow ones
// too (std::stable_sort takes its buffer with them): a sanitizer build
// otherwise pairs its own nothrow new with this delete and aborts.
void *operator new(std::size_t size) { return countedAlloc(size); }
void *operator new[](std::size_t size) { return countedAlloc(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try
    {
        return countedAlloc(size);
    }
    catch (const std::bad_alloc &)
    {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p) noexcept { countedFree(p); }
void operator delete[](void *p) noexcept { countedFree(p); }
void operator delete(void *p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void *p, std::size_t) noexcept { countedFree(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { countedFree(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { countedFree(p); }

namespace
{
double maxRssMegabytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

uint64_t nextRandom(uint64_t &state)
{
    // splitmix64: the same sequence on every platform.
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// n nodes on a cycle in random order (so the graph is strongly connected)
// plus 3n random edges; integer weights 0..1000, every delay 1.
std::unique_ptr<SDF::MCMgraph> randomStronglyConnected(unsigned int n, uint64_t seed)
{
    auto g = std::make_unique<SDF::MCMgraph>();
    for (unsigned int i = 0; i < n; i++)
    {
        auto *v = new SDF::_MCMnode;
        v->id = i;
        v->visible = true;
        g->addNode(v);
    }
    std::vector<unsigned int> order(n);
    for (unsigned int i = 0; i < n; i++)
        order[i] = i;
    for (unsigned int i = n; i > 1; i--)
        std::swap(order[i - 1], order[nextRandom(seed) % i]);
    unsigned int id = 0;
    auto addEdge = [&](unsigned int src, unsigned int dst) {
        auto *e = new SDF::_MCMedge;
        e->id = id++;
        e->visible = true;
        e->src = g->getNodes()[src];
        e->dst = g->getNodes()[dst];
        e->weight = static_cast<double>(nextRandom(seed) % 1001);
        e->delay = 1;
        g->addEdge(e);
    };
    for (unsigned int i = 0; i < n; i++)
        addEdge(order[i], order[(i + 1) % n]);
    for (unsigned int i = 0; i < 3 * n; i++)
    {
        const unsigned int src = static_cast<unsigned int>(nextRandom(seed) % n);
        addEdge(src, static_cast<unsigned int>(nextRandom(seed) % n));
    }
    return g;
}

void BM_KarpRandomStronglyConnected(benchmark::State &state)
{
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    auto g = randomStronglyConnected(n, 20261226);
    const int64_t graphBytes = heapInUse.load();
    double mcm = 0;
    int64_t beyond = 0;
    for (auto _ : state)
    {
        heapPeak = heapInUse.load();
        mcm = SDF::maximumCycleMeanKarp(g.get());
        benchmark::DoNotOptimize(mcm);
        beyond = std::max(beyond, heapPeak.load() - graphBytes);
    }
    state.counters["nodes"] = n;
    state.counters["edges"] = static_cast<double>(g->getEdges().size());
    state.counters["mcm"] = mcm;
    state.counters["graph_MB"] = static_cast<double>(graphBytes) / (1024.0 * 1024.0);
    state.counters["beyond_graph_MB"] = static_cast<double>(beyond) / (1024.0 * 1024.0);
    state.counters["max_rss_MB"] = maxRssMegabytes();
}
BENCHMARK(BM_KarpRandomStronglyConnected)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
// One run: the table has 10^10 entries to fill twice.
BENCHMARK(BM_KarpRandomStronglyConnected)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

// ---- Max-plus throughput of FSM-SADF applications ------------------------

namespace
{
// An application document: a ring of `actors` actors whose `tokens`
// unnamed initial tokens sit on evenly spaced channels, and `scenarios`
// scenarios sharing the ring with execution times of their own,
// under a scenario FSM in which each scenario repeats or hands over to the
// next one, round the circle (so the minimal FSM keeps every state).
std::string ringApplication(unsigned int actors, unsigned int tokens, unsigned int scenarios)
{
    std::string x = "<?xml version=\"1.0\"?><ryvo type=\"fsmsadf\"><applicationGraph name=\"ring\"><fsmsadf>"
                    "<scenariograph name=\"ring\" type=\"ring\">";
    for (unsigned int a = 0; a < actors; a++)
        x += "<actor name=\"a" + std::to_string(a) + "\" type=\"Stage\"><port name=\"in\" type=\"in\" rate=\"1\"/>"
             "<port name=\"out\" type=\"out\" rate=\"1\"/></actor>";
    for (unsigned int a = 0; a < actors; a++)
    {
        const bool hasToken = tokens > 0 && (a * tokens) % actors < tokens;
        x += "<channel name=\"c" + std::to_string(a) + "\" srcActor=\"a" + std::to_string(a) +
             "\" srcPort=\"out\" dstActor=\"a" + std::to_string((a + 1) % actors) + "\" dstPort=\"in\" initialTokens=\"" +
             (hasToken ? "1" : "0") + "\"/>";
    }
    x += "</scenariograph></fsmsadf><fsmsadfProperties><scenarios>";
    for (unsigned int s = 0; s < scenarios; s++)
    {
        x += "<scenario name=\"s" + std::to_string(s) + "\" graph=\"ring\">";
        for (unsigned int a = 0; a < actors; a++)
            x += "<actorProperties actor=\"a" + std::to_string(a) +
                 "\"><processor type=\"cpu\" default=\"true\"><executionTime time=\"" +
                 std::to_string(1 + (a * 7 + s * 13) % (10 + 2 * s)) + "\"/></processor></actorProperties>";
        x += "</scenario>";
    }
    x += "</scenarios></fsmsadfProperties><fsm initialstate=\"q0\">";
    for (unsigned int s = 0; s < scenarios; s++)
    {
        x += "<state name=\"q" + std::to_string(s) + "\" scenario=\"s" + std::to_string(s) + "\">";
        x += "<transition destination=\"q" + std::to_string(s) + "\"/>";
        if (scenarios > 1)
            x += "<transition destination=\"q" + std::to_string((s + 1) % scenarios) + "\"/>";
        x += "</state>";
    }
    x += "</fsm></applicationGraph></ryvo>";
    return x;
}

// The application graph of a document: its root element's first
// `applicationGraph` child (or the root itself when it is one).
std::unique_ptr<FSMSADF::Graph> readApplication(const std::string &file)
{
    CXmlDocumentPtr doc(CLoadDocument(file));
    if (!doc)
        throw CException("Cannot read application document '" + CString(file) + "'.");
    CXmlNodePtr root(CGetRootNode(doc.get()));
    CXmlNodePtr app;
    if (CIsNode(root.get(), "applicationGraph"))
        app = std::move(root);
    else
        app.reset(CGetChildNode(root.get(), "applicationGraph"));
    if (!app)
        throw CException("Document '" + CString(file) + "' holds no applicationGraph.");
    auto g = std::make_unique<FSMSADF::Graph>(FSMSADF::GraphComponent(nullptr, 0));
    g->readXML(app.get());
    return g;
}

std::unique_ptr<FSMSADF::Graph> applicationFromText(const std::string &text)
{
    const CString file = tempFileName("/tmp", "ryvo-bench-");
    {
        std::ofstream out(file);
        out << text;
    }
    std::unique_ptr<FSMSADF::Graph> g;
    try
    {
        g = readApplication(file);
    }
    catch (...)
    {
        std::remove(file.c_str());
        throw;
    }
    std::remove(file.c_str());
    return g;
}

// States of the max-plus automaton: states of the minimal scenario FSM
// times the tokens followed from scenario to scenario. The analysis works
// on a copy of the graph, whose FSM holds only the states that the initial
// state reaches, so the count is taken on such a copy too.
unsigned long long automatonStates(const FSMSADF::Graph *g)
{
    std::unique_ptr<FSMSADF::Graph> copy(g->clone(FSMSADF::GraphComponent(g->getParent(), g->getId(), g->getName())));
    std::unique_ptr<FSMSADF::ScenarioMatrices> m(FSMSADF::computeScenarioMatrices(copy.get()));
    if (copy->getFSM() == nullptr)
        throw CException("Graph has no scenario FSM.");
    std::unique_ptr<::FSM::Labeled::FiniteStateMachine<unsigned int, CString>> fsm(
        FSMSADF::createMinimalScenarioFSM(copy->getFSM()));
    return static_cast<unsigned long long>(fsm->getStates()->size()) * m->getMatrixSize();
}

void BM_MaxPlusThroughputRing(benchmark::State &state)
{
    const auto actors = static_cast<unsigned int>(state.range(0));
    const auto tokens = static_cast<unsigned int>(state.range(1));
    const auto scenarios = static_cast<unsigned int>(state.range(2));
    std::unique_ptr<FSMSADF::Graph> g = applicationFromText(ringApplication(actors, tokens, scenarios));
    double throughput = 0;
    for (auto _ : state)
    {
        throughput = FSMSADF::throughputMaxPlusAutomaton(g.get());
        benchmark::DoNotOptimize(throughput);
    }
    state.counters["throughput"] = throughput;
    state.counters["states"] = static_cast<double>(automatonStates(g.get()));
}
BENCHMARK(BM_MaxPlusThroughputRing)
    ->Args({50, 5, 2})
    ->Args({200, 20, 3})
    ->Args({800, 80, 4})
    ->Args({2000, 200, 8})
    ->Unit(benchmark::kMillisecond);
} // namespace

// ---- File mode ----------------------------------------------------------
// One line per application document: the file as given, the max-plus
// throughput (iterations per time unit), the number of automaton states
// and the CPU time of the analysis. A file that cannot be analysed gets its
// error on standard error and makes the exit code 1.
int measureApplicationFiles(const std::vector<std::string> &files)
{
    return ryvobench::measureEachFile(files, [](const std::string &file) {
        std::shared_ptr<FSMSADF::Graph> g = readApplication(file);
        // Counted before the timed analysis, which it would otherwise slow.
        const unsigned long long states = automatonStates(g.get());
        return std::function<ryvobench::Measurement()>([g, states] {
            ryvobench::Measurement m;
            m.throughput = FSMSADF::throughputMaxPlusAutomaton(g.get());
            m.states = states;
            return m;
        });
    });
}
// -----------------------------------------------------------------------

int main(int argc, char **argv)
{
    return ryvobench::benchmarkMain(argc, argv, ryvobench::FileMode(measureApplicationFiles));
}
