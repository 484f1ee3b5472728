// PlatformBinding: building, cloning and searching a platform binding, and
// the mapping element with its scenarios and resource usage.
//
// Reading replays the bindings a mapping lists through the same add and
// allocate operations the allocation uses; what does not fit is left out.
// Within a scenario the constraints are read before the tiles and
// connections, whatever their document order: placing a buffer or binding
// a channel to an interface needs the channel's buffer sizes and
// bandwidth, and a written mapping puts its constraints last.
#include "fsmsadf/resource_allocation/platform/platform_binding.h"

#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// Holds one binding for each tile and connection of a platform graph and passes reading, writing,
// cloning and re-pointing on to them. The public constructor call with createBindings fills both
// lists in platform order, while clone starts from an empty object and adds copies of the children
// itself. Lookups compare tile and connection pointers, so names from a document are first
// resolved through the platform graph and the result is then matched here. Constraints may be null
// after construction without bindings: cloning, re-pointing and writing allow for that, and
// reading refuses it.
PlatformBinding::PlatformBinding(const GraphComponent &c, PlatformGraph *platformGraph,
                                 Graph *applicationGraph, bool createBindings)
    : GraphComponent(c), platformGraph(platformGraph), applicationGraph(applicationGraph)
{
    if (!createBindings)
        return;
    constraints = std::make_unique<GraphBindingConstraints>();
    for (const auto &t : platformGraph->getTiles())
        createTileBinding(t.get());
    for (const auto &k : platformGraph->getConnections())
        createConnectionBinding(k.get());
}

// Tile bindings, connection bindings, then the constraints.
PlatformBinding::~PlatformBinding()
{
    // Spelled out because implicit destruction runs against the order of declaration, which would
    // drop the constraints first and the tile bindings last.
    tileBindings.clear();
    connectionBindings.clear();
    constraints.reset();
}

// Makes this object the parent of the new binding and gives it the tile's id and name. Nothing
// checks for an earlier binding of the same tile; the new one is appended, and getTileBinding
// keeps returning the first.
TileBinding *PlatformBinding::createTileBinding(Tile *t)
{
    tileBindings.push_back(std::make_unique<TileBinding>(GraphComponent(this, t->getId(), t->getName()), t, true));
    return tileBindings.back().get();
}

ConnectionBinding *PlatformBinding::createConnectionBinding(Connection *c)
{
    connectionBindings.push_back(
        std::make_unique<ConnectionBinding>(GraphComponent(this, c->getId(), c->getName()), c));
    return connectionBindings.back().get();
}

// Compares addresses, not names or ids, so a tile from a copy of the platform graph is not found
// here even when its name matches. A miss throws, so callers may use the result without a null
// check.
TileBinding *PlatformBinding::getTileBinding(const Tile *t) const
{
    for (const auto &b : tileBindings)
        if (b->getTile() == t)
            return b.get();
    throw CException("Tile '" + t->getName() + "' has no binding.");
}

ConnectionBinding *PlatformBinding::getConnectionBinding(const Connection *c) const
{
    for (const auto &b : connectionBindings)
        if (b->getConnection() == c)
            return b.get();
    throw CException("Connection '" + c->getName() + "' has no binding.");
}

// Searches tiles in list order and the processors within each, so the first holder wins. Unlike
// the two lookups above, a miss is an ordinary answer here and does not throw.
ProcessorBinding *PlatformBinding::getProcessorBinding(Scenario *s, const Actor *a) const
{
    for (const auto &t : tileBindings)
        for (const auto &p : t->getProcessorBindings())
            if (p->hasActor(s, a))
                return p.get();
    return nullptr;
}

PlatformBinding *PlatformBinding::clone(const GraphComponent &c) const
{
    // The unique_ptr owns the half-built copy, so an exception from a child's clone frees it;
    // ownership passes to the caller only at release. Each child is cloned with the new binding as
    // its parent, not this one.
    std::unique_ptr<PlatformBinding> b(new PlatformBinding(c, platformGraph, applicationGraph, false));
    for (const auto &t : tileBindings)
        b->tileBindings.emplace_back(t->clone(GraphComponent(b.get(), t->getId(), t->getName())));
    for (const auto &k : connectionBindings)
        b->connectionBindings.emplace_back(k->clone(GraphComponent(b.get(), k->getId(), k->getName())));
    // A source without constraints gives a copy without them. setConstraints takes ownership of
    // the clone and also reports that buffer sizes changed.
    if (constraints)
        b->setConstraints(constraints->clone(applicationGraph));
    return b.release();
}

void PlatformBinding::rebindToScenarioGraphs()
{
    for (const auto &t : tileBindings)
        t->rebindToScenarioGraphs();
    for (const auto &k : connectionBindings)
        k->rebindToScenarioGraphs();
    if (constraints)
        constraints->rebindToScenarioGraphs();
}

