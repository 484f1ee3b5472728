// Benchmarks of the state-space throughput analysis on generated graphs
// that grow: a chain (one component per actor), a ring (one component
// whose iteration takes many events) and a multi-rate loop whose middle
// actor fires n times per iteration. With SDF files as arguments the
// program measures those instead (see bench_graphs.h).
//
// Smallest case: ^BM_Throughput(Chain|Ring)/16$|^BM_ThroughputMultiRate/10$
#include <benchmark/benchmark.h>

#include "bench_graphs.h"
#include "sdf/analysis/throughput/statespace.h"

namespace
{
ryvobench::Measurement analyse(SDF::TimedSDFgraph *g)
{
    SDF::SDFstateSpaceThroughputAnalysis analysis;
    ryvobench::Measurement m;
    m.throughput = analysis.analyze(g);
    m.states = analysis.nrStoredStates();
    return m;
}

void run(benchmark::State &state, SDF::TimedSDFgraph *g)
{
    ryvobench::Measurement m;
    for (auto _ : state)
    {
        m = analyse(g);
        benchmark::DoNotOptimize(m);
    }
    state.counters["throughput"] = m.throughput;
    state.counters["states"] = static_cast<double>(m.states);
}

void BM_ThroughputChain(benchmark::State &state)
{
    auto g = ryvobench::makeChain(static_cast<unsigned int>(state.range(0)));
    run(state, g.get());
}
BENCHMARK(BM_ThroughputChain)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond);

void BM_ThroughputRing(benchmark::State &state)
{
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    auto g = ryvobench::makeRing(n, n / 2);
    run(state, g.get());
}
BENCHMARK(BM_ThroughputRing)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMicrosecond);

void BM_ThroughputMultiRate(benchmark::State &state)
{
    auto g = ryvobench::makeMultiRate(static_cast<unsigned int>(state.range(0)));
    run(state, g.get());
}
BENCHMARK(BM_ThroughputMultiRate)->RangeMultiplier(10)->Range(10, 100000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    return ryvobench::benchmarkMain(argc, argv, analyse);
}
