// Benchmark of the conversion to HSDF with static-order unfolding: a
// multi-rate pair A -> B at n:1 (B fires n times per iteration), with the
// schedule [A, B x n] on one processor, converted on a fresh copy of the
// application graph. The time should grow linearly with n.
//
// Smallest case: ^BM_HsdfWithStaticOrder/1000$
#include <benchmark/benchmark.h>

#include <memory>

#include "fsmsadf/transform/model-static-order/hsdf-bambha.h"

using namespace FSMSADF;

namespace
{
struct Model
{
    explicit Model(unsigned int n) : g(GraphComponent(nullptr, 0, "app")), pg(GraphComponent(nullptr, 0, "arch"))
    {
        ScenarioGraph *sg = new ScenarioGraph(GraphComponent(&g, 0, "g"));
        g.addScenarioGraph(sg);
        Scenario *s = new Scenario(GraphComponent(&g, 0, "s"));
        s->setScenarioGraph(sg);
        g.addScenario(s);
        Actor *a = sg->createActor(GraphComponent(sg, 0, "A"));
        Actor *b = sg->createActor(GraphComponent(sg, 1, "B"));
        Channel *c = sg->createChannel(a, b);
        c->getSrcPort()->setRate(s, n);

        pg.createTile("t")->createProcessor("p");
        binding = std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0, "b"), &pg, &g, true);
        StaticOrderSchedule schedule;
        schedule.appendActor(a);
        for (unsigned int i = 0; i < n; i++)
            schedule.appendActor(b);
        schedule.setStartOfPeriodicRegime(0);
        binding->getTileBindings()[0]->getProcessorBindings()[0]->setStaticOrderSchedule(s, schedule);
    }
    Graph g;
    PlatformGraph pg;
    std::unique_ptr<PlatformBinding> binding;
};

void BM_HsdfWithStaticOrder(benchmark::State &state)
{
    Model m((unsigned int)state.range(0));
    for (auto _ : state)
    {
        std::unique_ptr<Graph> h(createHSDFGraphWithStaticOrder(m.binding.get()));
        benchmark::DoNotOptimize(h.get());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HsdfWithStaticOrder)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond)->Complexity();
} // namespace

BENCHMARK_MAIN();
