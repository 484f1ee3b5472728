// TileBindingAlgoVarnelPlatform: the schedule construction per tile and
// the throughput analysis of the Varnel platform type, and the rules of its
// search. The search walks down from the largest slices of all processors
// at once, one slot plus its context switch per step, until a try misses
// the constraint or the next slice would leave the interval.
#include "fsmsadf/resource_allocation/flow/varnel_platform/time_slice_allocation.h"

#include <climits>
#include <cmath>
#include <iostream>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding_aware_graph/binding_aware_graph.h"
#include "fsmsadf/resource_allocation/platform/tile.h"

namespace FSMSADF
{

static int clampToInt(double v)
{
    if (!(v < double(INT_MAX)))
        return INT_MAX;
    if (!(v > double(INT_MIN)))
        return INT_MIN;
    return int(v);
}

// One slot with its context switch on a preemptive processor; on a
// non-preemptive one as many as the whole execution needs.
int VarnelSearchRule::smallestSlice(const Processor *p, const Actor *a, Scenario *s) const
{
    double slot = double(p->getContextSwitchOverhead()) + p->getSlotLength();
    if (p->isPreemptive())
        return clampToInt(slot);
    int et = a->getExecutionTime(s, p->getType());
    if (p->getSlotLength() == 0)
        throw CException("Processor '" + p->getTile()->getName() + "." + p->getName() +
                         "' is not preemptive and has slot length 0: the time slice that actor '" + a->getName() +
                         "' needs cannot be computed.");
    return clampToInt(slot * std::ceil(double(et) / p->getSlotLength()));
}

int VarnelSearchRule::slice(int, int maximal) const
{
    return maximal;
}

int VarnelSearchRule::maximalAfterMet(int held, const Processor *p) const
{
    return clampToInt(double(held) - p->getSlotLength() - p->getContextSwitchOverhead());
}

bool VarnelSearchRule::endsAfterMet(int minimal, int maximal) const
{
    return maximal == 0 || maximal < minimal;
}

bool VarnelSearchRule::endsAfterMissed(int minimal, int maximal) const
{
    return !(maximal > minimal);
}

BindingAwareGraphBase *VarnelSearchRule::createBindingAwareGraph(PlatformBinding *pb) const
{
    return new BindingAwareGraphVarnelPlatform(pb);
}

bool VarnelSearchRule::hasFiniteResponseTime(const Processor *p, int slice, int et) const
{
    return BindingAwareGraphVarnelPlatform::hasFiniteResponseTime(p, slice, et);
}

CString VarnelSearchRule::whyNotAnalysable(PlatformBinding *pb) const
{
    CString reason = TimeSliceSearchRule::whyNotAnalysable(pb);
    if (!reason.empty())
        return reason;
    GraphBindingConstraints *constraints = pb->getConstraints();
    for (const auto &cb : pb->getConnectionBindings())
        for (const auto &[s, channels] : cb->getChannelBindings())
            for (const Channel *c : channels)
            {
                unsigned int src =
                    constraints->getConstraints(s)->getConstraints(c)->getBufferSize()[BufferLocation::Src];
                if (src < c->getInitialTokens())
                {
                    CString text = "The source buffer of channel '" + c->getName() + "' in scenario '" +
                                   s->getName() + "' (" + CString(src) + " tokens) cannot hold its " +
                                   CString(c->getInitialTokens()) + " initial tokens.";
                    logWarning(text, 0, std::cerr);
                    return text;
                }
            }
    return "";
}

bool TileBindingAlgoVarnelPlatform::constructTileSchedules(unsigned int maxNrBindings)
{
    return FSMSADF::constructTileSchedules(*this, maxNrBindings);
}

double TileBindingAlgoVarnelPlatform::analyzeThroughput(PlatformBinding *binding)
{
    return FSMSADF::analyzeThroughput(VarnelSearchRule(), binding);
}

} // namespace FSMSADF
