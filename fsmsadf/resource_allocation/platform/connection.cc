// Connection: reading, writing and copying the connection element.
//
// A connection resolves its ends by tile and interface name in its own
// platform graph, so the tiles it names must have been read before it.
#include "fsmsadf/resource_allocation/platform/connection.h"

#include "fsmsadf/base/xml_util.h"
#include "fsmsadf/resource_allocation/platform/networkinterface.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"
#include "fsmsadf/resource_allocation/platform/tile.h"

namespace FSMSADF
{

namespace
{
// The interface `niName` of the tile `tileName` in `graph`; the lookups
// throw their own messages when a name is missing.
NetworkInterface *findNetworkInterface(PlatformGraph *graph, const CString &tileName,
                                       const CString &niName)
{
    // The interface is searched for within its tile only, so two tiles may each have one called
    // "ni0" and the pair of names still picks the right one.
    return graph->getTile(tileName)->getNetworkInterface(niName);
}
} // namespace

// Both ends start null and stay so until a setter or readXML binds them; writeXML refuses a
// connection in that state.
Connection::Connection(const GraphComponent &c)
    : GraphComponent(c), latency(0), srcNetworkInterface(nullptr), dstNetworkInterface(nullptr)
{
}

Connection::~Connection() = default;

Connection *Connection::create(const GraphComponent &c) const
{
    return new Connection(c);
}

Connection *Connection::clone(const GraphComponent &c) const
{
    // create copies none of this connection's fields, so name, latency and ends follow one by one.
    // A field added to the class must be added here too, or both clone and cloneFrom lose it. The
    // ends bypass the setters, since those would list the copy at interfaces of this connection's
    // platform.
    Connection *copy = create(c);
    copy->setName(getName());
    copy->latency = latency;
    copy->srcNetworkInterface = srcNetworkInterface;
    copy->dstNetworkInterface = dstNetworkInterface;
    return copy;
}

Connection *Connection::cloneFrom(const GraphComponent &c) const
{
    // Held by a unique_ptr because the lookups below can throw; the half-made copy is then
    // deleted.
    std::unique_ptr<Connection> copy(clone(c));
    PlatformGraph *graph = copy->getPlatformGraph();
    // Both ends are resolved before either is attached, so that a failed
    // lookup leaves no interface listing the discarded copy.
    NetworkInterface *src = nullptr;
    NetworkInterface *dst = nullptr;
    if (srcNetworkInterface != nullptr)
        src = findNetworkInterface(graph, srcNetworkInterface->getTile()->getName(),
                                   srcNetworkInterface->getName());
    if (dstNetworkInterface != nullptr)
        dst = findNetworkInterface(graph, dstNetworkInterface->getTile()->getName(),
                                   dstNetworkInterface->getName());
    // After clone the ends still point at the interfaces of this connection's platform. They are
    // cleared before the setters run, so that the copy holds no pointer into the other graph. An
    // end that is null here stays null in the copy.
    copy->srcNetworkInterface = nullptr;
    copy->dstNetworkInterface = nullptr;
    if (src != nullptr)
        copy->setSrcNetworkInterface(src);
    if (dst != nullptr)
        copy->setDstNetworkInterface(dst);
    return copy.release();
}

// The interface is dereferenced, so it must not be null; cloneFrom tests for that before it calls
// either setter.
void Connection::setSrcNetworkInterface(NetworkInterface *ni)
{
    srcNetworkInterface = ni;
    ni->addOutConnection(this);
}

void Connection::setDstNetworkInterface(NetworkInterface *ni)
{
    dstNetworkInterface = ni;
    ni->addInConnection(this);
}

// readXML and cloneFrom look up tiles through this parent, so the component given at construction
// decides which platform the ends come from.
PlatformGraph *Connection::getPlatformGraph() const
{
    return static_cast<PlatformGraph *>(getParent());
}

void Connection::readXML(CXmlNode *connectionNode)
{
    setName(requireAttribute(connectionNode, "name", "Invalid graph, missing connection name."));

    CString srcTile = requireAttribute(connectionNode, "srcTile", "Invalid graph, missing connection src tile.");
    CString srcNi = requireAttribute(connectionNode, "srcNetworkInterface", "Invalid graph, missing connection src ni.");
    // Binding goes through the setter rather than the field, so that the interface also lists this
    // connection.
    setSrcNetworkInterface(findNetworkInterface(getPlatformGraph(), srcTile, srcNi));

    CString dstTile = requireAttribute(connectionNode, "dstTile", "Invalid graph, missing connection dst tile.");
    CString dstNi = requireAttribute(connectionNode, "dstNetworkInterface", "Invalid graph, missing connection dst ni.");
    setDstNetworkInterface(findNetworkInterface(getPlatformGraph(), dstTile, dstNi));

    latency = numberAttribute<int>(connectionNode, "latency", "Invalid graph, missing connection latency.");
}

void Connection::writeXML(CXmlNode *connectionNode) const
{
    // Checked before the first attribute is written, so a refused connection leaves the node
    // untouched. The attribute names below are those readXML asks for.
    if (srcNetworkInterface == nullptr || dstNetworkInterface == nullptr)
        throw CException("Connection '" + getName() + "' has no source or destination network interface.");
    CAddAttribute(connectionNode, "name", getName());
    CAddAttribute(connectionNode, "srcTile", srcNetworkInterface->getTile()->getName());
    CAddAttribute(connectionNode, "srcNetworkInterface", srcNetworkInterface->getName());
    CAddAttribute(connectionNode, "dstTile", dstNetworkInterface->getTile()->getName());
    CAddAttribute(connectionNode, "dstNetworkInterface", dstNetworkInterface->getName());
    CAddAttribute(connectionNode, "latency", CString(latency));
}

} // namespace FSMSADF
