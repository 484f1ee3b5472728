// Benchmarks of the FSM-SADF analyses and their building blocks: Karp's
// maximum cycle mean on random strongly connected graphs (E = 4V, fixed
// seed). Counters give the peak heap that an analysis takes beyond its
// input (this program counts every allocation) and the process's maximum
// resident set size.
//
// Given file arguments (arguments that do not start with "--") the program
// hands them to measureApplicationFiles (the file-mode hook below) instead
// of running the benchmarks.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_graphs.h"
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

void *operator new(std::size_t size) { return countedAlloc(size); }
void *operator new[](std::size_t size) { return countedAlloc(size); }
void operator delete(void *p) noexcept { countedFree(p); }
void operator delete[](void *p) noexcept { countedFree(p); }
void operator delete(void *p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void *p, std::size_t) noexcept { countedFree(p); }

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

// ---- File mode hook ---------------------------------------------------
// Measures the application documents named on the command line, one
// output line per file, and returns the exit code. The throughput
// measurement of whole applications takes this over; until then the mode
// reports that it is not available.
int measureApplicationFiles(const std::vector<std::string> &files)
{
    (void)files;
    std::cerr << "File mode is not available in this program yet." << std::endl;
    return 1;
}
// -----------------------------------------------------------------------

int main(int argc, char **argv)
{
    return ryvobench::benchmarkMain(argc, argv, ryvobench::FileMode(measureApplicationFiles));
}
