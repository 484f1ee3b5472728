// ConnectionBinding: channels per scenario and the connection elements of
// a mapping and of its resource usage.
#include "fsmsadf/resource_allocation/platform/connection_binding.h"

#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// The connection is kept as a plain pointer and not deleted here, so it must outlive the binding.
ConnectionBinding::ConnectionBinding(const GraphComponent &c, Connection *connection)
    : GraphComponent(c), connection(connection)
{
}

ConnectionBinding::~ConnectionBinding() = default;

ConnectionBinding *ConnectionBinding::clone(const GraphComponent &c) const
{
    ConnectionBinding *b = new ConnectionBinding(c, connection);
    // The lists are copied but their channels are shared: adding to the copy leaves this binding
    // alone, while both refer to the same Channel objects.
    b->channels = channels;
    return b;
}

// True means the channel is in the scenario's list afterwards. Membership is tested first, so
// adding a channel twice succeeds and keeps one entry.
bool ConnectionBinding::addChannel(Scenario *s, Channel *c)
{
    if (hasChannel(s, c))
        return true;
    if (!hasResourcesForChannel(s, c))
        return false;
    channels[s].push_back(c);
    return true;
}

void ConnectionBinding::readXML(Scenario *s, CXmlNode *connectionNode)
{
    forEachChild(connectionNode, "channel", [&](CXmlNode *channelNode) {
        if (!CHasAttribute(channelNode, "name"))
            throw CException("Mapped channel has no name identifier.");
        // The name is resolved in the scenario's own scenario graph, the one whose channels the
        // binding must hold.
        addChannel(s, scenarioGraphOf(s)->getChannel(CGetAttribute(channelNode, "name")));
    });
}

void ConnectionBinding::writeXML(Scenario *s, CXmlNode *connectionNode) const
{
    CAddAttribute(connectionNode, "name", getName());
    // Uses find because indexing would create a list; a scenario without one gets an element with
    // just the name.
    auto l = channels.find(s);
    if (l == channels.end())
        return;
    for (const Channel *c : l->second)
        CAddAttribute(addChild(connectionNode, "channel").get(), "name", c->getName());
}

void ConnectionBinding::writeResourceUsageXML(CXmlNode *connectionNode) const
{
    CAddAttribute(connectionNode, "name", getName());
}

} // namespace FSMSADF
