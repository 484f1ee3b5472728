// BindingAwareGraphVarnelPlatform: the slotted TDMA actor model and the DMA
// connection model. The DMA and network times are fixed properties of the
// platform type, not settings.
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding_aware_graph/binding_aware_graph.h"

#include <numeric>

#include "base/exception/exception.h"

namespace FSMSADF
{

namespace
{
// The forward chain and the be_ return chain share these times, so a change here slows or speeds
// both directions of every connection.
const int dmaStartTime = 2000;
const int dmaSendTime = 2000;
const int dmaEndTime = 6000;
const int rateTime = 1;
// Transfer steps that may be in flight between a DMA send and its rate
// actor, and extra space on the return edge into the source actor.
const unsigned int pipelineTokens = 3;
const unsigned int returnSpace = 5;
} // namespace

BindingAwareGraphVarnelPlatform::~BindingAwareGraphVarnelPlatform() = default;

// Example with cso 2, slotLength 10, slice 36 and wheel 100: a slot takes 12, the slice holds 3
// slots or 30 units of work, and the wait is 64. For et 70, two whole wheels cost 200 and the
// remaining 10 units cost 64 + 12, giving 276.
std::optional<int64_t> BindingAwareGraphVarnelPlatform::responseTime(int et, int cso, int slotLength, int slice,
                                                                     int wheel)
{
    // Zero work is finite whatever the slice and slot length, so this comes before the checks on
    // them.
    if (et <= 0)
        return 0;
    int64_t slot = int64_t(slotLength) + cso;
    // Rejects a zero or negative slot before it is used as a divisor below.
    if (slot <= 0 || slice <= 0 || slotLength <= 0)
        return std::nullopt;
    int64_t slots = slice / slot;
    int64_t work = slots * slotLength;
    // A slice shorter than one slot, such as 11 with a slot of 12, holds no slots; returning here
    // also prevents a division by zero.
    if (work <= 0)
        return std::nullopt;
    int64_t wait = int64_t(wheel) - slice;
    int64_t wheels = et / work;
    int64_t rest = et % work;
    int64_t wcrt = wheels * (wait + slots * slot);
    // An exact multiple of the work per wheel needs no further wait: with the numbers above, et 60
    // gives 200.
    if (rest > 0)
        wcrt += wait + (rest + slotLength - 1) / slotLength * slot;
    return wcrt;
}

bool BindingAwareGraphVarnelPlatform::hasFiniteResponseTime(const Processor *p, int slice, int et)
{
    // The slice test matches the one that makes modelActorOnProcessor throw. Without it, an actor
    // with et 0 would pass here on slice 0 and then fail when modelled.
    return slice >= 1 &&
           responseTime(et, p->getContextSwitchOverhead(), p->getSlotLength(), slice, p->getWheelsize()).has_value();
}

void BindingAwareGraphVarnelPlatform::modelActorOnProcessor(Actor *a, Processor *p, Scenario *s)
{
    int et = a->getExecutionTime(s, p->getType());
    int cso = p->getContextSwitchOverhead();
    int slotLength = p->getSlotLength();
    int slice = getBindingAwareProperties(a->getScenarioGraph()).tdmaTimeSlices[p];
    if (slice < 1)
        throw CException(RYVO_SOURCE_LOCATION + "tdmaTimeSlice cannot be <= 0");
    int wheel = p->getWheelsize();

    // The result is empty when the slice cannot hold one slot, and it is handed on in that form.
    setResponseTime(a, s, responseTime(et, cso, slotLength, slice, wheel));
    addSelfEdge(a, s);
}

// Tokens go from a through fakesrc, are moved as DMA steps, and are collected by fakedst for b.
// Each firing of b then starts one pass of the be_ chain, which ends in space tokens for a.
void BindingAwareGraphVarnelPlatform::modelChannelOnConnection(Channel *c, ChannelBindingConstraints *cbc,
                                                               Connection *conn, Scenario *s)
{
    ScenarioGraph *g = c->getScenarioGraph();
    Actor *a = c->getSrcActor();
    Actor *b = c->getDstActor();
    unsigned int p = c->getSrcPort()->getRate(s);
    unsigned int q = c->getDstPort()->getRate(s);
    unsigned int t = c->getInitialTokens();
    BufferSizeVector buffers = cbc->getBufferSize();
    unsigned int src = buffers[BufferLocation::Src];
    unsigned int dst = buffers[BufferLocation::Dst];
    int latency = conn->getLatency();
    // One firing of fakesrc starts this many DMA steps, and fakedmaend and fakedst each wait for
    // the same number. With p = 3 that is 7 steps; the three rates must stay equal or the chain
    // becomes inconsistent.
    unsigned int steps = 2 * p + 1;

    const CString name = c->getName();
    auto actor = [&](const char *suffix, const char *type, int time) {
        return createModelActor(g, name + suffix, type, time, s);
    };
    auto channel = [&](const char *suffix, Actor *from, Actor *to, unsigned int srcRate, unsigned int dstRate) {
        return createModelChannel(g, name + suffix, from, to, srcRate, dstRate, s);
    };

    Actor *fakesrc = actor("_fakesrc", "fakesrc", 0);
    Actor *dmastart = actor("_dmastart", "dmastart", dmaStartTime);
    Actor *dmasend = actor("_dmasend", "dmasend", dmaSendTime);
    Actor *dmaend = actor("_dmaend", "dmaend", dmaEndTime);
    Actor *fakedmaend = actor("_fakedmaend", "fakedmaend", 0);
    Actor *rate = actor("_rate", "rate", rateTime);
    Actor *latencyActor = actor("_latency", "latency", latency);
    Actor *fakedst = actor("_fakedst", "fakedst", 0);

    setNumberedTokens(channel("-srcfakesrc", a, fakesrc, p, p), t);
    Channel *srcSpace = channel("-srcsrcfake", fakesrc, a, 1, 1);
    // This check must come before the subtraction, because src - t is unsigned and would wrap to a
    // huge amount of free space.
    if (src < t)
        throw CException(RYVO_SOURCE_LOCATION + "There is not enough space in the input buffer to fit the initial tokens");
    setNumberedTokens(srcSpace, src - t);
    channel("-srcdmastart", fakesrc, dmastart, steps, 1);
    channel("-dmastartdmasend", dmastart, dmasend, 1, 1);
    channel("-dmasenddmaend", dmasend, dmaend, 1, 1);
    // The single token lets only one step be between dmastart and dmaend at a time.
    setSingleToken(channel("-dmaenddmastart", dmaend, dmastart, 1, 1));
    channel("-dmaendfakedmaend", dmaend, fakedmaend, 1, steps);
    // The next batch of steps starts only after fakedmaend has seen the whole previous one; the
    // initial token lets the first batch start.
    setSingleToken(channel("-dmaendfakesrcfake", fakedmaend, fakesrc, 1, 1));
    channel("-dmasendrate", dmasend, rate, 1, 1);
    setNumberedTokens(channel("-ratedmasend", rate, dmasend, 1, 1), pipelineTokens);
    setSingleToken(channel("-raterate", rate, rate, 1, 1));
    channel("-ratelatency", rate, latencyActor, 1, 1);
    channel("-latencydst", latencyActor, fakedst, 1, steps);
    channel("-fakedstdst", fakedst, b, p, q);

    Actor *beDmastart = actor("_be_dmastart", "be_dmastart", dmaStartTime);
    Actor *beDmasend = actor("_be_dmasend", "be_dmasend", dmaSendTime);
    Actor *beDmaend = actor("_be_dmaend", "dmaend", dmaEndTime);
    Actor *beLatency = actor("_be_latency", "be_latency", latency);
    Actor *beRate = actor("_be_rate", "be_rate", rateTime);

    channel("-be_dstdmastart", b, beDmastart, 1, 1);
    channel("-be_dmastartsend", beDmastart, beDmasend, 1, 1);
    channel("-be_dmasendend", beDmasend, beDmaend, 1, 1);
    // The token lets b fire once at the start; each later firing waits until the return DMA of the
    // previous one has ended.
    setSingleToken(channel("-be_dmaenddst", beDmaend, b, 1, 1));
    setSingleToken(channel("-be_dmaendstart", beDmaend, beDmastart, 1, 1));
    channel("-be_dmasendrate", beDmasend, beRate, 1, 1);
    setNumberedTokens(channel("-be_ratedmasend", beRate, beDmasend, 1, 1), pipelineTokens);
    channel("-be_ratelatency", beRate, beLatency, 1, 1);
    setNumberedTokens(channel("-be_raterate", beRate, beRate, 1, 1), 1);
    // One return step per firing of b, one space token per firing of a:
    // with rates q/g and p/g the chain stays consistent when p != q.
    unsigned int divisor = std::gcd(p, q);
    // With p = 4 and q = 6 the divisor is 2, so b returns 3 and a takes 2. Three firings of a and
    // two of b then balance at 6. The divisor is 0 only when both rates are 0.
    unsigned int returned = divisor == 0 ? 1 : q / divisor;
    unsigned int taken = divisor == 0 ? 1 : p / divisor;
    setNumberedTokens(channel("-be_latencysrc", beLatency, a, returned, taken), returnSpace + dst);
}

} // namespace FSMSADF
