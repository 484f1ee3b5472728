// Generated graphs and designs and the file mode of the benchmark programs.
#include "bench_graphs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "base/exception/exception.h"
#include "base/tempfile/tempfile.h"
#include "base/time/time.h"
#include "base/xml/xml.h"

namespace ryvobench
{

namespace
{
// The execution time is stored under the processor name "proc", and the default processor must
// carry the same name so that the time set here is the one that applies.
SDF::TimedSDFactor *addActor(SDF::TimedSDFgraph &g, int execTime)
{
    SDF::TimedSDFactor *a = g.createActor();
    a->addProcessor("proc")->execTime = execTime;
    a->setDefaultProcessor("proc");
    return a;
}

std::unique_ptr<SDF::TimedSDFgraph> newGraph(const char *name)
{
    return std::make_unique<SDF::TimedSDFgraph>(SDF::SDFcomponent(nullptr, 0, name));
}

// One token circulates on a channel from the actor to itself: a firing takes it and gives it back
// at its end, so two firings of the actor never overlap.
void addSelfLoop(SDF::TimedSDFgraph &g, SDF::SDFactor *a)
{
    g.createChannel(a, 1, a, 1, 1);
}

// The graph of one file, read as the SDF reader expects it.
std::unique_ptr<SDF::TimedSDFgraph> readGraph(const std::string &file)
{
    CXmlDocumentPtr doc(CLoadDocument(file.c_str()));
    if (doc == nullptr)
        throw CException("cannot read '" + CString(file) + "' as an XML document.");
    CXmlNodePtr root(CGetRootNode(doc.get()));
    // Stays null when sdf sits directly under the root. The lookup of sdfProperties relies on this
    // to search the same parent in which sdf was found.
    CXmlNodePtr holder;
    CXmlNodePtr sdf(CGetChildNode(root.get(), "sdf"));
    if (sdf == nullptr)
    {
        holder.reset(CGetChildNode(root.get(), "applicationGraph"));
        sdf.reset(CGetChildNode(holder.get(), "sdf"));
    }
    if (sdf == nullptr)
        throw CException("'" + CString(file) + "' holds no sdf element.");
    CXmlNodePtr properties(CGetChildNode(holder != nullptr ? holder.get() : root.get(), "sdfProperties"));
    std::unique_ptr<SDF::TimedSDFgraph> g = std::make_unique<SDF::TimedSDFgraph>();
    g->readXML(sdf.get(), properties.get());
    return g;
}

int measureFiles(const std::vector<std::string> &files, const Analysis &analysis)
{
    return measureEachFile(files, [&analysis](const std::string &file) {
        // Reading happens here, before the timer starts. The graph is held by a shared_ptr because
        // std::function needs a copyable callable, which a captured unique_ptr would prevent.
        std::shared_ptr<SDF::TimedSDFgraph> g = readGraph(file);
        return std::function<Measurement()>([g, &analysis] { return analysis(g.get()); });
    });
}
} // namespace

int measureEachFile(const std::vector<std::string> &files, const FilePreparation &prepare)
{
    int failures = 0;
    for (const std::string &file : files)
    {
        // A CException costs only its own file: it is counted and the loop goes on with the next.
        // Other exception types are not caught and end the run.
        try
        {
            const std::function<Measurement()> analysis = prepare(file);
            // Started only after prepare has returned, so the printed time covers the analysis and
            // not the loading of the file.
            CCpuTimer timer;
            startCpuTimer(timer);
            const Measurement m = analysis();
            stopCpuTimer(timer);
            std::printf("%s %.10g %llu %s\n", file.c_str(), m.throughput, static_cast<unsigned long long>(m.states),
                        cpuTimerToString(timer).c_str());
        }
        catch (const CException &e)
        {
            // Pushes out the buffered measurement lines first, so that the error appears after
            // them when both streams go to the same place.
            std::fflush(stdout);
            std::cerr << file << ": " << e.getMessage() << std::endl;
            failures++;
        }
    }
    return failures == 0 ? 0 : 1;
}

std::unique_ptr<SDF::TimedSDFgraph> makeChain(unsigned int n)
{
    std::unique_ptr<SDF::TimedSDFgraph> g = newGraph("chain");
    SDF::TimedSDFactor *previous = nullptr;
    for (unsigned int i = 0; i < n; i++)
    {
        SDF::TimedSDFactor *a = addActor(*g, 1 + i % 3);
        addSelfLoop(*g, a);
        // The first actor has no predecessor. For n = 3 this gives channels 0 to 1 and 1 to 2
        // beside the three self-loops.
        if (previous != nullptr)
            g->createChannel(previous, 1, a, 1, 0);
        previous = a;
    }
    return g;
}

std::unique_ptr<SDF::TimedSDFgraph> makeRing(unsigned int n, unsigned int tokens)
{
    std::unique_ptr<SDF::TimedSDFgraph> g = newGraph("ring");
    std::vector<SDF::TimedSDFactor *> actors;
    for (unsigned int i = 0; i < n; i++)
        actors.push_back(addActor(*g, 1 + i % 3));
    // The modulo closes the ring: for n = 4 the channel of i = 3 leads to actor 0 and is the only
    // one with tokens. With tokens = 0 no actor could ever fire.
    for (unsigned int i = 0; i < n; i++)
        g->createChannel(actors[i], 1, actors[(i + 1) % n], 1, i + 1 == n ? tokens : 0);
    return g;
}

std::unique_ptr<SDF::TimedSDFgraph> makeMultiRate(unsigned int n)
{
    std::unique_ptr<SDF::TimedSDFgraph> g = newGraph("multirate");
    SDF::TimedSDFactor *a = addActor(*g, 2);
    SDF::TimedSDFactor *b = addActor(*g, 1);
    SDF::TimedSDFactor *c = addActor(*g, 3);
    // For n = 4, one firing of a feeds four firings of b, whose four tokens feed one firing of c.
    // The two tokens from c to a let a second iteration start before the first has ended.
    g->createChannel(a, n, b, 1, 0);
    g->createChannel(b, 1, c, n, 0);
    g->createChannel(c, 1, a, 1, 2);
    addSelfLoop(*g, a);
    addSelfLoop(*g, b);
    addSelfLoop(*g, c);
    return g;
}

std::unique_ptr<SDF::TimedSDFgraph> makeRateLoop(unsigned int p, unsigned int q)
{
    std::unique_ptr<SDF::TimedSDFgraph> g = newGraph("rateloop");
    SDF::TimedSDFactor *a = addActor(*g, 1);
    SDF::TimedSDFactor *b = addActor(*g, 2);
    // With p = 3 and q = 2, a fires twice and b three times per iteration, moving 6 tokens each
    // way, and the return channel starts with 2 * (3 + 2 - 1) = 8.
    g->createChannel(a, p, b, q, 0);
    g->createChannel(b, q, a, p, 2 * (p + q - 1));
    addSelfLoop(*g, a);
    addSelfLoop(*g, b);
    return g;
}

std::unique_ptr<SDF::TimedSDFgraph> makeRandom(unsigned int n, unsigned int seed)
{
    // A fixed linear congruential generator: the same graph everywhere.
    uint64_t state = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Uses the high bits because the low bits of such a generator repeat after short periods. The
    // bound must not be 0. Each call advances the state, so adding or reordering calls changes the
    // graph that a seed gives.
    auto next = [&state](unsigned int bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned int>((state >> 33) % bound);
    };
    std::unique_ptr<SDF::TimedSDFgraph> g = newGraph("random");
    std::vector<SDF::TimedSDFactor *> actors;
    std::vector<unsigned int> q;
    for (unsigned int i = 0; i < n; i++)
    {
        actors.push_back(addActor(*g, 1 + static_cast<int>(next(5))));
        q.push_back(1 + next(3));
        addSelfLoop(*g, actors.back());
    }
    // Rates r(src) and r(dst) with q[src] * r(src) = q[dst] * r(dst).
    auto connect = [&](unsigned int src, unsigned int dst, bool back) {
        // For q[src] = 2 and q[dst] = 3, l is 6 and the rates are 3 and 2: both ends move 6 tokens
        // per iteration. A back channel starts with those 6, all that dst consumes in one
        // iteration.
        const unsigned int l = std::lcm(q[src], q[dst]);
        const unsigned int srcRate = l / q[src];
        const unsigned int dstRate = l / q[dst];
        g->createChannel(actors[src], srcRate, actors[dst], dstRate, back ? l : 0);
    };
    // The source index is always below i, so these token-free channels form no cycle and tie each
    // actor to an earlier one.
    for (unsigned int i = 1; i < n; i++)
        connect(next(i), i, false);
    for (unsigned int k = 0; k < n / 2; k++)
    {
        // Picks src from 1 to n - 1, so that an earlier actor exists as the target. The loop does
        // not run for n below 2, which keeps the bound n - 1 above 0.
        const unsigned int src = 1 + next(n - 1);
        connect(src, next(src), true);
    }
    return g;
}

int benchmarkMain(int argc, char **argv, const FileMode &fileMode)
{
    std::vector<std::string> files;
    // One argument without a leading "--" is enough to select the file mode, and flags given
    // beside it are then ignored. A flag value must therefore be attached with "=", or it would
    // count as a file.
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], "--", 2) != 0)
            files.push_back(argv[i]);
    if (!files.empty())
        return fileMode(files);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int benchmarkMain(int argc, char **argv, const Analysis &analysis)
{
    // The lambda takes a list of files, so it converts only to FileMode and the call reaches the
    // other overload instead of this one again.
    return benchmarkMain(argc, argv, [&](const std::vector<std::string> &files) {
        return measureFiles(files, analysis);
    });
}

// A document read from the text through a temporary file.
CXmlDocumentPtr documentOf(const std::string &text)
{
    CString file = tempFileName(std::filesystem::temp_directory_path().string(), "ryvo_bench_flow");
    {
        // The inner scope closes the stream, which flushes the text to disk before the file is
        // loaded.
        std::ofstream out(file);
        out << text;
    }
    CXmlDocumentPtr doc(CLoadDocument(file));
    // Comes before the check so that the temporary file is removed whether or not the text could
    // be parsed.
    std::remove(file.c_str());
    if (!doc)
        throw CException("Generated document is not well-formed.");
    return doc;
}

} // namespace ryvobench
