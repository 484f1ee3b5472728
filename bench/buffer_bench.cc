// Benchmarks of the storage/throughput trade-off exploration on generated
// graphs that grow: a chain and a ring (every actor firing one at a time,
// as the memory dimensioning prepares them), a multi-rate loop whose
// middle actor fires n times per iteration, and the inputs on which the
// search grows combinatorially until its budget stops it (a random graph,
// a loop with rates 1025:1024). The second argument of the chain and ring
// cases is the number of threads that evaluate (0: all hardware threads).
// With SDF files as arguments the program measures those instead,
// reporting the throughput of the last Pareto point (see bench_graphs.h).
//
// Smallest case: ^BM_Buffer(Chain|Ring)/4/1$|^BM_BufferMultiRate/4$
#include <benchmark/benchmark.h>

#include <cfloat>
#include <iterator>
#include <memory>

#include "bench_graphs.h"
#include "flow_inputs.h"
#include "sdf/analysis/buffersizing/buffer.h"

namespace
{
typedef SDF::SDFstateSpaceBufferAnalysis::DistributionSet DistributionSet;

struct Result
{
    ryvobench::Measurement m;
    unsigned int points = 0;
    uint64_t evaluations = 0;
};

Result explore(SDF::TimedSDFgraph *g, unsigned int workers)
{
    SDF::SDFstateSpaceBufferAnalysis analysis;
    analysis.setWorkers(workers);
    std::unique_ptr<DistributionSet> sets(analysis.analyze(g, DBL_MAX));
    Result r;
    for (const DistributionSet *s = sets.get(); s != nullptr; s = s->next)
    {
        r.m.throughput = s->thr;
        r.points++;
    }
    r.m.states = analysis.nrStoredStates();
    r.evaluations = analysis.nrEvaluations();
    return r;
}

void run(benchmark::State &state, SDF::TimedSDFgraph *g, unsigned int workers)
{
    Result r;
    for (auto _ : state)
    {
        r = explore(g, workers);
        benchmark::DoNotOptimize(r);
    }
    state.counters["throughput"] = r.m.throughput;
    state.counters["states"] = static_cast<double>(r.m.states);
    state.counters["points"] = r.points;
    state.counters["evaluations"] = static_cast<double>(r.evaluations);
}

unsigned int workersOf(const benchmark::State &state)
{
    return static_cast<unsigned int>(state.range(1));
}

void sizesAndWorkers(benchmark::internal::Benchmark *b, std::initializer_list<int64_t> sizes)
{
    for (int64_t workers : {1, 3})
        for (int64_t n : sizes)
            b->Args({n, workers});
    // The default: every hardware thread.
    b->Args({*std::prev(sizes.end()), 0});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_BufferChain(benchmark::State &state)
{
    auto g = ryvobench::makeChain(static_cast<unsigned int>(state.range(0)));
    run(state, g.get(), workersOf(state));
}
BENCHMARK(BM_BufferChain)->Apply([](benchmark::internal::Benchmark *b) { sizesAndWorkers(b, {4, 8, 16, 32, 40, 50}); });

void BM_BufferRing(benchmark::State &state)
{
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    auto g = ryvobench::makeRing(n, n / 2);
    for (unsigned int i = 0; i < n; i++)
        g->createChannel(g->getActor(i), 1, g->getActor(i), 1, 1);
    run(state, g.get(), workersOf(state));
}
BENCHMARK(BM_BufferRing)->Apply([](benchmark::internal::Benchmark *b) { sizesAndWorkers(b, {4, 8, 16, 32, 40, 50}); });

void BM_BufferMultiRate(benchmark::State &state)
{
    auto g = ryvobench::makeMultiRate(static_cast<unsigned int>(state.range(0)));
    run(state, g.get(), 1);
}
BENCHMARK(BM_BufferMultiRate)->RangeMultiplier(4)->Range(4, 4096)->Unit(benchmark::kMillisecond);

void BM_BufferRateLoop(benchmark::State &state)
{
    auto g = ryvobench::makeRateLoop(1025, 1024);
    run(state, g.get(), static_cast<unsigned int>(state.range(0)));
}
BENCHMARK(BM_BufferRateLoop)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_BufferRandom(benchmark::State &state)
{
    auto g = ryvobench::makeRandom(static_cast<unsigned int>(state.range(0)), 1);
    run(state, g.get(), 3);
}
BENCHMARK(BM_BufferRandom)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// The first scenario graph of the whole-flow chord ring of n actors
// (flow_inputs.h, n/4 chords, seed 1, every actor firing one at a time),
// explored by `workers` threads: from 50 actors on the search stops at its
// budget, so every run evaluates the same 150000 distributions. The
// speed-up of threads is the ratio of the wall-clock times of the one and
// the eight worker cases, the process pinned to eight CPUs (taskset).
void BM_BufferChordRing(benchmark::State &state)
{
    const ryvobench::ChordRing ring = ryvobench::makeChordRing(static_cast<unsigned int>(state.range(0)),
                                                               static_cast<unsigned int>(state.range(0) / 4), 0, 1, 1, 1);
    auto g = ryvobench::chordRingSdf(ring);
    run(state, g.get(), workersOf(state));
}
BENCHMARK(BM_BufferChordRing)
    ->ArgNames({"n", "workers"})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BufferChordRing)
    ->ArgNames({"n", "workers"})
    ->Args({50, 1})
    ->Args({50, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
} // namespace

int main(int argc, char **argv)
{
    return ryvobench::benchmarkMain(argc, argv, [](SDF::TimedSDFgraph *g) { return explore(g, 0).m; });
}
