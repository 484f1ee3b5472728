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

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/exception/exception.h"
#include "base/tempfile/tempfile.h"
#include "base/time/time.h"
#include "base/xml/xml.h"
#include "bench_graphs.h"
#include "heap_count.h"
#include "fsmsadf/analysis/base/maxplus_automaton.h"
#include "fsmsadf/analysis/base/scenario_fsm.h"
#include "fsmsadf/base/graph.h"
#include "sdf/analysis/mcm/howard.h"
#include "sdf/analysis/mcm/karp.h"
#include "sdf/analysis/mcm/mcmgraph.h"
#include "tests/support/mcm_graphs.h"

namespace
{
using ryvobench::heapInUse;
using ryvobench::maxRssMegabytes;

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
    mcmgraphs::Builder b(n);
    std::vector<unsigned int> order(n);
    for (unsigned int i = 0; i < n; i++)
        order[i] = i;
    for (unsigned int i = n; i > 1; i--)
        std::swap(order[i - 1], order[nextRandom(seed) % i]);
    auto weight = [&seed] { return static_cast<double>(nextRandom(seed) % 1001); };
    for (unsigned int i = 0; i < n; i++)
        b.edge(order[i], order[(i + 1) % n], weight());
    for (unsigned int i = 0; i < 3 * n; i++)
    {
        const unsigned int src = static_cast<unsigned int>(nextRandom(seed) % n);
        b.edge(src, static_cast<unsigned int>(nextRandom(seed) % n), weight());
    }
    return b.take();
}

// The shape of a max-plus automaton's cycle-mean graph: a node (q, i) per
// FSM state q and token i, and for every pair of states (a complete FSM) an
// edge (q, i) -> (r, j) per finite entry of a random matrix: the diagonal
// and 3 in 10 of the others; integer weights 0..1000.
std::unique_ptr<SDF::MCMgraph> automatonShaped(unsigned int states, unsigned int tokens, uint64_t seed)
{
    mcmgraphs::Builder b(states * tokens);
    for (unsigned int q = 0; q < states; q++)
        for (unsigned int r = 0; r < states; r++)
            for (unsigned int i = 0; i < tokens; i++)
                for (unsigned int j = 0; j < tokens; j++)
                    if (i == j || nextRandom(seed) % 10 < 3)
                        b.edge(q * tokens + i, r * tokens + j, static_cast<double>(nextRandom(seed) % 1001));
    return b.take();
}

// A maximum cycle mean of g, with its counters.
void measureCycleMean(benchmark::State &state, const SDF::MCMgraph *g, const int64_t graphBytes,
                      double (*maximumCycleMean)(const SDF::MCMgraph *))
{
    double mcm = 0;
    int64_t beyond = 0;
    for (auto _ : state)
    {
        ryvobench::resetHeapPeak();
        mcm = maximumCycleMean(g);
        benchmark::DoNotOptimize(mcm);
        beyond = std::max(beyond, ryvobench::heapPeak() - graphBytes);
    }
    state.counters["nodes"] = static_cast<double>(g->getNodes().size());
    state.counters["edges"] = static_cast<double>(g->getEdges().size());
    state.counters["mcm"] = mcm;
    state.counters["graph_MB"] = static_cast<double>(graphBytes) / (1024.0 * 1024.0);
    state.counters["beyond_graph_MB"] = static_cast<double>(beyond) / (1024.0 * 1024.0);
    state.counters["max_rss_MB"] = maxRssMegabytes();
}

// A maximum cycle mean of the random strongly connected graph of
// state.range(0) nodes.
void cycleMeanOfRandomGraph(benchmark::State &state, double (*maximumCycleMean)(const SDF::MCMgraph *))
{
    auto g = randomStronglyConnected(static_cast<unsigned int>(state.range(0)), 20261226);
    measureCycleMean(state, g.get(), heapInUse(), maximumCycleMean);
}

// The same on the automaton-shaped graph of state.range(0) FSM states and
// state.range(1) tokens.
void cycleMeanOfAutomatonShape(benchmark::State &state, double (*maximumCycleMean)(const SDF::MCMgraph *))
{
    auto g = automatonShaped(static_cast<unsigned int>(state.range(0)), static_cast<unsigned int>(state.range(1)), 7);
    measureCycleMean(state, g.get(), heapInUse(), maximumCycleMean);
}

void BM_KarpRandomStronglyConnected(benchmark::State &state)
{
    cycleMeanOfRandomGraph(state, SDF::maximumCycleMeanKarp);
}
BENCHMARK(BM_KarpRandomStronglyConnected)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
// One run: the table has 10^10 entries to fill twice.
BENCHMARK(BM_KarpRandomStronglyConnected)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Howard's policy iteration on the same graphs: the same value as Karp's.
void BM_HowardRandomStronglyConnected(benchmark::State &state)
{
    cycleMeanOfRandomGraph(state, SDF::maximumCycleMeanHoward);
}
BENCHMARK(BM_HowardRandomStronglyConnected)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_KarpAutomatonShaped(benchmark::State &state)
{
    cycleMeanOfAutomatonShape(state, SDF::maximumCycleMeanKarp);
}
BENCHMARK(BM_KarpAutomatonShaped)
    ->ArgNames({"states", "tokens"})
    ->Args({2, 50})
    ->Args({2, 200})
    ->Args({4, 400})
    ->Unit(benchmark::kMillisecond);

