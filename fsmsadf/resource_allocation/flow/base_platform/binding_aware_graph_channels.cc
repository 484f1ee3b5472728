// BindingAwareGraphBase: the two channel models. A channel inside a tile
// gets a back edge whose tokens are the free space of its buffer; a channel
// on a connection gets a chain of four actors and nine channels for the
// free space at both ends, the transfer of each token at the channel's
// bandwidth, the connection's latency, the TDMA wait on the destination
// processor and the channel's delay. The application's channel stays as it
// is.
#include <climits>
#include <cmath>

#include "base/exception/exception.h"
#include "fsmsadf/resource_allocation/flow/base_platform/binding_aware_graph.h"

namespace FSMSADF
{

void BindingAwareGraphBase::modelChannelInTile(Channel *c, ChannelBindingConstraints *cbc, Scenario *s)
{
    unsigned int mem = cbc->getBufferSize()[BufferLocation::Mem];
    Actor *a = c->getSrcActor();
    Actor *b = c->getDstActor();
    unsigned int p = c->getSrcPort()->getRate(s);
    unsigned int q = c->getDstPort()->getRate(s);
    unsigned int t = c->getInitialTokens();

    Channel *back = createModelChannel(c->getScenarioGraph(), c->getName() + "-buffer", b, a, q, p, s);
    if (mem < t)
        throw CException("Insufficient buffer space to store initial tokens.");
    setNumberedTokens(back, mem - t);
}

// Time units to send one token: the token size over the bandwidth, rounded
// up. A bandwidth of 0 or less (no throughput constraint, so nothing was
// reserved) puts no transfer time on the token; a quotient beyond the int
// range is clamped to it.
static int transferTime(unsigned int tokenSize, double bandwidth)
{
    if (!(bandwidth > 0))
        return 0;
    double t = std::ceil(double(tokenSize) / bandwidth);
    if (t >= double(INT_MAX))
        return INT_MAX;
    return int(t);
}

int BindingAwareGraphBase::tokenTransferTime(unsigned int tokenSize, double bandwidth)
{
    return transferTime(tokenSize, bandwidth);
}

void BindingAwareGraphBase::modelChannelOnConnection(Channel *c, ChannelBindingConstraints *cbc, Connection *conn,
                                                     Scenario *s)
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
    BindingAwareProperties &props = getBindingAwareProperties(g);
    Processor *dstProcessor = props.actorBindings[b];
    if (dstProcessor == nullptr)
        throw CException("All actors must be bound to a tile.");
    int latency = conn->getLatency();
    int rateTime = transferTime(c->getTokenSize(s), cbc->getBandwidth());
    int tdmaTime = clampTime(int64_t(dstProcessor->getWheelsize()) - props.tdmaTimeSlices[dstProcessor]);
    int delay = cbc->getDelay();

    const CString name = c->getName();
    Actor *latencyActor = createModelActor(g, name + "_latency", "latency", latency, s);
    Actor *rateActor = createModelActor(g, name + "_rate", "rate", rateTime, s);
    Actor *tdmaActor = createModelActor(g, name + "_tdma", "tdma", tdmaTime, s);
    Actor *delayActor = createModelActor(g, name + "_delay", "delay", delay, s);

    Channel *srcBuffer = createModelChannel(g, name + "-src-buffer", rateActor, a, 1, p, s);
    if (src < t)
        throw CException("Insufficient buffer space for initial tokens.");
    setNumberedTokens(srcBuffer, src - t);
    setNumberedTokens(createModelChannel(g, name + "-dst-buffer", b, rateActor, q, 1, s), dst);
    setNumberedTokens(createModelChannel(g, name + "-connection-rate", a, rateActor, p, 1, s), t);
    setSingleToken(createModelChannel(g, name + "-self-edge", rateActor, rateActor, 1, 1, s));
    createModelChannel(g, name + "-latency-1", rateActor, latencyActor, 1, 1, s);
    createModelChannel(g, name + "-tdma-1", latencyActor, tdmaActor, 1, 1, s);
    createModelChannel(g, name + "-tdma-2", tdmaActor, b, 1, q, s);
    setNumberedTokens(createModelChannel(g, name + "-latency-2", a, delayActor, p, 1, s), t);
    createModelChannel(g, name + "-latency-3", delayActor, b, 1, q, s);
}

} // namespace FSMSADF
