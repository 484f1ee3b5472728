// TileBinding: everything that binds the application to one tile: one
// processor binding per processor, one memory binding over all memories
// and one network-interface binding per network interface, in the tile's
// orders. It owns its child bindings, which are its children in the
// binding tree. Its parent component is the platform binding; it takes the
// id and name of its tile.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_TILE_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_TILE_BINDING_H

#include <memory>
#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/resource_allocation/platform/memory_binding.h"
#include "fsmsadf/resource_allocation/platform/networkinterface_binding.h"
#include "fsmsadf/resource_allocation/platform/processor_binding.h"
#include "fsmsadf/resource_allocation/platform/tile.h"

namespace FSMSADF
{

class PlatformBinding;

class TileBinding : public GraphComponent
{
public:
    typedef std::vector<std::unique_ptr<ProcessorBinding>> ProcessorBindings;
    typedef std::vector<std::unique_ptr<NetworkInterfaceBinding>> NetworkInterfaceBindings;

    // With createBindings, a child binding for every processor, the
    // memories and every network interface of the tile; without, none
    // (only cloning builds a tile binding so).
    TileBinding(const GraphComponent &c, Tile *tile, bool createBindings);
    ~TileBinding() override;

    ProcessorBinding *createProcessorBinding(Processor *p);
    MemoryBinding *createMemoryBinding(const Tile::Memories *memories);
    NetworkInterfaceBinding *createNetworkInterfaceBinding(NetworkInterface *ni);

    Tile *getTile() const { return tile; }
    PlatformBinding *getPlatformBinding() const;
    const ProcessorBindings &getProcessorBindings() const { return processorBindings; }
    MemoryBinding *getMemoryBinding() const { return memoryBinding.get(); }
    const NetworkInterfaceBindings &getNetworkInterfaceBindings() const { return networkInterfaceBindings; }

    ProcessorBinding *getProcessorBinding(const Processor *p) const;
    NetworkInterfaceBinding *getNetworkInterfaceBinding(const NetworkInterface *ni) const;

    TileBinding *clone(const GraphComponent &c) const;

    void rebindToScenarioGraphs();

    void readXML(Scenario *s, CXmlNode *tileNode);
    void writeXML(Scenario *s, CXmlNode *tileNode) const;
    void readResourceUsageXML(CXmlNode *tileNode);
    void writeResourceUsageXML(CXmlNode *tileNode) const;

private:
    // Both readers visit the same children with the same messages; the
    // flag says whether the element belongs to a resource usage.
    void readChildren(Scenario *s, CXmlNode *tileNode, bool resourceUsage);
    // A tile binding built without child bindings has no memory binding.
    MemoryBinding *requireMemoryBinding() const;

    Tile *tile;
    ProcessorBindings processorBindings;
    std::unique_ptr<MemoryBinding> memoryBinding;
    NetworkInterfaceBindings networkInterfaceBindings;
};

} // namespace FSMSADF

#endif
