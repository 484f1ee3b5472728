// Benchmarks of the state-space throughput analysis on generated graphs
// that grow: a chain (one component per actor), a ring (one component
// whose iteration takes many events) and a multi-rate loop whose middle
// actor fires n times per iteration; and random strongly connected
// multi-rate graphs with extra tokens, whose state spaces are large, with
// the CPU time and the peak heap per stored state. With SDF files as
// arguments the program measures those instead (see bench_graphs.h).
//
// Smallest case: ^BM_Throughput(Chain|Ring)/16$|^BM_ThroughputMultiRate/10$
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "bench_graphs.h"
#include "flow_inputs.h"
#include "heap_count.h"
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
// A chord ring (flow_inputs.h) of n actors with n/4 chords and `extra`
// further tokens, seed `seed`, each actor firing one at a time (with about
// a hundred extra tokens these graphs recur after a few iterations; ten
// thousand give state spaces of ten thousand states): us_per_state is the CPU time per stored
// state, heap_bytes_per_state the analysis's peak heap beyond the graph per
// stored state.
void BM_ThroughputChordRing(benchmark::State &state)
{
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    const ryvobench::ChordRing ring = ryvobench::makeChordRing(n, n / 4, static_cast<unsigned int>(state.range(1)), 1,
                                                               1, static_cast<uint64_t>(state.range(2)));
    auto g = ryvobench::chordRingSdf(ring);
    const int64_t graphBytes = ryvobench::heapInUse();
    int64_t beyond = 0;
    ryvobench::Measurement m;
    for (auto _ : state)
    {
        ryvobench::resetHeapPeak();
        m = analyse(g.get());
        benchmark::DoNotOptimize(m);
        beyond = std::max(beyond, ryvobench::heapPeak() - graphBytes);
    }
    const double states = static_cast<double>(m.states);
    state.counters["throughput"] = m.throughput;
    state.counters["states"] = states;
    // Seconds per state, shown as "us": the rate of states per iteration,
    // inverted and scaled.
    state.counters["us_per_state"] = benchmark::Counter(
        states * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["heap_bytes_per_state"] = static_cast<double>(beyond) / states;
}
BENCHMARK(BM_ThroughputChordRing)
    ->ArgNames({"n", "extra", "seed"})
    ->Args({20, 100, 1})
    ->Args({200, 10000, 1})
    ->Args({200, 10000, 3})
    ->Args({200, 10000, 5})
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return ryvobench::benchmarkMain(argc, argv, analyse);
}
