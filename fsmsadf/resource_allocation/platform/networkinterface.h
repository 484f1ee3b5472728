// NetworkInterface: a network interface of a tile, with its maximal
// numbers of incoming and outgoing connections and its bandwidths. Its
// parent component is its tile. The connection lists are filled by the
// connections themselves when their ends are set; the platform graph owns
// the connections, so these lists own nothing.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_NETWORKINTERFACE_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_NETWORKINTERFACE_H

#include <list>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"

namespace FSMSADF
{

class Tile;
class Connection;

class NetworkInterface : public GraphComponent
{
public:
    typedef std::list<Connection *> Connections;

    NetworkInterface(const GraphComponent &c);
    // The name, counts and bandwidths of other under no parent (parent
    // null, id 0); clone places the copy. The connection lists start empty:
    // connections attach themselves to the interfaces of their own graph.
    NetworkInterface(const NetworkInterface &other);
    ~NetworkInterface() override;

    NetworkInterface *create(const GraphComponent &c) const;
    NetworkInterface *clone(const GraphComponent &c) const;
    NetworkInterface *cloneFrom(const GraphComponent &c) const;

    unsigned int getNrInConnections() const { return nrInConnections; }
    void setNrInConnections(unsigned int n) { nrInConnections = n; }
    unsigned int getNrOutConnections() const { return nrOutConnections; }
    void setNrOutConnections(unsigned int n) { nrOutConnections = n; }
    double getInBandwidth() const { return inBandwidth; }
    void setInBandwidth(double b) { inBandwidth = b; }
    double getOutBandwidth() const { return outBandwidth; }
    void setOutBandwidth(double b) { outBandwidth = b; }

    Connections &getOutConnections() { return outConnections; }
    void addInConnection(Connection *c) { inConnections.push_back(c); }
    void addOutConnection(Connection *c) { outConnections.push_back(c); }

    // The parent as a tile, unchecked (see Processor::getTile).
    template <class T = Tile> T *getTile() const { return static_cast<T *>(getParent()); }

    void readXML(CXmlNode *niNode);
    void writeXML(CXmlNode *niNode) const;

private:
    Connections inConnections;
    Connections outConnections;
    unsigned int nrInConnections;
    unsigned int nrOutConnections;
    double inBandwidth;
    double outBandwidth;
};

} // namespace FSMSADF

#endif
