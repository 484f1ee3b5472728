// The schedule construction per tile (flow state 7) that both platform
// types share: for every candidate binding of the flow it searches a TDMA
// slice for every processor between the smallest slice its actors need and
// the largest the wheel leaves, checks each try's throughput on a
// binding-aware graph, keeps the tries that meet the constraint, prunes
// them and stores the survivors in the flow's list. A TimeSliceSearchRule
// holds what the platform types do differently.
//
// Invariants: every graph binding made here is owned by exactly one list
// (work list, found list, result list) or released at once; a branch of
// the search ends when its next try would use the same slices as the last,
// so the search always ends. Every try gets static-order schedules of its
// own: they follow the response times of its slices and the buffers.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_TIME_SLICE_ALLOCATION_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_TIME_SLICE_ALLOCATION_H

#include <memory>

#include "fsmsadf/resource_allocation/flow/base_platform/binding_aware_graph.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/binding.h"

namespace FSMSADF
{

class TimeSliceSearchRule
{
public:
    virtual ~TimeSliceSearchRule();

    // The smallest slice that actor a needs on p in scenario s.
    virtual int smallestSlice(const Processor *p, const Actor *a, Scenario *s) const = 0;
    // The slice tried between the smallest and the largest.
    virtual int slice(int minimal, int maximal) const = 0;
    // The largest slice of the next try after a try with `held` met the
    // constraint.
    virtual int maximalAfterMet(int held, const Processor *p) const = 0;
    // Whether one entry's slices end the search after a met or a missed
    // try.
    virtual bool endsAfterMet(int minimal, int maximal) const = 0;
    virtual bool endsAfterMissed(int minimal, int maximal) const = 0;

    // A new binding-aware graph of the platform's class; the caller owns it.
    virtual BindingAwareGraphBase *createBindingAwareGraph(PlatformBinding *pb) const = 0;
    // Whether an actor with `et` units of work gets a finite response time
    // on p with the slice, in the platform's actor model.
    virtual bool hasFiniteResponseTime(const Processor *p, int slice, int et) const = 0;
    // Why the binding cannot meet any throughput constraint ("" when it
    // can be analysed): an actor that never completes on its slice.
    virtual CString whyNotAnalysable(PlatformBinding *pb) const;
    // Whether a try that misses the constraint is checked again with the
    // bandwidth of its channels between tiles raised (bandwidth_raise.h):
    // only for a platform whose model reads the bandwidth.
    virtual bool raisesBandwidth() const { return false; }
};

// Flow state 7 on what the algorithm object holds (its graphs, the flow's
// binding list, the repetition vectors and its platform's slice rules);
// true when at least one binding was stored. Throws when the object has no
// slice rules (the base class).
bool constructTileSchedules(TileBindingAlgoBase &algo, unsigned int maxNrBindings);

// Builds the static-order schedules of a try on the binding-aware graph of
// the rule's class, modelled, so that buffer sizes and connection models
// bound the firings of an iteration; the model's own actors get no entries.
// False when the model deadlocks within an iteration.
bool constructTrySchedules(const TimeSliceSearchRule &rule, PlatformBinding *pb);

// The throughput of the application under the binding with its
// static-order schedules: the binding-aware graph of the rule's class,
// modelled, with every processor's schedule imposed as an order of the
// firings, analysed and released. A binding with an actor that never
// completes, or one that deadlocks, has throughput 0.
double analyzeThroughput(const TimeSliceSearchRule &rule, PlatformBinding *pb);

} // namespace FSMSADF

#endif
