// Helpers for the tests of the conversion to HSDF with static-order
// unfolding and of the binding-aware graph that models the schedules: a
// small chain application, a tile with two processors and a binding over
// both whose schedules a test sets, and the channels, actors and schedule
// entries of a result as text.
#ifndef RYVO_TESTS_FSMSADF_TRANSFORM_MODEL_STATIC_ORDER_HSDF_TEST_UTIL_H
#define RYVO_TESTS_FSMSADF_TRANSFORM_MODEL_STATIC_ORDER_HSDF_TEST_UTIL_H

#include <memory>
#include <string>
#include <vector>

#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"
#include "fsmsadf/resource_allocation/scheduling/static_order/static_order_schedule.h"

namespace hsdftest
{

// One scenario "s" of scenario graph "g": A --c--> B with the rates and
// initial tokens given, and optionally C --d--> A (C produces `cRate`, A
// consumes 1 token per firing of A), so that A fires cRate times.
std::unique_ptr<FSMSADF::Graph> chain(unsigned p, unsigned q, unsigned tokens, unsigned cRate = 0);

// The channels of a scenario graph as "name:src.port->dst.port/tokens".
std::vector<std::string> edges(const FSMSADF::ScenarioGraph *h);
std::vector<std::string> actorNames(const FSMSADF::ScenarioGraph *h);
// Schedule entries as actor names.
std::vector<std::string> entryNames(const FSMSADF::StaticOrderSchedule &s);
FSMSADF::StaticOrderSchedule scheduleOf(const FSMSADF::ScenarioGraph *sg, const std::vector<std::string> &names,
                                        int start = 0);

// An application, a tile "t" with the processors p0 and p1, and a binding
// over both.
struct Bound
{
    explicit Bound(std::unique_ptr<FSMSADF::Graph> graph);
    FSMSADF::Scenario *s() const { return app->getScenario("s"); }
    FSMSADF::ProcessorBinding *processor(unsigned i) const
    {
        return binding->getTileBindings()[0]->getProcessorBindings()[i].get();
    }
    // Sets the schedule of processor i in scenario s: the actors by name.
    void schedule(unsigned i, const std::vector<std::string> &names, int start = 0)
    {
        processor(i)->setStaticOrderSchedule(s(), scheduleOf(s()->getScenarioGraph(), names, start));
    }

    std::unique_ptr<FSMSADF::Graph> app;
    std::unique_ptr<FSMSADF::PlatformGraph> arch;
    std::unique_ptr<FSMSADF::PlatformBinding> binding;
};

} // namespace hsdftest

#endif
