// Benchmarks of the application model on large generated applications:
// reading an application document, isolating its scenarios (which clones
// every scenario graph) and writing the isolated graph back. The
// application is a ring of n actors in one scenario graph shared by two
// scenarios, built through the model's own API and written once as the
// document that the reading case reads. The cost of each case must grow
// linearly with n.
//
// With application documents as arguments the program instead reads,
// isolates and writes each one and prints "file read isolate write" with
// the CPU time of each step, and the heap that the model holds after
// reading and after isolating.
//
// Smallest case: ^BM_(ReadApplication|IsolateScenarios|WriteIsolatedApplication)/1000$
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <malloc.h>
#include <memory>

#include "base/exception/exception.h"
#include "base/tempfile/tempfile.h"
#include "base/time/time.h"
#include "base/xml/xml.h"
#include "fsmsadf/base/graph.h"

using namespace FSMSADF;

namespace
{

// The ring a0 -> a1 -> ... -> a<n-1> -> a0 (two tokens on the closing
// channel), scenarios "high" and "low" over one scenario graph, every actor
// with default values on two processor types and a time of its own in
// "low", an FSM that may switch between the scenarios at every step.
std::unique_ptr<Graph> makeRingApplication(unsigned int n)
{
    auto g = std::make_unique<Graph>(GraphComponent(nullptr, 0, "ring" + CString(n)));
    g->setThroughputConstraint(0.0001);
    ScenarioGraph *sg = new ScenarioGraph(GraphComponent(g.get(), 0, "ring"));
    sg->setType("ring");
    g->addScenarioGraph(sg);
    Scenario *dflt = g->getDefaultScenario();
    Scenario *scenarios[2];
    const char *names[2] = {"high", "low"};
    for (unsigned int i = 0; i < 2; i++)
    {
        scenarios[i] = new Scenario(GraphComponent(g.get(), i, names[i]));
        scenarios[i]->setScenarioGraph(sg);
        g->addScenario(scenarios[i]);
    }

    auto code = std::make_shared<Actor::Memory>(MemoryType("instr"), "code", 256);
    for (unsigned int i = 0; i < n; i++)
    {
        Actor *a = sg->createActor(GraphComponent(sg, i, "a" + CString(i)));
        a->setType("Stage");
        a->setDefaultProcessorType("arm");
        a->setExecutionTime(dflt, "arm", int(10 + i % 7));
        a->addMemory(dflt, "arm", code);
        a->addMemory(dflt, "arm", std::make_shared<Actor::Memory>(MemoryType("data"), "state", 16));
        a->setExecutionTime(dflt, "dsp", int(12 + i % 5));
        a->addMemory(dflt, "dsp", code);
        a->setExecutionTime(scenarios[1], "arm", int(20 + i % 3));
    }
    for (unsigned int i = 0; i < n; i++)
    {
        const unsigned int j = (i + 1) % n;
        Channel *c = sg->createChannel(sg->getActors()[i].get(), sg->getActors()[j].get());
        c->setInitialTokens(j == 0 ? 2 : 0);
        c->setTokenSize(dflt, 8 + i % 4);
    }

    FSM *fsm = new FSM(GraphComponent(g.get(), 0, "fsm"));
    g->setFSM(fsm);
    FSMstate *states[2];
    for (unsigned int i = 0; i < 2; i++)
    {
        states[i] = new FSMstate(GraphComponent(fsm, i, CString("q_") + names[i]));
        states[i]->setScenario(scenarios[i]);
        fsm->addState(states[i]);
    }
    for (unsigned int i = 0; i < 2; i++)
        for (unsigned int k = 0; k < 2; k++)
        {
            // The source state owns the transition from connect on.
            FSMtransition *t = new FSMtransition(GraphComponent(states[i], k));
            t->connect(states[i], states[(i + k) % 2]);
        }
    fsm->setInitialState(states[0]);
    return g;
}

// The graph as an application document: a `ryvo` root holding its
// applicationGraph element.
CXmlNodePtr writeDocument(const Graph &g)
{
    CXmlNodePtr root(CNewNode("ryvo"));
    CAddAttribute(root.get(), "type", "fsmsadf");
    CXmlNodePtr app(CAddNode(root.get(), "applicationGraph", CString()));
    g.writeXML(app.get());
    return root;
}

// A loaded application document, removed from disk when done with.
struct GeneratedDocument
{
    explicit GeneratedDocument(unsigned int n)
    {
        file = tempFileName("/tmp", "ryvo_bench_design");
        CXmlNodePtr root = writeDocument(*makeRingApplication(n));
        CXmlDocumentPtr written(CCopyDocument(root.get()));
        CSaveDocument(file, written.get());
        doc.reset(CLoadDocument(file));
        CXmlNodePtr r(CGetRootNode(doc.get()));
        applicationGraph.reset(CGetChildNode(r.get(), "applicationGraph"));
    }
    ~GeneratedDocument() { std::remove(file.c_str()); }
    CString file;
    CXmlDocumentPtr doc;
    CXmlNodePtr applicationGraph;
};

std::unique_ptr<Graph> readGraph(CXmlNode *applicationGraph)
{
    auto g = std::make_unique<Graph>();
    g->readXML(applicationGraph);
    return g;
}

void BM_ReadApplication(benchmark::State &state)
{
    GeneratedDocument d(unsigned(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readGraph(d.applicationGraph.get()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadApplication)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_IsolateScenarios(benchmark::State &state)
{
    std::unique_ptr<Graph> g = makeRingApplication(unsigned(state.range(0)));
    for (auto _ : state)
    {
        std::unique_ptr<Graph> copy(g->clone(GraphComponent(nullptr, 0)));
        copy->isolateScenarios();
        benchmark::DoNotOptimize(copy);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IsolateScenarios)->RangeMultiplier(2)->Range(1000, 16000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_WriteIsolatedApplication(benchmark::State &state)
{
    std::unique_ptr<Graph> g = makeRingApplication(unsigned(state.range(0)));
    g->isolateScenarios();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeDocument(*g));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteIsolatedApplication)
    ->RangeMultiplier(2)
    ->Range(1000, 16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Bytes in use on the heap.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Reads, isolates and writes one application document; one line per file.
void measureFile(const char *file)
{
    CXmlDocumentPtr doc(CLoadDocument(file));
    if (!doc)
        throw CException("Failed loading '" + CString(file) + "'.");
    CXmlNodePtr root(CGetRootNode(doc.get()));
    CXmlNodePtr app(CGetChildNode(root.get(), "applicationGraph"));
    if (!app)
        throw CException("'" + CString(file) + "' holds no applicationGraph.");
    CCpuTimer read, isolate, write;
    const size_t before = heapInUse();
    startCpuTimer(read);
    std::unique_ptr<Graph> g = readGraph(app.get());
    stopCpuTimer(read);
    const size_t afterRead = heapInUse();
    startCpuTimer(isolate);
    g->isolateScenarios();
    stopCpuTimer(isolate);
    const size_t afterIsolate = heapInUse();
    startCpuTimer(write);
    CXmlNodePtr written = writeDocument(*g);
    stopCpuTimer(write);
    std::cout << file << " read " << read << " isolate " << isolate << " write " << write << " model "
              << (afterRead - before) / 1024 << "KB isolated " << (afterIsolate - before) / 1024 << "KB" << std::endl;
}

} // namespace

int main(int argc, char **argv)
{
    bool files = false;
    for (int i = 1; i < argc; i++)
        files = files || CString(argv[i]).compare(0, 2, "--") != 0;
    if (!files)
    {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    try
    {
        for (int i = 1; i < argc; i++)
            if (CString(argv[i]).compare(0, 2, "--") != 0)
                measureFile(argv[i]);
    }
    catch (const CException &e)
    {
        std::cerr << e;
        return 1;
    }
    return 0;
}
