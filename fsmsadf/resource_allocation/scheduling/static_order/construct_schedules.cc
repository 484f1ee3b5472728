// constructStaticOrderSchedules: one precedence graph per scenario, emptied
// source by source.
#include "fsmsadf/resource_allocation/scheduling/static_order/construct_schedules.h"

#include <map>
#include <memory>

#include "base/exception/exception.h"
#include "fsmsadf/resource_allocation/platform/processor_binding.h"
#include "fsmsadf/resource_allocation/platform/tile_binding.h"
#include "fsmsadf/resource_allocation/scheduling/static_order/precedence_graph.h"

namespace FSMSADF
{

// Turns a scenario's iteration into firing orders by repeatedly taking a ready firing from its
// precedence graph and appending the actor to the schedule of the processor it is bound to. The
// throwing entry point only wraps the one that returns false, so both leave the same schedules
// behind. Within a scenario the graph is built first, then the old schedules are cleared, then the
// firings are appended.
void constructStaticOrderSchedules(PlatformBinding *platformBinding, const Graph *graph,
                                   const std::function<Actor *(const Actor *)> &originalActor)
{
    if (!constructAcyclicStaticOrderSchedules(platformBinding, graph, originalActor))
        throw CException("Graph is not acyclic");
}

bool constructAcyclicStaticOrderSchedules(PlatformBinding *platformBinding, const Graph *graph,
                                          const std::function<Actor *(const Actor *)> &originalActor)
{
    Graph *appGraph = platformBinding->getApplicationGraph();
    for (Scenario *s : graph->getScenarios())
    {
        Scenario *s0 = appGraph->getScenario(s->getName());
        std::unique_ptr<PrecedenceGraph> graphOfIteration = PrecedenceGraph::ofAcyclicIteration(s);
        if (!graphOfIteration)
            return false;
        PrecedenceGraph &precedence = *graphOfIteration;

        // Processors that get no firing are reset too and keep an empty schedule with start -1.
        for (const auto &tb : platformBinding->getTileBindings())
            for (const auto &pb : tb->getProcessorBindings())
                pb->setStaticOrderSchedule(s0, StaticOrderSchedule());

        // An actor fires many times per iteration: look its processor
        // binding up once.
        std::map<const Actor *, StaticOrderSchedule *, CreationOrder<Actor>> scheduleOf;
        // If A fires twice and B once after both, all with time 1 on one processor, the levels are
        // 2, 2 and 1 and the schedule becomes A A B.
        while (PrecedenceGraph::Node *n = precedence.getNextSourceNode())
        {
            if (Actor *a0 = originalActor(n->getActor()))
            {
                auto entry = scheduleOf.find(a0);
                if (entry == scheduleOf.end())
                {
                    ProcessorBinding *b = platformBinding->getProcessorBinding(s0, a0);
                    // Null is stored for an unbound actor too, so its later firings skip the
                    // lookup.
                    entry = scheduleOf.emplace(a0, b ? &b->getStaticOrderSchedule(s0) : nullptr).first;
                }
                if (StaticOrderSchedule *schedule = entry->second)
                {
                    schedule->appendActor(a0);
                    schedule->setStartOfPeriodicRegime(0);
                }
            }
            // Firings without an application actor are removed as well, or their successors would
            // never become ready. This deletes n.
            precedence.removeNode(n);
        }
    }
    return true;
}

} // namespace FSMSADF
