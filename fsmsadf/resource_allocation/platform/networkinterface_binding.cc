// NetworkInterfaceBinding: the capacity tests of both sides and the
// networkInterface elements of a mapping and of its resource usage.
#include "fsmsadf/resource_allocation/platform/networkinterface_binding.h"

#include <algorithm>
#include <limits>

#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/xml_util.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"
#include "fsmsadf/resource_allocation/platform/tile_binding.h"

namespace FSMSADF
{

NetworkInterfaceBinding::NetworkInterfaceBinding(const GraphComponent &c, NetworkInterface *networkInterface)
    : GraphComponent(c), networkInterface(networkInterface)
{
    // The flag is what tells the two sides apart: the shared code picks the capacities and the
    // attribute name by it, so it has to be set before a side is used.
    in.incoming = true;
    out.incoming = false;
}

NetworkInterfaceBinding::~NetworkInterfaceBinding() = default;

// Copying a side takes its flag, channel lists and use by others together. The interface itself is
// shared, and the channels are still those of the original until rebindToScenarioGraphs moves
// them.
NetworkInterfaceBinding *NetworkInterfaceBinding::clone(const GraphComponent &c) const
{
    NetworkInterfaceBinding *b = new NetworkInterfaceBinding(c, networkInterface);
    b->in = in;
    b->out = out;
    return b;
}

TileBinding *NetworkInterfaceBinding::getTileBinding() const
{
    return static_cast<TileBinding *>(getParent());
}

// Goes through the parents, so bandwidths can be read only when the binding sits in a tile binding
// of a platform binding.
GraphBindingConstraints *NetworkInterfaceBinding::getConstraints() const
{
    return getTileBinding()->getPlatformBinding()->getConstraints();
}

unsigned int NetworkInterfaceBinding::connectionCapacity(const Side &side) const
{
    return side.incoming ? networkInterface->getNrInConnections() : networkInterface->getNrOutConnections();
}

double NetworkInterfaceBinding::bandwidthCapacity(const Side &side) const
{
    return side.incoming ? networkInterface->getInBandwidth() : networkInterface->getOutBandwidth();
}

// A channel already on this side counts once: a second call returns true without testing capacity
// again. The other side is not looked at.
bool NetworkInterfaceBinding::addChannel(Side &side, Scenario *s, Channel *c)
{
    if (listHas(side.channels, s, c))
        return true;
    // Tested before the channel enters the list, because the free figures are worked out from the
    // list and would otherwise include the channel itself.
    if (!hasResources(side, s, c))
        return false;
    side.channels[s].push_back(c);
    return true;
}

// Computed without wrap-around: when this application and the others
// together hold more connections than the interface has, none is left.
// The use by others counts as the unsigned number that the resource usage
// holds.
unsigned int NetworkInterfaceBinding::availableConnections(const Side &side, Scenario *s) const
{
    return freeConnections(side, listSize(side.channels, s));
}

unsigned int NetworkInterfaceBinding::freeConnections(const Side &side, unsigned int allocated) const
{
    // Signed 64-bit arithmetic lets the result go below zero. With 8 connections, 5 used by others
    // and 4 allocated, it is -1 and the function returns 0.
    int64_t free = int64_t(connectionCapacity(side)) - int64_t(unsigned(side.nrConnectionsUsedForOtherGraphs)) -
                   int64_t(allocated);
    return free < 0 ? 0 : unsigned(free);
}

// Summed anew at each call from the present constraints, so a changed bandwidth counts at once. A
// scenario without a list gives 0 before the constraints are asked for.
double NetworkInterfaceBinding::allocatedBandwidth(const Side &side, Scenario *s) const
{
    double total = 0.0;
    auto channels = side.channels.find(s);
    if (channels == side.channels.end())
        return total;
    ScenarioBindingConstraints *constraints = getConstraints()->getConstraints(s);
    for (const Channel *c : channels->second)
        total += constraints->getConstraints(c)->getBandwidth();
    return total;
}

// Not cut off at zero: a capacity of 10 with 6 used by others and 5 allocated gives -1. The strict
// test in channelFits then refuses even a channel that needs 0.
double NetworkInterfaceBinding::availableBandwidth(const Side &side, Scenario *s) const
{
    return bandwidthCapacity(side) - side.bandwidthUsedForOtherGraphs - allocatedBandwidth(side, s);
}

namespace
{
// Both tests are strict: a channel needs less bandwidth than is free, and
// at least two connections must be free for one more channel.
bool channelFits(double need, double freeBandwidth, unsigned int freeConnections)
{
    // With 4 connections and none used by others, three channels can be placed: the third still
    // finds 2 free, while a fourth finds 1 and is refused. A need of 5 with exactly 5 free is
    // refused too.
    return need < freeBandwidth && freeConnections > 1;
}
} // namespace

bool NetworkInterfaceBinding::hasResources(const Side &side, Scenario *s, Channel *c) const
{
    ChannelBindingConstraints *constraints = getConstraints()->getConstraints(s)->getConstraints(c);
    double free = availableBandwidth(side, s);
    return channelFits(constraints->getBandwidth(), free, availableConnections(side, s));
}

NetworkInterfaceBinding::Fit NetworkInterfaceBinding::placedChannelFit(const Side &side, Scenario *s,
                                                                       Channel *c) const
{
    double need = getConstraints()->getConstraints(s)->getConstraints(c)->getBandwidth();
    // A channel that is not on this side gives nothing back, and the result then equals that of
    // the test for a new channel.
    bool listed = listHas(side.channels, s, c);
    // With a capacity of 10, 2 used by others and 5 allocated, 3 is free. If the channel itself
    // takes 3 of the 5, 6 is free for it.
    double freeBandwidth = availableBandwidth(side, s) + (listed ? need : 0.0);
    // Taking off one is sound because a listed channel makes the list at least one long.
    unsigned int free = freeConnections(side, listSize(side.channels, s) - (listed ? 1 : 0));
    return {channelFits(need, freeBandwidth, free), need, freeBandwidth, free};
}

// Scenarios are alternatives, so the largest list counts and not the sum.
unsigned int NetworkInterfaceBinding::maxAllocatedConnections(const Side &side) const
{
    unsigned int largest = 0;
    for (Scenario *s : getTileBinding()->getPlatformBinding()->getApplicationGraph()->getScenarios())
        largest = std::max(largest, listSize(side.channels, s));
    return largest;
}

// Taken apart from the largest number of connections: the two figures may come from different
// scenarios.
double NetworkInterfaceBinding::maxAllocatedBandwidth(const Side &side) const
{
    double largest = 0.0;
    for (Scenario *s : getTileBinding()->getPlatformBinding()->getApplicationGraph()->getScenarios())
        largest = std::max(largest, allocatedBandwidth(side, s));
    return largest;
}

// Each side keeps its own lists, so both have to be moved to the new graphs.
void NetworkInterfaceBinding::rebindToScenarioGraphs()
{
    rebindLists(in.channels);
    rebindLists(out.channels);
}

void NetworkInterfaceBinding::readXML(Scenario *s, CXmlNode *niNode)
{
    forEachChild(niNode, "channel", [&](CXmlNode *channelNode) {
        if (!CHasAttribute(channelNode, "name"))
            throw CException("Mapped channel has no name identifier.");
        Channel *c = scenarioGraphOf(s)->getChannel(CGetAttribute(channelNode, "name"));
        // A channel that does not fit is left out, as the allocation would.
        const CString where = "' on network interface '" + getName() + "' of tile '" + getTileBinding()->getName() + "'";
        // The add is tried only when the attribute reads exactly "true"; other values are passed
        // over without a warning. One element may carry both in and out, and each side is then
        // tried on its own.
        if (CHasAttribute(channelNode, "in") && CGetAttribute(channelNode, "in") == "true" && !addInChannel(s, c))
            warnLeftOut("Incoming channel '" + c->getName() + where, s);
        if (CHasAttribute(channelNode, "out") && CGetAttribute(channelNode, "out") == "true" && !addOutChannel(s, c))
            warnLeftOut("Outgoing channel '" + c->getName() + where, s);
    });
}

void NetworkInterfaceBinding::writeXML(Scenario *s, CXmlNode *niNode) const
{
    CAddAttribute(niNode, "name", getName());
    // Incoming channels are written before outgoing ones. A channel on both sides gets two
    // elements, which readXML accepts as well as one with both attributes.
    for (const Side *side : {&in, &out})
    {
        auto channels = side->channels.find(s);
        if (channels == side->channels.end())
            continue;
        for (const Channel *c : channels->second)
        {
            CXmlNodePtr channelNode = addChild(niNode, "channel");
            CAddAttribute(channelNode.get(), "name", c->getName());
            CAddAttribute(channelNode.get(), side->incoming ? "in" : "out", "true");
        }
    }
}

void NetworkInterfaceBinding::readResourceUsageXML(CXmlNode *niNode)
{
    // What other applications use is never negative. A count is kept as
    // the unsigned number the usage holds (see availableConnections).
    auto connections = [niNode](const CString &name) {
        // The field is a signed int, so a count above its range is stored as a negative number.
        // The code that uses it casts back to unsigned to get the count again.
        return int(numberAttribute<unsigned int>(niNode, name, "Network interface usage has no " + name + "."));
    };
    auto bandwidth = [niNode](const CString &name) {
        const CString text = requireAttribute(niNode, name, "Network interface usage has no " + name + ".");
        // The upper bound is the largest finite double, so an infinite bandwidth is outside the
        // accepted range.
        return Base::checkedDoubleInRange(text, attributeWhere(niNode, name), 0, std::numeric_limits<double>::max());
    };
    in.nrConnectionsUsedForOtherGraphs = connections("nrInConnections");
    in.bandwidthUsedForOtherGraphs = bandwidth("inBandwidth");
    out.nrConnectionsUsedForOtherGraphs = connections("nrOutConnections");
    out.bandwidthUsedForOtherGraphs = bandwidth("outBandwidth");
}

// Each figure is this application's largest use over the scenarios plus the use by others: at most
// 3 channels here and 2 connections of others give 5.
void NetworkInterfaceBinding::writeResourceUsageXML(CXmlNode *niNode) const
{
    CAddAttribute(niNode, "name", getName());
    CAddAttribute(niNode, "nrInConnections",
                  CString(getMaxAllocatedNrInConnections() + unsigned(in.nrConnectionsUsedForOtherGraphs)));
    CAddAttribute(niNode, "inBandwidth", CString(getMaxAllocatedInBandwidth() + in.bandwidthUsedForOtherGraphs));
    CAddAttribute(niNode, "nrOutConnections",
                  CString(getMaxAllocatedNrOutConnections() + unsigned(out.nrConnectionsUsedForOtherGraphs)));
    CAddAttribute(niNode, "outBandwidth", CString(getMaxAllocatedOutBandwidth() + out.bandwidthUsedForOtherGraphs));
}

} // namespace FSMSADF
