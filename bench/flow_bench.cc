// The whole design flow (states 1 to 8) on the bundled example and on
// generated applications: a ring of n actors (single-rate, or with every
// other actor firing twice) with several scenarios (each with execution
// times of its own) on a mesh of tiles joined by connections between
// neighbours. The flow's progress lines are dropped;
// each iteration builds the design element and runs a new flow on it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "base/tempfile/tempfile.h"
#include "base/xml/xml.h"
#include "fsmsadf/resource_allocation/flow/flow.h"
#include "tools/process.h"

namespace
{

const std::string examplesDir = std::filesystem::path(__FILE__).parent_path().string() + "/../examples";

// n actors a0 -> a1 -> ... -> a(n-1) -> a0 with n/4 + 1 tokens on the
// closing channel, in `scenarios` scenarios s0, s1, ... that share the
// scenario graph; every scenario may follow every other one.
std::string ringApplication(unsigned int n, unsigned int scenarios, bool multiRate = false)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\"><applicationGraph name=\"ring\"><fsmsadf>"
      << "<scenariograph name=\"r\" type=\"ring\">";
    // Multi-rate (n even): every odd actor fires twice per iteration,
    // taking one token of the two its even predecessor produces and giving
    // one of the two its successor takes.
    for (unsigned int i = 0; i < n; i++)
    {
        const unsigned int rate = multiRate && i % 2 == 0 ? 2 : 1;
        x << "<actor name=\"a" << i << "\" type=\"A\"><port name=\"in\" type=\"in\" rate=\"" << rate << "\"/>"
          << "<port name=\"out\" type=\"out\" rate=\"" << rate << "\"/></actor>";
    }
    for (unsigned int i = 0; i < n; i++)
        x << "<channel name=\"c" << i << "\" srcActor=\"a" << i << "\" srcPort=\"out\" dstActor=\"a" << (i + 1) % n
          << "\" dstPort=\"in\" initialTokens=\"" << (i + 1 == n ? n / 4 + 1 : 0) << "\"/>";
    x << "</scenariograph></fsmsadf><fsmsadfProperties><defaultProperties>";
    for (unsigned int i = 0; i < n; i++)
        x << "<actorProperties actor=\"a" << i << "\"><processor type=\"cpu\" default=\"true\">"
          << "<executionTime time=\"10\"/><memory name=\"code\" size=\"16\" type=\"instr\"/>"
          << "<memory name=\"state\" size=\"8\" type=\"data\"/></processor></actorProperties>";
    for (unsigned int i = 0; i < n; i++)
        x << "<channelProperties channel=\"c" << i << "\"><tokenSize sz=\"4\"/></channelProperties>";
    x << "</defaultProperties><scenarios>";
    for (unsigned int s = 0; s < scenarios; s++)
    {
        x << "<scenario name=\"s" << s << "\" graph=\"r\">";
        for (unsigned int i = 0; i < n; i++)
            x << "<actorProperties actor=\"a" << i << "\"><processor type=\"cpu\" default=\"true\"><executionTime time=\""
              << 5 + (i * 7 + s * 3) % 20 << "\"/></processor></actorProperties>";
        x << "</scenario>";
    }
    x << "</scenarios><graphProperties><timeConstraints><throughput>0.00001</throughput></timeConstraints>"
      << "</graphProperties></fsmsadfProperties><fsm initialstate=\"q0\">";
    for (unsigned int s = 0; s < scenarios; s++)
    {
        x << "<state name=\"q" << s << "\" scenario=\"s" << s << "\">";
        for (unsigned int t = 0; t < scenarios; t++)
            x << "<transition destination=\"q" << t << "\"/>";
        x << "</state>";
    }
    x << "</fsm></applicationGraph></ryvo>\n";
    return x.str();
}

// w x h tiles with one "cpu" processor each and a connection each way
// between horizontal and vertical neighbours.
std::string meshArchitecture(unsigned int w, unsigned int h)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\"><architectureGraph name=\"mesh\">";
    for (unsigned int i = 0; i < w * h; i++)
        x << "<tile name=\"t" << i << "\"><processor name=\"p\" type=\"cpu\"><arbitration type=\"TDMA\" "
          << "wheelsize=\"100\" contextSwitchOverhead=\"1\" slotLength=\"10\" preemptive=\"true\"/></processor>"
          << "<memory name=\"imem\" size=\"100000\" type=\"instr\"/><memory name=\"dmem\" size=\"100000\" type=\"data\"/>"
          << "<networkInterface name=\"ni\" nrInConnections=\"64\" nrOutConnections=\"64\" inBandwidth=\"100000\" "
          << "outBandwidth=\"100000\"/></tile>";
    unsigned int k = 0;
    auto connect = [&](unsigned int a, unsigned int b) {
        x << "<connection name=\"k" << k++ << "\" srcTile=\"t" << a << "\" srcNetworkInterface=\"ni\" dstTile=\"t"
          << b << "\" dstNetworkInterface=\"ni\" latency=\"5\"/>";
    };
    for (unsigned int y = 0; y < h; y++)
        for (unsigned int c = 0; c < w; c++)
        {
            unsigned int i = y * w + c;
            if (c + 1 < w)
            {
                connect(i, i + 1);
                connect(i + 1, i);
            }
            if (y + 1 < h)
            {
                connect(i, i + w);
                connect(i + w, i);
            }
        }
    x << "</architectureGraph></ryvo>\n";
    return x.str();
}

// A document read from the text through a temporary file.
CXmlDocumentPtr documentOf(const std::string &text)
{
    CString file = tempFileName(std::filesystem::temp_directory_path().string(), "ryvo_bench_flow");
    {
        std::ofstream out(file);
        out << text;
    }
    CXmlDocumentPtr doc(CLoadDocument(file));
    std::remove(file.c_str());
    if (!doc)
        throw CException("Generated document is not well-formed.");
    return doc;
}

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
    CXmlNodePtr appRootOriginal(CGetRootNode(app));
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
        // The design takes the application graph over from its document:
        // every iteration gets a fresh copy, made outside the timing.
        state.PauseTiming();
        CXmlDocumentPtr appCopy(CCopyDocument(appRootOriginal.get()));
        CXmlNodePtr appRoot(CGetRootNode(appCopy.get()));
        state.ResumeTiming();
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
// platform type, 0 for Virtual; multi-rate when the fifth argument is 1.
void BM_FlowRing(benchmark::State &state)
{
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

} // namespace

BENCHMARK_MAIN();
