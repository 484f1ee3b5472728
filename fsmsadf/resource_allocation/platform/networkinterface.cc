// NetworkInterface: reading and writing the networkInterface element.
#include "fsmsadf/resource_allocation/platform/networkinterface.h"

#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// With zero connections and bandwidths the interface has no capacity until readXML or the setters
// fill it in.
NetworkInterface::NetworkInterface(const GraphComponent &c)
    : GraphComponent(c), nrInConnections(0), nrOutConnections(0), inBandwidth(0.0), outBandwidth(0.0)
{
}

NetworkInterface::NetworkInterface(const NetworkInterface &other)
    : GraphComponent(nullptr, 0, other.getName()), nrInConnections(other.nrInConnections),
      nrOutConnections(other.nrOutConnections), inBandwidth(other.inBandwidth), outBandwidth(other.outBandwidth)
{
}

NetworkInterface::~NetworkInterface() = default;

// Gives an empty interface under c: the counts and bandwidths of this one are not carried over,
// unlike in clone.
NetworkInterface *NetworkInterface::create(const GraphComponent &c) const
{
    return new NetworkInterface(c);
}

NetworkInterface *NetworkInterface::clone(const GraphComponent &c) const
{
    // The copy constructor leaves the copy without a parent, so it has to be put under c before
    // getTile can be used on it.
    NetworkInterface *n = new NetworkInterface(*this);
    n->reparent(c);
    return n;
}

// Does the same as clone.
NetworkInterface *NetworkInterface::cloneFrom(const GraphComponent &c) const
{
    return clone(c);
}

// All five attributes are required. The fields are set one by one, so values read before a failing
// attribute have already replaced the old ones.
void NetworkInterface::readXML(CXmlNode *niNode)
{
    setName(requireAttribute(niNode, "name", "Invalid graph, missing network interface name."));
    nrInConnections = numberAttribute<unsigned int>(niNode, "nrInConnections", "Invalid graph, missing nrInConnections.");
    nrOutConnections = numberAttribute<unsigned int>(niNode, "nrOutConnections", "Invalid graph, missing nrOutConnections.");
    inBandwidth = requireAttribute(niNode, "inBandwidth", "Invalid graph, missing inBandwidth.");
    outBandwidth = requireAttribute(niNode, "outBandwidth", "Invalid graph, missing outBandwidth.");
}

// Writes the five attributes under the names readXML requires, so the element can be read back.
void NetworkInterface::writeXML(CXmlNode *niNode) const
{
    CAddAttribute(niNode, "name", getName());
    CAddAttribute(niNode, "nrInConnections", CString(nrInConnections));
    CAddAttribute(niNode, "nrOutConnections", CString(nrOutConnections));
    CAddAttribute(niNode, "inBandwidth", CString(inBandwidth));
    CAddAttribute(niNode, "outBandwidth", CString(outBandwidth));
}

} // namespace FSMSADF
