// State-space throughput analysis (see the header).
#include "sdf/analysis/throughput/statespace.h"

#include <algorithm>
#include <vector>

#include "base/exception/exception.h"
#include "sdf/base/algo/components.h"
#include "sdf/base/timed/graph.h"

namespace SDF
{

SDFstateSpaceThroughputAnalysis::TransitionSystem::TransitionSystem(TimedSDFgraph *g) : graph(g)
{
    flat = std::make_unique<SelfTimedGraph>(flattenGraph(g));
    if (!isStronglyConnected(g))
        throw CException("Graph '" + g->getName() +
                         "' is not strongly connected; its state space is executed one strongly connected "
                         "component at a time.");
    execution = std::make_unique<SelfTimedExecution>(*flat);
}

SDFstateSpaceThroughputAnalysis::TransitionSystem::~TransitionSystem() = default;

double SDFstateSpaceThroughputAnalysis::TransitionSystem::runUntilRecurrence()
{
    return execution->run().value();
}

double SDFstateSpaceThroughputAnalysis::analyze(TimedSDFgraph *g)
{
    return analyzeRatio(g).value();
}

ThroughputRatio SDFstateSpaceThroughputAnalysis::analyzeRatio(TimedSDFgraph *g)
{
    storedStates = 0;
    const SelfTimedGraph flat = flattenGraph(g);
    ThroughputRatio result = unboundedThroughput();
    for (const ComponentThroughput &c : componentThroughputs(g, flat, storedStates))
        if (c.throughput < result)
            result = c.throughput;
    return result;
}

ThroughputRatio unboundedThroughput()
{
    return ThroughputRatio{2147483647, 1};
}

std::vector<ComponentThroughput> componentThroughputs(TimedSDFgraph *g, const SelfTimedGraph &flat,
                                                      uint64_t &storedStates)
{
    const SDFcomponents components = stronglyConnectedComponents(g);
    std::vector<ComponentThroughput> result;
    if (components.size() == 1)
    {
        // A single actor without channels is never held back.
        if (flat.nrChannels() == 0)
            return result;
        SelfTimedExecution execution(flat);
        result.push_back(ComponentThroughput{{}, execution.run()});
        storedStates += execution.nrStoredStates();
        for (uint32_t a = 0; a < flat.nrActors(); a++)
            result.back().actors.push_back(a);
        return result;
    }

    // Each component with a channel runs on its own; t iterations of the
    // component per time unit are t * q'[0] / q[first actor] iterations of
    // the graph, and q'[0] / q[first actor] is 1 / (gcd of the component's
    // entries of q), so the scaling stays an exact ratio.
    std::vector<std::vector<uint32_t>> parts;
    for (const SDFcomponent_actors &component : components)
    {
        parts.emplace_back();
        for (const SDFactor *a : component)
            parts.back().push_back(a->getId());
        std::sort(parts.back().begin(), parts.back().end());
    }
    std::vector<uint64_t> scales;
    const std::vector<SelfTimedGraph> graphs = partGraphs(flat, parts, scales);

    for (size_t k = 0; k < graphs.size(); k++)
    {
        if (graphs[k].nrChannels() == 0)
            continue;
        SelfTimedExecution execution(graphs[k]);
        ThroughputRatio w = execution.run();
        storedStates += execution.nrStoredStates();
        w.time *= scales[k];
        result.push_back(ComponentThroughput{parts[k], w});
    }
    return result;
}

} // namespace SDF
