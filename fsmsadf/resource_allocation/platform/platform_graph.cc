// PlatformGraph: lookups, reading, writing and copying the
// architectureGraph element.
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// Owns the tiles and connections of an architecture and builds them from a document, copies them
// or hands them out by id or name. Reading creates each child in the list first and then lets it
// read its own element. Both public copy operations run through one private routine that differs
// only in which copy method it calls on the children. Lookups throw on a miss, whereas removal
// hands ownership back to the caller.
PlatformGraph::PlatformGraph() : GraphComponent(nullptr, 0)
{
}

PlatformGraph::PlatformGraph(const GraphComponent &c) : GraphComponent(c)
{
}

// Tiles go first, then connections, each in list order.
PlatformGraph::~PlatformGraph()
{
    tiles.clear();
    connections.clear();
}

PlatformGraph *PlatformGraph::create(const GraphComponent &c) const
{
    return new PlatformGraph(c);
}

PlatformGraph *PlatformGraph::copy(const GraphComponent &c, bool from) const
{
    // Held by a unique_ptr so that an exception while copying a child frees the partial graph.
    // Children keep their own ids instead of being numbered again: a graph left with ids 0 and 2
    // after a removal gives a copy with 0 and 2.
    std::unique_ptr<PlatformGraph> g(create(c));
    g->setName(getName());
    // All tiles are copied before the first connection, so that cloneFrom
    // finds every interface it binds to.
    for (const auto &t : tiles)
    {
        GraphComponent tc(g.get(), t->getId(), t->getName());
        g->addTile(from ? t->cloneFrom(tc) : t->clone(tc));
    }
    for (const auto &k : connections)
    {
        GraphComponent kc(g.get(), k->getId(), k->getName());
        g->addConnection(from ? k->cloneFrom(kc) : k->clone(kc));
    }
    return g.release();
}

PlatformGraph *PlatformGraph::clone(const GraphComponent &c) const
{
    return copy(c, false);
}

PlatformGraph *PlatformGraph::cloneFrom(const GraphComponent &c) const
{
    return copy(c, true);
}

Tile *PlatformGraph::getTile(unsigned int id) const
{
    Tile *t = tiles.findById(id);
    if (t == nullptr)
        throw CException("Platfrom graph does not contain a connection with name '" + CString(id) + "'.");
    return t;
}

// Never returns null, so callers can chain a call on the result, as the reading of a mapping does.
Tile *PlatformGraph::getTile(const CString &name) const
{
    Tile *t = tiles.find(name);
    if (t == nullptr)
        throw CException("Platfrom graph does not contain a connection with name '" + name + "'.");
    return t;
}

Connection *PlatformGraph::getConnection(unsigned int id) const
{
    Connection *k = connections.findById(id);
    if (k == nullptr)
        throw CException("Platfrom graph does not contain a connection with id '" + CString(id) + "'.");
    return k;
}

Connection *PlatformGraph::getConnection(const CString &name) const
{
    Connection *k = connections.find(name);
    if (k == nullptr)
        throw CException("Platfrom graph does not contain a connection with name '" + name + "'.");
    return k;
}

Tile *PlatformGraph::createTile(const CString &name)
{
    // The size is taken before the append, so the new id equals the tile's index: with three tiles
    // held, the next gets id 3 at index 3.
    Tile *t = new Tile(GraphComponent(this, unsigned(tiles.size()), name));
    tiles.push_back(t);
    return t;
}

void PlatformGraph::addTile(Tile *t)
{
    // Neither id nor parent is set here; the tile must arrive with both, as copy arranges through
    // the component it passes.
    tiles.push_back(t);
}

std::unique_ptr<Tile> PlatformGraph::removeTile(const Tile *t)
{
    return tiles.takeOut(tiles.find(t->getName()));
}

Connection *PlatformGraph::createConnection(const CString &name)
{
    Connection *c = new Connection(GraphComponent(this, unsigned(connections.size()), name));
    connections.push_back(c);
    return c;
}

void PlatformGraph::addConnection(Connection *c)
{
    connections.push_back(c);
}

// Matches by name, not by address: among connections with equal names, the first in the list is
// the one taken out.
std::unique_ptr<Connection> PlatformGraph::removeConnection(const Connection *c)
{
    return connections.takeOut(connections.find(c->getName()));
}

void PlatformGraph::readXML(CXmlNode *archNode)
{
    if (!CHasAttribute(archNode, "name"))
        throw CException("Invalid graph, missing platform graph name.");
    setName(CGetAttribute(archNode, "name"));

    // One pass in document order, so when a connection reads itself, the graph holds only the
    // tiles that stand above it in the document. Elements with other names are ignored.
    for (CXmlNodePtr child(CGetChildNode(archNode, "")); child; child.reset(CNextNode(child.get(), "")))
    {
        if (CIsNode(child.get(), "tile"))
            createTile("(no name)")->readXML(child.get());
        else if (CIsNode(child.get(), "connection"))
            createConnection("(no name)")->readXML(child.get());
    }
}

void PlatformGraph::writeXML(CXmlNode *archNode) const
{
    CAddAttribute(archNode, "name", getName());
    // Writing all tiles ahead of the connections means that, on reading back, every tile is
    // present before the first connection is read.
    for (const auto &t : tiles)
        t->writeXML(addChild(archNode, "tile").get());
    for (const auto &k : connections)
        k->writeXML(addChild(archNode, "connection").get());
}

} // namespace FSMSADF
