// Conversion of an application graph to homogeneous form (HSDF: one actor
// per firing of one iteration, one channel per token, every rate 1) in
// which the static-order schedules of a platform binding are modelled: per
// processor and scenario a channel from each scheduled firing to the next
// without tokens and one from the last back to the first with one token.
//
// The HSDF actor of firing i of actor a is named "<a>_<i>". The schedules
// of a binding and the graph converted are paired by name (scenarios and
// actors), so the graph may be a copy of the binding's application graph.
#ifndef RYVO_FSMSADF_TRANSFORM_MODEL_STATIC_ORDER_HSDF_BAMBHA_H
#define RYVO_FSMSADF_TRANSFORM_MODEL_STATIC_ORDER_HSDF_BAMBHA_H

#include <map>
#include <vector>

#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"
#include "fsmsadf/resource_allocation/platform/processor.h"
#include "fsmsadf/resource_allocation/scheduling/static_order/static_order_schedule.h"

namespace FSMSADF
{

// The HSDF actors of one actor in firing order, and how many of them the
// mapping of schedules has taken (front first).
struct HSDFActorCopies
{
    std::vector<Actor *> actors;
    size_t taken = 0;
};

// The copies table of one converted scenario graph, keyed by actor name.
typedef std::map<CString, HSDFActorCopies> HSDFCopies;

// Converts every scenario graph of `graph` (whose scenarios are isolated
// first) and adds the ordering channels of every schedule of `binding`; a
// processor's order is closed by one token of the same name in every
// scenario, and an empty schedule (the processor runs nothing in that
// scenario) adds nothing.
// Errors are CExceptions and leave the graph partly converted.
void transformToHSDFWithStaticOrder(PlatformBinding *binding, Graph *graph);

// The transformation applied to a new copy of the binding's application
// graph (same id and name, no parent); the caller owns it.
Graph *createHSDFGraphWithStaticOrder(PlatformBinding *binding);

// A new scenario graph in the same graph, with g's id, name and type: the
// HSDF expansion of g in scenario s. Fills `copies` with the HSDF actors.
ScenarioGraph *convertScenarioGraphToHSDF(const ScenarioGraph *g, Scenario *s, HSDFCopies &copies);
// The same, the copies of each channel carrying the names `tokenNames`
// gives its tokens (initialTokenNames of g, taken before any scenario graph
// of the graph was replaced, so that the generated names stay those of the
// original graph).
ScenarioGraph *convertScenarioGraphToHSDF(const ScenarioGraph *g, Scenario *s, HSDFCopies &copies,
                                          const std::vector<std::vector<CString>> &tokenNames);

// Repeats the schedule's entries so that every actor in it occurs as often
// as it has HSDF actors; throws when no one factor does that.
void unfoldStaticOrderSchedule(const HSDFCopies &copies, StaticOrderSchedule &schedule);

// Unfolds every processor's schedule for the binding's scenario named like
// s and re-points each entry to the next HSDF actor of its actor that no
// entry has taken yet.
void mapStaticOrderSchedulesToHSDF(PlatformBinding *binding, Scenario *s, HSDFCopies &copies);

// Adds the ordering channels of the schedule (whose entries name the actors
// that h was made from; the k-th occurrence of a stands for "<a>_<k>") to
// the HSDF scenario graph h of scenario s.
void modelStaticOrderScheduleInHSDF(ScenarioGraph *h, Scenario *s, const StaticOrderSchedule &schedule);
// The same, with the channel from the last firing back to the first named
// `orderName` and its token "PT-" + `orderName`, so that the processor's
// order carries over from one scenario to the next ("" leaves both
// unnamed).
void modelStaticOrderScheduleInHSDF(ScenarioGraph *h, Scenario *s, const StaticOrderSchedule &schedule,
                                    const CString &orderName);

// True when the channels of h without initial tokens form a cycle: the
// homogeneous graph deadlocks within its first iteration.
bool deadlocksWithinIteration(const ScenarioGraph *h);

// The name of the channel that closes processor p's order in every
// scenario: "<tile>.<processor>-order".
CString orderingChannelName(const Processor *p);

} // namespace FSMSADF

#endif
