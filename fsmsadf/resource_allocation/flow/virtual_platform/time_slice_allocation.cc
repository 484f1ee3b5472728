// TileBindingAlgoVirtualPlatform: the schedule construction per tile and
// the throughput analysis of the Virtual platform type, and the rules of
// its search. The search bisects every processor's interval at once: a met
// try moves the maximum down to the tried slice, a missed one the minimum
// up to it.
#include "fsmsadf/resource_allocation/flow/virtual_platform/time_slice_allocation.h"

#include <climits>
#include <cstdint>

#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding_aware_graph/binding_aware_graph.h"

namespace FSMSADF
{

static int clampToInt(int64_t v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

// One unit after the context switch on a preemptive processor; the whole
// execution at once on a non-preemptive one.
int VirtualSearchRule::smallestSlice(const Processor *p, const Actor *a, Scenario *s) const
{
    int64_t cso = p->getContextSwitchOverhead();
    if (p->isPreemptive())
        return clampToInt(cso + 1);
    return clampToInt(cso + a->getExecutionTime(s, p->getType()));
}

int VirtualSearchRule::slice(int minimal, int maximal) const
{
    return clampToInt(int64_t(minimal) + (int64_t(maximal) - minimal) / 2);
}

int VirtualSearchRule::maximalAfterMet(int held, const Processor *) const
{
    return held;
}

bool VirtualSearchRule::narrow(int minimal, int maximal)
{
    return maximal != 0 && int64_t(maximal) - minimal <= 1;
}

bool VirtualSearchRule::endsAfterMet(int minimal, int maximal) const
{
    return narrow(minimal, maximal);
}

bool VirtualSearchRule::endsAfterMissed(int minimal, int maximal) const
{
    return narrow(minimal, maximal);
}

BindingAwareGraphBase *VirtualSearchRule::createBindingAwareGraph(PlatformBinding *pb) const
{
    return new BindingAwareGraphVirtualPlatform(pb);
}

bool VirtualSearchRule::hasFiniteResponseTime(const Processor *p, int slice, int et) const
{
    return BindingAwareGraphVirtualPlatform::hasFiniteResponseTime(p, slice, et);
}

bool TileBindingAlgoVirtualPlatform::constructTileSchedules(unsigned int maxNrBindings)
{
    return FSMSADF::constructTileSchedules(*this, maxNrBindings);
}

double TileBindingAlgoVirtualPlatform::analyzeThroughput(PlatformBinding *binding)
{
    return FSMSADF::analyzeThroughput(VirtualSearchRule(), binding);
}

} // namespace FSMSADF
