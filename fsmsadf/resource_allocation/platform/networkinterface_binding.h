// NetworkInterfaceBinding: per scenario, the channels that enter and leave
// a tile through one network interface, plus the connections and
// bandwidth of the interface that other applications use. Its parent
// component is the tile binding; it takes the id and name of its
// interface.
//
// The incoming and outgoing sides are exact twins: each public operation
// exists once per side and works on that side's record (Side) with that
// side's capacities. Each bound channel takes one connection and the
// bandwidth fixed for it in the binding constraints. When this application
// and the others together take more connections than the interface has,
// none is available.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_NETWORKINTERFACE_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_NETWORKINTERFACE_BINDING_H

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/resource_allocation/platform/binding_constraints.h"
#include "fsmsadf/resource_allocation/platform/binding_lists.h"
#include "fsmsadf/resource_allocation/platform/networkinterface.h"

namespace FSMSADF
{

class TileBinding;

class NetworkInterfaceBinding : public GraphComponent
{
public:
    typedef ScenarioList<Channel> ChannelBindings;

    NetworkInterfaceBinding(const GraphComponent &c, NetworkInterface *networkInterface);
    ~NetworkInterfaceBinding() override;

    NetworkInterfaceBinding *clone(const GraphComponent &c) const;

    NetworkInterface *getNetworkInterface() const { return networkInterface; }
    TileBinding *getTileBinding() const;
    GraphBindingConstraints *getConstraints() const;

    ChannelBindings &getInChannels() { return in.channels; }
    void setInChannels(const ChannelBindings &b) { in.channels = b; }
    ChannelBindings &getOutChannels() { return out.channels; }
    void setOutChannels(const ChannelBindings &b) { out.channels = b; }

    int getNrInConnectionsUsedForOtherGraphs() const { return in.nrConnectionsUsedForOtherGraphs; }
    void setNrInConnectionsUsedForOtherGraphs(int n) { in.nrConnectionsUsedForOtherGraphs = n; }
    int getNrOutConnectionsUsedForOtherGraphs() const { return out.nrConnectionsUsedForOtherGraphs; }
    void setNrOutConnectionsUsedForOtherGraphs(int n) { out.nrConnectionsUsedForOtherGraphs = n; }
    double getInBandwidthUsedForOtherGraphs() const { return in.bandwidthUsedForOtherGraphs; }
    void setInBandwidthUsedForOtherGraphs(double b) { in.bandwidthUsedForOtherGraphs = b; }
    double getOutBandwidthUsedForOtherGraphs() const { return out.bandwidthUsedForOtherGraphs; }
    void setOutBandwidthUsedForOtherGraphs(double b) { out.bandwidthUsedForOtherGraphs = b; }

    bool addInChannel(Scenario *s, Channel *c) { return addChannel(in, s, c); }
    bool addOutChannel(Scenario *s, Channel *c) { return addChannel(out, s, c); }
    void removeInChannel(Scenario *s, Channel *c) { listRemove(in.channels, s, c); }
    void removeOutChannel(Scenario *s, Channel *c) { listRemove(out.channels, s, c); }
    bool hasInChannel(Scenario *s, const Channel *c) const { return listHas(in.channels, s, c); }
    bool hasOutChannel(Scenario *s, const Channel *c) const { return listHas(out.channels, s, c); }

    unsigned int getAllocatedNrInConnections(Scenario *s) const { return listSize(in.channels, s); }
    unsigned int getAllocatedNrOutConnections(Scenario *s) const { return listSize(out.channels, s); }
    unsigned int getAvailableNrInConnections(Scenario *s) const { return availableConnections(in, s); }
    unsigned int getAvailableNrOutConnections(Scenario *s) const { return availableConnections(out, s); }
    double getAllocatedInBandwidth(Scenario *s) const { return allocatedBandwidth(in, s); }
    double getAllocatedOutBandwidth(Scenario *s) const { return allocatedBandwidth(out, s); }
    double getAvailableInBandwidth(Scenario *s) const { return availableBandwidth(in, s); }
    double getAvailableOutBandwidth(Scenario *s) const { return availableBandwidth(out, s); }
    bool hasResourcesForInChannel(Scenario *s, Channel *c) const { return hasResources(in, s, c); }
    bool hasResourcesForOutChannel(Scenario *s, Channel *c) const { return hasResources(out, s, c); }

    // The resource test of a channel as if it were added anew: when it is
    // listed on the side already, its own connection and bandwidth are
    // left out of what is used. Gives the bandwidth it needs and the
    // bandwidth and connections that would be free for it.
    struct Fit
    {
        bool fits;
        double need;
        double freeBandwidth;
        unsigned int freeConnections;
    };
    Fit placedInChannelFit(Scenario *s, Channel *c) const { return placedChannelFit(in, s, c); }
    Fit placedOutChannelFit(Scenario *s, Channel *c) const { return placedChannelFit(out, s, c); }

    unsigned int getMaxAllocatedNrInConnections() const { return maxAllocatedConnections(in); }
    unsigned int getMaxAllocatedNrOutConnections() const { return maxAllocatedConnections(out); }
    double getMaxAllocatedInBandwidth() const { return maxAllocatedBandwidth(in); }
    double getMaxAllocatedOutBandwidth() const { return maxAllocatedBandwidth(out); }

    // Re-points the channels to the namesakes in the scenario graph each
    // scenario now runs (after isolation).
    void rebindToScenarioGraphs();

    void readXML(Scenario *s, CXmlNode *niNode);
    void writeXML(Scenario *s, CXmlNode *niNode) const;
    void readResourceUsageXML(CXmlNode *niNode);
    void writeResourceUsageXML(CXmlNode *niNode) const;

private:
    // One side of the interface: its channels and the use by others. The
    // capacities come from the interface.
    struct Side
    {
        bool incoming;
        ChannelBindings channels;
        int nrConnectionsUsedForOtherGraphs = 0;
        double bandwidthUsedForOtherGraphs = 0.0;
    };

    unsigned int connectionCapacity(const Side &side) const;
    double bandwidthCapacity(const Side &side) const;

    bool addChannel(Side &side, Scenario *s, Channel *c);
    unsigned int availableConnections(const Side &side, Scenario *s) const;
    // What is left of the side's connections when `allocated` are taken.
    unsigned int freeConnections(const Side &side, unsigned int allocated) const;
    double allocatedBandwidth(const Side &side, Scenario *s) const;
    double availableBandwidth(const Side &side, Scenario *s) const;
    bool hasResources(const Side &side, Scenario *s, Channel *c) const;
    Fit placedChannelFit(const Side &side, Scenario *s, Channel *c) const;
    unsigned int maxAllocatedConnections(const Side &side) const;
    double maxAllocatedBandwidth(const Side &side) const;

    NetworkInterface *networkInterface;
    Side in;
    Side out;
};

} // namespace FSMSADF

#endif
