// fsmsadf/resource_allocation/platform: the platform graph and bindings, with TDMA time slices and constraints.
//
// PlatformGraph: the architecture onto which an application is mapped. It
// owns its tiles and the connections between their network interfaces.
//
// Tiles and connections created by the graph get as id the number of their
// kind held before, so a graph read from a document numbers each kind 0,
// 1, 2, ... in document order. Names need not be unique: lookups by name
// take the first match in list order, through the lists' name index.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_PLATFORM_GRAPH_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_PLATFORM_GRAPH_H

#include <memory>
#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/resource_allocation/platform/connection.h"
#include "fsmsadf/resource_allocation/platform/tile.h"

namespace FSMSADF
{

class PlatformGraph : public GraphComponent
{
public:
    typedef std::vector<std::unique_ptr<Tile>> Tiles;
    typedef std::vector<std::unique_ptr<Connection>> Connections;

    PlatformGraph();
    PlatformGraph(const GraphComponent &c);
    ~PlatformGraph() override;

    PlatformGraph *create(const GraphComponent &c) const;
    // Deep copy whose connections refer to the interfaces of this graph.
    PlatformGraph *clone(const GraphComponent &c) const;
    // Deep copy whose connections are bound to the copied interfaces.
    PlatformGraph *cloneFrom(const GraphComponent &c) const;

    const Tiles &getTiles() const { return tiles.items(); }
    const Connections &getConnections() const { return connections.items(); }

    Tile *getTile(unsigned int id) const;
    Tile *getTile(const CString &name) const;
    Connection *getConnection(unsigned int id) const;
    Connection *getConnection(const CString &name) const;

    Tile *createTile(const CString &name);
    // The graph owns what is added.
    void addTile(Tile *t);
    // Takes out the first tile whose name equals the given one's; the
    // caller owns it. Null when no name matches.
    std::unique_ptr<Tile> removeTile(const Tile *t);

    Connection *createConnection(const CString &name);
    void addConnection(Connection *c);
    std::unique_ptr<Connection> removeConnection(const Connection *c);

    void readXML(CXmlNode *archNode);
    void writeXML(CXmlNode *archNode) const;

private:
    PlatformGraph *copy(const GraphComponent &c, bool from) const;

    CNamedList<Tile> tiles;
    CNamedList<Connection> connections;
};

} // namespace FSMSADF

#endif