void BM_HowardAutomatonShaped(benchmark::State &state)
{
    cycleMeanOfAutomatonShape(state, SDF::maximumCycleMeanHoward);
}
BENCHMARK(BM_HowardAutomatonShaped)
    ->ArgNames({"states", "tokens"})
    ->Args({2, 50})
    ->Args({2, 200})
    ->Args({4, 400})
    ->Unit(benchmark::kMillisecond);
} // namespace

// ---- Max-plus throughput of FSM-SADF applications ------------------------

namespace
{
// The end of an application document from its scenarios on: a scenario
// FSM in which each scenario s0, s1, ... repeats or hands over to the next
// one round the circle.
std::string handOverFsm(unsigned int scenarios)
{
    std::string x = "</scenarios></fsmsadfProperties><fsm initialstate=\"q0\">";
    for (unsigned int s = 0; s < scenarios; s++)
    {
        x += "<state name=\"q" + std::to_string(s) + "\" scenario=\"s" + std::to_string(s) + "\">";
        x += "<transition destination=\"q" + std::to_string(s) + "\"/>";
        if (scenarios > 1)
            x += "<transition destination=\"q" + std::to_string((s + 1) % scenarios) + "\"/>";
        x += "</state>";
    }
    return x + "</fsm></applicationGraph></ryvo>";
}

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
    return x + handOverFsm(scenarios);
}

// An application whose iteration matrices are full: x takes all `tokens`
// tokens of the channel from y at once and hands them to y, which fires
// once per token, one after the other (its self-loop holds one token), so
// every token y gives back depends on every token and the later ones weigh
// more. Scenarios and FSM as in ringApplication.
std::string denseApplication(unsigned int tokens, unsigned int scenarios)
{
    const std::string k = std::to_string(tokens);
    std::string x = "<?xml version=\"1.0\"?><ryvo type=\"fsmsadf\"><applicationGraph name=\"dense\"><fsmsadf>"
                    "<scenariograph name=\"dense\" type=\"dense\">"
                    "<actor name=\"x\" type=\"Gather\"><port name=\"in\" type=\"in\" rate=\"" + k + "\"/>"
                    "<port name=\"out\" type=\"out\" rate=\"" + k + "\"/></actor>"
                    "<actor name=\"y\" type=\"Work\"><port name=\"in\" type=\"in\" rate=\"1\"/>"
                    "<port name=\"out\" type=\"out\" rate=\"1\"/><port name=\"selfIn\" type=\"in\" rate=\"1\"/>"
                    "<port name=\"selfOut\" type=\"out\" rate=\"1\"/></actor>"
                    "<channel name=\"xy\" srcActor=\"x\" srcPort=\"out\" dstActor=\"y\" dstPort=\"in\" "
                    "initialTokens=\"0\"/><channel name=\"yx\" srcActor=\"y\" srcPort=\"out\" dstActor=\"x\" "
                    "dstPort=\"in\" initialTokens=\"" +
                    k + "\"/><channel name=\"yy\" srcActor=\"y\" srcPort=\"selfOut\" dstActor=\"y\" dstPort=\"selfIn\" "
                    "initialTokens=\"1\"/></scenariograph></fsmsadf><fsmsadfProperties><scenarios>";
    for (unsigned int s = 0; s < scenarios; s++)
    {
        x += "<scenario name=\"s" + std::to_string(s) + "\" graph=\"dense\">";
        for (const char *a : {"x", "y"})
            x += std::string("<actorProperties actor=\"") + a +
                 "\"><processor type=\"cpu\" default=\"true\"><executionTime time=\"" +
                 std::to_string(*a == 'x' ? 5 + 7 * s : 1 + (3 * s) % 4) + "\"/></processor></actorProperties>";
        x += "</scenario>";
    }
    return x + handOverFsm(scenarios);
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

// throughputMaxPlusAutomaton of the application document, with its value
// and the number of automaton states.
void measureThroughput(benchmark::State &state, const std::string &text)
{
    std::unique_ptr<FSMSADF::Graph> g = applicationFromText(text);
    double throughput = 0;
    for (auto _ : state)
    {
        throughput = FSMSADF::throughputMaxPlusAutomaton(g.get());
        benchmark::DoNotOptimize(throughput);
    }
    state.counters["throughput"] = throughput;
    state.counters["states"] = static_cast<double>(automatonStates(g.get()));
}

void BM_MaxPlusThroughputRing(benchmark::State &state)
{
    const auto actors = static_cast<unsigned int>(state.range(0));
    const auto tokens = static_cast<unsigned int>(state.range(1));
    const auto scenarios = static_cast<unsigned int>(state.range(2));
    measureThroughput(state, ringApplication(actors, tokens, scenarios));
}
BENCHMARK(BM_MaxPlusThroughputRing)
    ->Args({50, 5, 2})
    ->Args({200, 20, 3})
    ->Args({800, 80, 4})
    ->Args({2000, 200, 8})
    ->Unit(benchmark::kMillisecond);

void BM_MaxPlusThroughputDense(benchmark::State &state)
{
    const auto tokens = static_cast<unsigned int>(state.range(0));
    const auto scenarios = static_cast<unsigned int>(state.range(1));
    measureThroughput(state, denseApplication(tokens, scenarios));
}
BENCHMARK(BM_MaxPlusThroughputDense)
    ->ArgNames({"tokens", "scenarios"})
    ->Args({100, 2})
    ->Args({200, 3})
    ->Args({400, 4})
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