void PlatformBinding::readScenarioXML(CXmlNode *scenarioNode)
{
    if (!CHasAttribute(scenarioNode, "name"))
        throw CException("Scenario has no name identifier.");
    Scenario *s = applicationGraph->getScenario(CGetAttribute(scenarioNode, "name"));

    forEachChild(scenarioNode, "constraints", [&](CXmlNode *child) { constraints->readXML(s, child); });

    // Second pass over the same children, now for placements only; the constraints elements met
    // again here are skipped, as is any other name. A document listing tile, connection,
    // constraints is thus handled as constraints, tile, connection. Tiles and connections keep
    // their document order between themselves, and a name the platform graph does not hold ends
    // the reading with an exception.
    for (CXmlNodePtr child(CGetChildNode(scenarioNode, "")); child; child.reset(CNextNode(child.get(), "")))
    {
        if (CIsNode(child.get(), "tile"))
        {
            CString name = requireAttribute(child.get(), "name", "Tile has no name identifier.");
            getTileBinding(platformGraph->getTile(name))->readXML(s, child.get());
        }
        else if (CIsNode(child.get(), "connection"))
        {
            CString name = requireAttribute(child.get(), "name", "Connection has no name identifier.");
            getConnectionBinding(platformGraph->getConnection(name))->readXML(s, child.get());
        }
    }
}

void PlatformBinding::readXML(CXmlNode *mappingNode)
{
    // Checked once up front because readScenarioXML uses the constraints without a test of its
    // own.
    if (!constraints)
        throw CException("Platform binding '" + getName() + "' has no constraints.");
    // The name is optional: without the attribute the binding keeps the one it had.
    if (CHasAttribute(mappingNode, "name"))
        setName(CGetAttribute(mappingNode, "name"));

    forEachChild(mappingNode, "scenario", [&](CXmlNode *scenarioNode) { readScenarioXML(scenarioNode); });

    // Read last, so that the placements replayed above see no use by other
    // applications.
    if (CXmlNodePtr usage = firstChild(mappingNode, "resourceUsage"))
        readResourceUsageXML(usage.get());
}

void PlatformBinding::writeXML(CXmlNode *mappingNode) const
{
    // readXML takes back only the name. The two graph names are written but not compared on
    // reading, since both graphs are fixed at construction.
    CAddAttribute(mappingNode, "name", getName());
    CAddAttribute(mappingNode, "appGraph", applicationGraph->getName());
    CAddAttribute(mappingNode, "archGraph", platformGraph->getName());

    for (Scenario *s : applicationGraph->getScenarios())
    {
        CXmlNodePtr scenarioNode = addChild(mappingNode, "scenario");
        CAddAttribute(scenarioNode.get(), "name", s->getName());
        for (const auto &t : tileBindings)
            t->writeXML(s, addChild(scenarioNode.get(), "tile").get());
        for (const auto &k : connectionBindings)
            k->writeXML(s, addChild(scenarioNode.get(), "connection").get());
        // The element is added even when there are no constraints, and then stays empty.
        CXmlNodePtr constraintsNode = addChild(scenarioNode.get(), "constraints");
        if (constraints)
            constraints->writeXML(s, constraintsNode.get());
    }

    writeResourceUsageXML(addChild(mappingNode, "resourceUsage").get());
}

void PlatformBinding::readResourceUsageXML(CXmlNode *resourceUsageNode)
{
    // Usage is held per tile and connection, not per scenario, so no scenario is passed on. A tile
    // or connection absent from the element is not touched and keeps its present figures.
    for (CXmlNodePtr child(CGetChildNode(resourceUsageNode, "")); child; child.reset(CNextNode(child.get(), "")))
    {
        if (CIsNode(child.get(), "tile"))
        {
            CString name = requireAttribute(child.get(), "name", "Tile has no name identifier.");
            getTileBinding(platformGraph->getTile(name))->readResourceUsageXML(child.get());
        }
        else if (CIsNode(child.get(), "connection"))
        {
            CString name = requireAttribute(child.get(), "name", "Connection has no name identifier.");
            getConnectionBinding(platformGraph->getConnection(name))->readResourceUsageXML(child.get());
        }
    }
}

void PlatformBinding::writeResourceUsageXML(CXmlNode *resourceUsageNode) const
{
    for (const auto &t : tileBindings)
        t->writeResourceUsageXML(addChild(resourceUsageNode, "tile").get());
    for (const auto &k : connectionBindings)
        k->writeResourceUsageXML(addChild(resourceUsageNode, "connection").get());
}

} // namespace FSMSADF
