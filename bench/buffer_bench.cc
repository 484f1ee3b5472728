// Benchmarks of the storage/throughput trade-off exploration on generated
// graphs that grow: a chain and a ring (every actor firing one at a time,
// as the memory dimensioning prepares them) and a multi-rate loop whose
// middle actor fires n times per iteration. With SDF files as arguments
// the program measures those instead, reporting the throughput of the
// last Pareto point (see bench_graphs.h).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <memory>

#include "bench_graphs.h"
#include "sdf/analysis/buffersizing/buffer.h"

namespace
{
typedef SDF::SDFstateSpaceBufferAnalysis::DistributionSet DistributionSet;

struct Result
{
    ryvobench::Measurement m;
    unsigned int points = 0;
};

Result explore(SDF::TimedSDFgraph *g)
{
    SDF::SDFstateSpaceBufferAnalysis analysis;
    std::unique_ptr<DistributionSet> sets(analysis.analyze(g, DBL_MAX));
    Result r;
    for (const DistributionSet *s = sets.get(); s != nullptr; s = s->next)
    {
        r.m.throughput = s->thr;
        r.points++;
    }
    r.m.states = analysis.nrStoredStates();
    return r;
}

void run(benchmark::State &state, SDF::TimedSDFgraph *g)
{
    Result r;
    for (auto _ : state)
    {
        r = explore(g);
        benchmark::DoNotOptimize(r);
    }
    state.counters["throughput"] = r.m.throughput;
    state.counters["states"] = static_cast<double>(r.m.states);
    state.counters["points"] = r.points;
}

void BM_BufferChain(benchmark::State &state)
{
    auto g = ryvobench::makeChain(static_cast<unsigned int>(state.range(0)));
    run(state, g.get());
}
BENCHMARK(BM_BufferChain)->RangeMultiplier(2)->Range(4, 32)->Unit(benchmark::kMillisecond);

void BM_BufferRing(benchmark::State &state)
{
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    auto g = ryvobench::makeRing(n, n / 2);
    for (unsigned int i = 0; i < n; i++)
        g->createChannel(g->getActor(i), 1, g->getActor(i), 1, 1);
    run(state, g.get());
}
BENCHMARK(BM_BufferRing)->RangeMultiplier(2)->Range(4, 32)->Unit(benchmark::kMillisecond);

void BM_BufferMultiRate(benchmark::State &state)
{
    auto g = ryvobench::makeMultiRate(static_cast<unsigned int>(state.range(0)));
    run(state, g.get());
}
BENCHMARK(BM_BufferMultiRate)->RangeMultiplier(4)->Range(4, 4096)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return ryvobench::benchmarkMain(argc, argv, [](SDF::TimedSDFgraph *g) { return explore(g).m; });
}
