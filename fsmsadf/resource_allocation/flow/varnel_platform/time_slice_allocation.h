// The rules of the Varnel platform type's time-slice search: the smallest
// slice is one slot with its context switch (preemptive) or as many as the
// whole execution needs (non-preemptive), and the search walks down from
// the largest slice one slot and context switch per step.
// Defined in time_slice_allocation.cc, with the platform's constructTileSchedules and
// analyzeThroughput.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VARNEL_PLATFORM_TIME_SLICE_ALLOCATION_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VARNEL_PLATFORM_TIME_SLICE_ALLOCATION_H

#include "fsmsadf/resource_allocation/flow/base_platform/time_slice_allocation.h"

namespace FSMSADF
{

class VarnelSearchRule : public TimeSliceSearchRule
{
public:
    int smallestSlice(const Processor *p, const Actor *a, Scenario *s) const override;
    int slice(int minimal, int maximal) const override;
    int maximalAfterMet(int held, const Processor *p) const override;
    bool endsAfterMet(int minimal, int maximal) const override;
    bool endsAfterMissed(int minimal, int maximal) const override;
    BindingAwareGraphBase *createBindingAwareGraph(PlatformBinding *pb) const override;
    bool hasFiniteResponseTime(const Processor *p, int slice, int et) const override;
    // Also a channel on a connection whose source buffer cannot hold its
    // initial tokens: the memory dimensioning of this platform sizes that
    // buffer by the source rate alone, so an ordinary input can give one.
    CString whyNotAnalysable(PlatformBinding *pb) const override;
};

} // namespace FSMSADF

#endif
