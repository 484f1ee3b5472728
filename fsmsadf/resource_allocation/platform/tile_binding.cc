// TileBinding: creating, cloning, reading and writing the child bindings
// of one tile.
#include "fsmsadf/resource_allocation/platform/tile_binding.h"

#include "fsmsadf/base/xml_util.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"

namespace FSMSADF
{

// Builds and owns the bindings of one tile's processors, memories and network interfaces, and
// passes work on the whole tile down to them. Reading goes from an element's name to the tile's
// component and from there to the binding that holds this component, so a tile and its bindings
// must match. Scenario data and resource usage share one walk over the children, told apart by a
// flag. Cloning copies the bindings under a new parent but keeps the same tile.
TileBinding::TileBinding(const GraphComponent &c, Tile *tile, bool createBindings)
    : GraphComponent(c), tile(tile)
{
    if (!createBindings)
        return;
    for (const auto &p : tile->getProcessors())
        createProcessorBinding(p.get());
    createMemoryBinding(&tile->getMemories());
    for (const auto &ni : tile->getNetworkInterfaces())
        createNetworkInterfaceBinding(ni.get());
}

// Processor bindings, the memory binding, then the network-interface
// bindings.
TileBinding::~TileBinding()
{
    processorBindings.clear();
    memoryBinding.reset();
    networkInterfaceBindings.clear();
}

ProcessorBinding *TileBinding::createProcessorBinding(Processor *p)
{
    // Takes over the processor's id and name, while lookups go by the pointer. No check is made
    // for an existing binding: a second one for the same processor would be stored, but
    // getProcessorBinding would go on returning the first.
    processorBindings.push_back(std::make_unique<ProcessorBinding>(GraphComponent(this, p->getId(), p->getName()), p));
    return processorBindings.back().get();
}

MemoryBinding *TileBinding::createMemoryBinding(const Tile::Memories *memories)
{
    // A tile binding has a single memory binding over the whole list, hence the fixed id and name.
    // Calling this again destroys the earlier binding, and pointers obtained from getMemoryBinding
    // then dangle.
    memoryBinding = std::make_unique<MemoryBinding>(GraphComponent(this, 0, "MemBinding"), memories);
    return memoryBinding.get();
}

NetworkInterfaceBinding *TileBinding::createNetworkInterfaceBinding(NetworkInterface *ni)
{
    networkInterfaceBindings.push_back(
        std::make_unique<NetworkInterfaceBinding>(GraphComponent(this, ni->getId(), ni->getName()), ni));
    return networkInterfaceBindings.back().get();
}

PlatformBinding *TileBinding::getPlatformBinding() const
{
    return static_cast<PlatformBinding *>(getParent());
}

ProcessorBinding *TileBinding::getProcessorBinding(const Processor *p) const
{
    // Compares addresses, not names: a processor of a copied tile has no binding here, even under
    // the same name. The same holds for network interfaces below.
    for (const auto &b : processorBindings)
        if (b->getProcessor() == p)
            return b.get();
    throw CException("Processor '" + p->getName() + "' has no binding.");
}

NetworkInterfaceBinding *TileBinding::getNetworkInterfaceBinding(const NetworkInterface *ni) const
{
    for (const auto &b : networkInterfaceBindings)
        if (b->getNetworkInterface() == ni)
            return b.get();
    throw CException("Network interface '" + ni->getName() + "' has no binding.");
}

TileBinding *TileBinding::clone(const GraphComponent &c) const
{
    // Built without child bindings, since the constructor would otherwise add empty ones next to
    // the copies. The unique_ptr frees the partial copy if a child's clone throws.
    std::unique_ptr<TileBinding> t(new TileBinding(c, tile, false));
    // The new tile binding is given as parent, because a processor binding finds its tile binding,
    // and through it the application's scenarios, by way of its parent.
    for (const auto &b : processorBindings)
        t->processorBindings.emplace_back(b->clone(GraphComponent(t.get(), b->getId(), b->getName())));
    if (memoryBinding)
        t->memoryBinding.reset(
            memoryBinding->clone(GraphComponent(t.get(), memoryBinding->getId(), memoryBinding->getName())));
    for (const auto &b : networkInterfaceBindings)
        t->networkInterfaceBindings.emplace_back(b->clone(GraphComponent(t.get(), b->getId(), b->getName())));
    return t.release();
}

MemoryBinding *TileBinding::requireMemoryBinding() const
{
    // For the readers and writers, which cannot go on without it; clone and rebindToScenarioGraphs
    // test the pointer themselves and pass over a missing one.
    if (!memoryBinding)
        throw CException("Tile '" + getName() + "' has no memory binding.");
    return memoryBinding.get();
}

void TileBinding::rebindToScenarioGraphs()
{
    for (const auto &b : processorBindings)
        b->rebindToScenarioGraphs();
    if (memoryBinding)
        memoryBinding->rebindToScenarioGraphs();
    for (const auto &b : networkInterfaceBindings)
        b->rebindToScenarioGraphs();
}

void TileBinding::readChildren(Scenario *s, CXmlNode *tileNode, bool resourceUsage)
{
    // The next node is fetched before reset releases the current one. Elements of other kinds are
    // skipped. An unknown name throws in the middle of the walk, and the bindings read until then
    // keep their new values.
    for (CXmlNodePtr child(CGetChildNode(tileNode, "")); child; child.reset(CNextNode(child.get(), "")))
    {
        if (CIsNode(child.get(), "processor"))
        {
            // Two lookups, each of which throws on failure: the name finds the processor in the
            // tile, and its address finds the binding. The name in the document must therefore be
            // that of a processor of this tile.
            ProcessorBinding *b = getProcessorBinding(tile->getProcessor(
                requireAttribute(child.get(), "name", "Processor has no name identifier.")));
            if (resourceUsage)
                b->readResourceUsageXML(child.get());
            else
                b->readXML(s, child.get());
        }
        else if (CIsNode(child.get(), "memory"))
        {
            // Fetched ahead of the choice below, so a memory element without a name is refused in
            // both cases, even where the name is not used.
            CString name = requireAttribute(child.get(), "name", "Memory has no name identifier.");
            // A scenario's memory element is placed again by first fit, so
            // its name is not looked up; a usage names the memory it sets.
            if (resourceUsage)
                requireMemoryBinding()->readResourceUsageXML(tile->getMemory(name), child.get());
            else
                requireMemoryBinding()->readXML(s, child.get());
        }
        else if (CIsNode(child.get(), "networkInterface"))
        {
            NetworkInterfaceBinding *b = getNetworkInterfaceBinding(tile->getNetworkInterface(
                requireAttribute(child.get(), "name", "Network interface has no name identifier.")));
            if (resourceUsage)
                b->readResourceUsageXML(child.get());
            else
                b->readXML(s, child.get());
        }
    }
}

void TileBinding::readXML(Scenario *s, CXmlNode *tileNode)
{
    readChildren(s, tileNode, false);
}

void TileBinding::readResourceUsageXML(CXmlNode *tileNode)
{
    // A resource usage belongs to no scenario, hence the null. This works because the branches of
    // readChildren for a usage do not touch s; a change there must keep it so.
    readChildren(nullptr, tileNode, true);
}

void TileBinding::writeXML(Scenario *s, CXmlNode *tileNode) const
{
    CAddAttribute(tileNode, "name", getName());
    for (const auto &b : processorBindings)
        b->writeXML(s, addChild(tileNode, "processor").get());
    // The memory binding is given the tile element itself, unlike its neighbours, which get a new
    // child element per binding: it is one binding for however many memories the tile has.
    requireMemoryBinding()->writeXML(s, tileNode);
    for (const auto &b : networkInterfaceBindings)
        b->writeXML(s, addChild(tileNode, "networkInterface").get());
}

void TileBinding::writeResourceUsageXML(CXmlNode *tileNode) const
{
    // Takes no scenario: a processor binding, for instance, writes its largest slice over the
    // application's scenarios plus the use by others. The name written here and those of the
    // children are what a reader needs to find the bindings again.
    CAddAttribute(tileNode, "name", getName());
    for (const auto &b : processorBindings)
        b->writeResourceUsageXML(addChild(tileNode, "processor").get());
    requireMemoryBinding()->writeResourceUsageXML(tileNode);
    for (const auto &b : networkInterfaceBindings)
        b->writeResourceUsageXML(addChild(tileNode, "networkInterface").get());
}

} // namespace FSMSADF
