// Tile: lookups, reading, writing and copying the tile element.
#include "fsmsadf/resource_allocation/platform/tile.h"

#include "base/lookup/lookup.h"
#include "fsmsadf/base/xml_util.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

namespace FSMSADF
{

namespace
{
// Takes out the first entry whose name equals `name`.
template <class T> std::unique_ptr<T> takeOutByName(std::vector<std::unique_ptr<T>> &items,
                                                    const CString &name)
{
    // The lookup yields a plain pointer to the first match, and takeOut then moves the owning
    // entry out of the list.
    return Base::takeOut(items, Base::findByName(items, name));
}

// Appends a new component of the list's kind under the tile and returns it.
template <class T> T *createIn(Tile *tile, std::vector<std::unique_ptr<T>> &items, const CString &name)
{
    // The size is read before the entry is added, so the first component gets id 0 and one created
    // when two are present gets id 2. The tile becomes the parent here, and the returned pointer
    // stays owned by the list.
    items.push_back(std::make_unique<T>(GraphComponent(tile, unsigned(items.size()), name)));
    return items.back().get();
}
} // namespace

Tile::Tile(const GraphComponent &c) : GraphComponent(c)
{
}

// Members go in reverse order of declaration; the lists are emptied in the
// order processors, memories, network interfaces instead.
Tile::~Tile()
{
    processors.clear();
    memories.clear();
    networkInterfaces.clear();
}

Tile *Tile::create(const GraphComponent &c) const
{
    return new Tile(c);
}

Tile *Tile::copy(const GraphComponent &c, bool from) const
{
    // Held by a unique_ptr until the end, so that an exception while copying a child frees the
    // half-built tile and the children it already owns.
    std::unique_ptr<Tile> t(create(c));
    // The children are copied under the new tile, not under this one, because getTile and similar
    // calls go through the parent. They keep their ids and names and go in through the add
    // methods; the create methods would number them again from the list size. The tile's own id
    // and name come from c.
    for (const auto &p : processors)
        t->addProcessor(from ? p->cloneFrom(GraphComponent(t.get(), p->getId(), p->getName()))
                             : p->clone(GraphComponent(t.get(), p->getId(), p->getName())));
    for (const auto &m : memories)
        t->addMemory(from ? m->cloneFrom(GraphComponent(t.get(), m->getId(), m->getName()))
                          : m->clone(GraphComponent(t.get(), m->getId(), m->getName())));
    for (const auto &n : networkInterfaces)
        t->addNetworkInterface(from ? n->cloneFrom(GraphComponent(t.get(), n->getId(), n->getName()))
                                    : n->clone(GraphComponent(t.get(), n->getId(), n->getName())));
    return t.release();
}

Tile *Tile::clone(const GraphComponent &c) const
{
    return copy(c, false);
}

Tile *Tile::cloneFrom(const GraphComponent &c) const
{
    return copy(c, true);
}

Processor *Tile::getProcessor(const CString &name) const
{
    Processor *p = Base::findByName(processors, name);
    // Turns the null of a failed lookup into an exception, so callers such as
    // TileBinding::readChildren can use the result without a test.
    if (p == nullptr)
        throw CException("Tile does not contain a processor with name '" + name + "'.");
    return p;
}

Memory *Tile::getMemory(const CString &name) const
{
    Memory *m = Base::findByName(memories, name);
    if (m == nullptr)
        throw CException("Tile does not contain a memory with name '" + name + "'.");
    return m;
}

NetworkInterface *Tile::getNetworkInterface(const CString &name) const
{
    NetworkInterface *n = Base::findByName(networkInterfaces, name);
    if (n == nullptr)
        throw CException("Tile does not contain a network interface withh name '" + name + "'.");
    return n;
}

Processor *Tile::createProcessor(const CString &name)
{
    return createIn(this, processors, name);
}

Memory *Tile::createMemory(const CString &name)
{
    return createIn(this, memories, name);
}

NetworkInterface *Tile::createNetworkInterface(const CString &name)
{
    return createIn(this, networkInterfaces, name);
}

void Tile::addProcessor(Processor *p)
{
    // Takes ownership of the pointer as it is: id and parent are not set here, and a name already
    // in use is not refused. The caller must have built the processor with this tile as parent, as
    // copy does, and must not delete it.
    processors.emplace_back(p);
}

void Tile::addMemory(Memory *m)
{
    memories.emplace_back(m);
}

void Tile::addNetworkInterface(NetworkInterface *ni)
{
    networkInterfaces.emplace_back(ni);
}

std::unique_ptr<Processor> Tile::removeProcessor(const Processor *p)
{
    // The argument serves for its name alone, so with two processors of the same name the first
    // leaves the list, even if the second was passed. The removed component keeps its parent
    // pointer.
    return takeOutByName(processors, p->getName());
}

std::unique_ptr<Memory> Tile::removeMemory(const Memory *m)
{
    return takeOutByName(memories, m->getName());
}

std::unique_ptr<NetworkInterface> Tile::removeNetworkInterface(const NetworkInterface *ni)
{
    return takeOutByName(networkInterfaces, ni->getName());
}

PlatformGraph *Tile::getPlatformGraph() const
{
    // Unchecked cast: the tile must have been built with a platform graph as its parent.
    return static_cast<PlatformGraph *>(getParent());
}

void Tile::readXML(CXmlNode *tileNode)
{
    setName(CGetAttribute(tileNode, "name"));
    // The next node is fetched from the current one before reset lets go of it, so the two steps
    // must stay in one expression or in this order. Elements of other kinds are passed over, and
    // what is read is added to the components the tile already has.
    for (CXmlNodePtr child(CGetChildNode(tileNode, "")); child; child.reset(CNextNode(child.get(), "")))
    {
        // The placeholder name stands until the component's own readXML has run. The component
        // joins the list first, so it already has its tile as parent and its id while it reads.
        if (CIsNode(child.get(), "processor"))
            createProcessor("(no name)")->readXML(child.get());
        else if (CIsNode(child.get(), "memory"))
            createMemory("(no name)")->readXML(child.get());
        else if (CIsNode(child.get(), "networkInterface"))
            createNetworkInterface("(no name)")->readXML(child.get());
    }
}

void Tile::writeXML(CXmlNode *tileNode) const
{
    CAddAttribute(tileNode, "name", getName());
    // Grouped by kind, whatever order a document read earlier had. Within a kind the list order is
    // kept, so reading the result into an empty tile numbers the components by their place in
    // these lists.
    for (const auto &p : processors)
        p->writeXML(addChild(tileNode, "processor").get());
    for (const auto &m : memories)
        m->writeXML(addChild(tileNode, "memory").get());
    for (const auto &n : networkInterfaces)
        n->writeXML(addChild(tileNode, "networkInterface").get());
}

} // namespace FSMSADF
