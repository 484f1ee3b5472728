// constructStaticOrderSchedules: list scheduling of one iteration per
// scenario into a static-order schedule for every processor binding. The
// firings are taken from the precedence graph of the scenario, ready ones
// of the highest level first, and each lands on the processor that the
// binding gives its actor.
//
// The graph scheduled is a copy of the binding's application graph (the
// same scenario names); `originalActor` leads from an actor of the copy to
// the application's actor, null for an actor that has none. The scheduling
// layer thus needs nothing of the graph beyond the application model.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_SCHEDULING_STATIC_ORDER_CONSTRUCT_SCHEDULES_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_SCHEDULING_STATIC_ORDER_CONSTRUCT_SCHEDULES_H

#include <functional>

#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"

namespace FSMSADF
{

// For every scenario of `graph`, replaces in every processor binding the
// schedule of the application's scenario of the same name; a scenario
// whose iteration is cyclic throws "Graph is not acyclic" before its
// schedules change (those of earlier scenarios stay replaced).
void constructStaticOrderSchedules(PlatformBinding *platformBinding, const Graph *graph,
                                   const std::function<Actor *(const Actor *)> &originalActor);

// The same, but a cyclic iteration (the graph deadlocks within it) gives
// false instead of the error; the schedules of the scenarios before it
// stay replaced.
bool constructAcyclicStaticOrderSchedules(PlatformBinding *platformBinding, const Graph *graph,
                                          const std::function<Actor *(const Actor *)> &originalActor);

} // namespace FSMSADF

#endif
