// The rules of the Virtual platform type's time-slice search: the smallest
// slice is one unit (preemptive) or the whole execution (non-preemptive)
// after a context switch, and the search bisects every interval.
// Defined in time_slice_allocation.cc, with the platform's constructTileSchedules and
// analyzeThroughput.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VIRTUAL_PLATFORM_TIME_SLICE_ALLOCATION_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_VIRTUAL_PLATFORM_TIME_SLICE_ALLOCATION_H

#include "fsmsadf/resource_allocation/flow/base_platform/time_slice_allocation.h"

namespace FSMSADF
{

class VirtualSearchRule : public TimeSliceSearchRule
{
public:
    int smallestSlice(const Processor *p, const Actor *a, Scenario *s) const override;
    int slice(int minimal, int maximal) const override;
    int maximalAfterMet(int held, const Processor *p) const override;
    bool endsAfterMet(int minimal, int maximal) const override;
    bool endsAfterMissed(int minimal, int maximal) const override;
    BindingAwareGraphBase *createBindingAwareGraph(PlatformBinding *pb) const override;
    bool hasFiniteResponseTime(const Processor *p, int slice, int et) const override;
    // The connection model sends each token at the channel's bandwidth.
    bool raisesBandwidth() const override { return true; }

private:
    // A processor without a slice to give never ends the search.
    static bool narrow(int minimal, int maximal);
};

} // namespace FSMSADF

#endif
