// ConnectionBinding: per scenario, the channels mapped onto one connection
// of the platform. A connection has no capacity of its own (bandwidth and
// connection counts are booked on the network interfaces at its ends), so
// the binding accepts every channel. Its parent component is the platform
// binding; it takes the id and name of its connection.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_CONNECTION_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_CONNECTION_BINDING_H

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/resource_allocation/platform/binding_lists.h"
#include "fsmsadf/resource_allocation/platform/connection.h"

namespace FSMSADF
{

class ConnectionBinding : public GraphComponent
{
public:
    typedef ScenarioList<Channel> ChannelBindings;

    ConnectionBinding(const GraphComponent &c, Connection *connection);
    ~ConnectionBinding() override;

    // Same connection and a copy of the channel map (same scenarios and
    // channels).
    ConnectionBinding *clone(const GraphComponent &c) const;

    Connection *getConnection() const { return connection; }
    ChannelBindings &getChannelBindings() { return channels; }
    void setChannelBindings(const ChannelBindings &b) { channels = b; }

    bool addChannel(Scenario *s, Channel *c);
    void removeChannel(Scenario *s, Channel *c) { listRemove(channels, s, c); }
    bool hasChannel(Scenario *s, const Channel *c) const { return listHas(channels, s, c); }
    bool hasResourcesForChannel(Scenario *, Channel *) const { return true; }

    // Re-points the channels to the namesakes in the scenario graph each
    // scenario now runs (after isolation).
    void rebindToScenarioGraphs() { rebindLists(channels); }

    void readXML(Scenario *s, CXmlNode *connectionNode);
    void writeXML(Scenario *s, CXmlNode *connectionNode) const;
    // A connection records no use by other applications.
    void readResourceUsageXML(CXmlNode *) {}
    void writeResourceUsageXML(CXmlNode *connectionNode) const;

private:
    Connection *connection;
    ChannelBindings channels;
};

} // namespace FSMSADF

#endif
