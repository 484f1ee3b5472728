// Benchmark of the binding of actors and channels to tiles (flow state 5)
// on generated applications: a ring of n actors in two scenarios that
// every processor type can run, on a platform of t tiles joined each way,
// keeping 4 candidates. Each iteration starts again from the binding "0"
// with its buffer sizes and bandwidths (states 3 and 4, not timed).
//
// Smallest case: ^BM_BindGraphToTiles/4/4$
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "base/tempfile/tempfile.h"
#include "base/xml/xml.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/memory_dim.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

namespace
{

using namespace FSMSADF;

// Builds the XML by hand, so the names must agree across its sections: ports, channel ends, actor
// properties and scenarios all refer back to the "a", "c" and "g" names written here. The output
// depends on n alone, so runs with the same n get the same graph.
std::string application(unsigned int n)
{
    std::ostringstream x;
    x << "<applicationGraph name=\"ring\"><fsmsadf><scenariograph name=\"g\" type=\"ring\">";
    for (unsigned int i = 0; i < n; i++)
        x << "<actor name=\"a" << i << "\" type=\"A\"><port name=\"i\" type=\"in\" rate=\"1\"/>"
          << "<port name=\"o\" type=\"out\" rate=\"1\"/></actor>";
    // Channel i runs from actor i to actor (i + 1) % n, and only the closing one holds a token.
    // For n = 4 that is c3, from a3 back to a0; with no token at all in the ring, no actor could
    // ever fire.
    for (unsigned int i = 0; i < n; i++)
        x << "<channel name=\"c" << i << "\" srcActor=\"a" << i << "\" srcPort=\"o\" dstActor=\"a" << (i + 1) % n
          << "\" dstPort=\"i\" initialTokens=\"" << (i + 1 == n ? 1 : 0) << "\"/>";
    x << "</scenariograph></fsmsadf><fsmsadfProperties><defaultProperties>";
    for (unsigned int i = 0; i < n; i++)
    {
        x << "<actorProperties actor=\"a" << i << "\">";
        // Both processor types are listed for each actor, so no tile is ruled out by its type;
        // "arm" is the default. Times stay within 1 to 13 and vary from actor to actor: actors 0
        // to 3 get 1, 8, 2 and 9.
        for (const char *type : {"arm", "dsp"})
            x << "<processor type=\"" << type << "\"" << (type[0] == 'a' ? " default=\"true\"" : "")
              << "><executionTime time=\"" << 1 + (i * 7) % 13 << "\"/><memory name=\"code\" size=\"10\" "
              << "type=\"instr\"/><memory name=\"state\" size=\"" << 1 + i % 5 << "\" type=\"data\"/></processor>";
        x << "</actorProperties>";
    }
    for (unsigned int i = 0; i < n; i++)
        x << "<channelProperties channel=\"c" << i << "\"><tokenSize sz=\"" << 1 + i % 3 << "\"/></channelProperties>";
    // Both scenarios use graph g, and the state machine alternates q1, q2, q1, so the scenario
    // sequence repeats without end.
    x << "</defaultProperties><scenarios><scenario name=\"s1\" graph=\"g\"/><scenario name=\"s2\" graph=\"g\"/>"
      << "</scenarios><graphProperties><timeConstraints><throughput>0.001</throughput></timeConstraints>"
      << "</graphProperties></fsmsadfProperties><fsm initialstate=\"q1\"><state name=\"q1\" scenario=\"s1\">"
      << "<transition destination=\"q2\"/></state><state name=\"q2\" scenario=\"s2\"><transition destination=\"q1\"/>"
      << "</state></fsm></applicationGraph>";
    return x.str();
}

// The processor types and the "instr" and "data" memory types must match the strings in
// application(), which the actors' requirements use.
std::string platform(unsigned int tiles)
{
    std::ostringstream x;
    x << "<architectureGraph name=\"mesh\">";
    for (unsigned int t = 0; t < tiles; t++)
        x << "<tile name=\"t" << t << "\"><processor name=\"p\" type=\"" << (t % 2 ? "dsp" : "arm") << "\">"
          << "<arbitration type=\"TDMA\" wheelsize=\"100\" contextSwitchOverhead=\"1\" slotLength=\"10\" "
          << "preemptive=\"true\"/></processor><memory name=\"imem\" size=\"100000\" type=\"instr\"/>"
          << "<memory name=\"dmem\" size=\"100000\" type=\"data\"/><memory name=\"cmem\" size=\"100000\" "
          << "type=\"shared\"/><networkInterface name=\"ni\" nrInConnections=\"64\" nrOutConnections=\"64\" "
          << "inBandwidth=\"1000\" outBandwidth=\"1000\"/></tile>";
    // Connections are one-way, so each ordered pair of different tiles gets its own: 4 tiles give
    // 12, 16 tiles give 240.
    for (unsigned int a = 0; a < tiles; a++)
        for (unsigned int b = 0; b < tiles; b++)
            if (a != b)
                x << "<connection name=\"t" << a << "-t" << b << "\" srcTile=\"t" << a << "\" srcNetworkInterface=\"ni\" "
                  << "dstTile=\"t" << b << "\" dstNetworkInterface=\"ni\" latency=\"1\"/>";
    x << "</architectureGraph>";
    return x.str();
}

// The root element of the text, parsed through a temporary file.
CXmlDocumentPtr parse(const std::string &text)
{
    CString file = tempFileName("", "ryvo-bench");
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before it is loaded.
    std::ofstream(file.c_str()) << "<?xml version=\"1.0\"?>\n" << text << "\n";
    CXmlDocumentPtr doc(CLoadDocument(file));
    std::remove(file.c_str());
    return doc;
}

void BM_BindGraphToTiles(benchmark::State &state)
{
    unsigned int actors = unsigned(state.range(0));
    unsigned int tiles = unsigned(state.range(1));
    CXmlDocumentPtr appDoc = parse(application(actors));
    CXmlDocumentPtr archDoc = parse(platform(tiles));
    auto graph = std::make_unique<Graph>(GraphComponent(nullptr, 0));
    // The node wrapper lives until the end of the full statement, so the raw pointer stays valid
    // during readXML.
    graph->readXML(CXmlNodePtr(CGetRootNode(appDoc.get())).get());
    graph->isolateScenarios();
    auto arch = std::make_unique<PlatformGraph>(GraphComponent(nullptr, 0));
    arch->readXML(CXmlNodePtr(CGetRootNode(archDoc.get())).get());
    for (Scenario *s : graph->getScenarios())
        s->getScenarioGraph()->setStorageDistributions(s, StorageDistributions());

    // Both algorithms get a pointer to this one container, which is how the estimates made before
    // a timed call reach it. It is declared before them and so outlives them.
    PlatformBindings bindings;
    MemoryDimAlgoVirtualPlatform memory;
    TileBindingAlgoVirtualPlatform binding;
    memory.setApplicationGraph(graph.get());
    memory.setPlatformGraph(arch.get());
    memory.setPlatformBindings(&bindings);
    memory.init();
    binding.setApplicationGraph(graph.get());
    binding.setPlatformGraph(arch.get());
    binding.setPlatformBindings(&bindings);
    binding.init();

    // The progress lines go to standard error; keep them out of the figures.
    std::streambuf *err = std::cerr.rdbuf(nullptr);
    size_t stored = 0;
    for (auto _ : state)
    {
        // The last pass left its results in the shared bindings, so the starting point is rebuilt
        // with the clock stopped.
        state.PauseTiming();
        memory.estimateStorageDistribution();
        binding.estimateBandwidthConstraints();
        state.ResumeTiming();
        benchmark::DoNotOptimize(binding.bindGraphToTiles(4));
        // The count leaves out the starting binding: 5 entries are reported as 4.
        stored = bindings.size() - 1;
    }
    // The saved buffer must go back before returning, since a stream without one drops whatever is
    // written to it.
    std::cerr.rdbuf(err);
    std::cerr.clear();
    state.counters["bindings"] = double(stored);
}

// Arguments are actors, then tiles. The first four cases vary the actors on 4 tiles; 16/8 against
// 16/4 shows the effect of tiles alone.
BENCHMARK(BM_BindGraphToTiles)
    ->Args({4, 4})
    ->Args({8, 4})
    ->Args({16, 4})
    ->Args({32, 4})
    ->Args({16, 8})
    ->Args({32, 16})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
