// Connection: a one-way link of the architecture from a source network
// interface to a destination network interface, with a latency. Its parent
// component is the platform graph, which owns it.
//
// Invariant after reading: both ends are set, and the connection is listed
// among the outgoing connections of its source and the incoming
// connections of its destination. The connection owns neither interface.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_CONNECTION_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_CONNECTION_H

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"

namespace FSMSADF
{

class NetworkInterface;
class PlatformGraph;

class Connection : public GraphComponent
{
public:
    Connection(const GraphComponent &c);
    ~Connection() override;

    Connection *create(const GraphComponent &c) const;
    // Same name and latency, and the same interfaces as this connection,
    // stored without attaching the copy to their lists.
    Connection *clone(const GraphComponent &c) const;
    // As clone, then bound to the interfaces of the same tile and interface
    // names in the copy's platform graph (the parent of the component).
    Connection *cloneFrom(const GraphComponent &c) const;

    int getLatency() const { return latency; }
    void setLatency(int l) { latency = l; }

    NetworkInterface *getSrcNetworkInterface() const { return srcNetworkInterface; }
    NetworkInterface *getDstNetworkInterface() const { return dstNetworkInterface; }
    // Set an end and attach this connection to the interface's list. An
    // interface set before keeps the connection in its list.
    void setSrcNetworkInterface(NetworkInterface *ni);
    void setDstNetworkInterface(NetworkInterface *ni);

    // The parent as a platform graph, unchecked.
    PlatformGraph *getPlatformGraph() const;

    void readXML(CXmlNode *connectionNode);
    void writeXML(CXmlNode *connectionNode) const;

private:
    int latency;
    NetworkInterface *srcNetworkInterface;
    NetworkInterface *dstNetworkInterface;
};

} // namespace FSMSADF

#endif
