// Tile: a tile of the architecture with its processors, memories and
// network interfaces, which it owns. Its parent component is the platform
// graph.
//
// Components created by the tile get as id the number of components of
// their kind that the tile held before. The memory binding of a tile keeps
// a pointer to the memory list itself, so the list object must stay where
// it is for the tile's whole life.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_TILE_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_TILE_H

#include <memory>
#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/resource_allocation/platform/memory.h"
#include "fsmsadf/resource_allocation/platform/networkinterface.h"
#include "fsmsadf/resource_allocation/platform/processor.h"

namespace FSMSADF
{

class PlatformGraph;

class Tile : public GraphComponent
{
public:
    typedef std::vector<std::unique_ptr<Processor>> Processors;
    typedef std::vector<std::unique_ptr<Memory>> Memories;
    typedef std::vector<std::unique_ptr<NetworkInterface>> NetworkInterfaces;

    Tile(const GraphComponent &c);
    ~Tile() override;

    Tile *create(const GraphComponent &c) const;
    Tile *clone(const GraphComponent &c) const;
    Tile *cloneFrom(const GraphComponent &c) const;

    const Processors &getProcessors() const { return processors; }
    const Memories &getMemories() const { return memories; }
    const NetworkInterfaces &getNetworkInterfaces() const { return networkInterfaces; }

    // The first component of that name; throw when there is none.
    Processor *getProcessor(const CString &name) const;
    Memory *getMemory(const CString &name) const;
    NetworkInterface *getNetworkInterface(const CString &name) const;

    Processor *createProcessor(const CString &name);
    Memory *createMemory(const CString &name);
    NetworkInterface *createNetworkInterface(const CString &name);

    // The tile owns what is added.
    void addProcessor(Processor *p);
    void addMemory(Memory *m);
    void addNetworkInterface(NetworkInterface *ni);

    // Take out the first component whose name equals the given one's; the
    // caller owns it. Null when no name matches.
    std::unique_ptr<Processor> removeProcessor(const Processor *p);
    std::unique_ptr<Memory> removeMemory(const Memory *m);
    std::unique_ptr<NetworkInterface> removeNetworkInterface(const NetworkInterface *ni);

    PlatformGraph *getPlatformGraph() const;

    void readXML(CXmlNode *tileNode);
    void writeXML(CXmlNode *tileNode) const;

private:
    // The copy steps of clone and cloneFrom; `from` selects the variant.
    Tile *copy(const GraphComponent &c, bool from) const;

    Processors processors;
    Memories memories;
    NetworkInterfaces networkInterfaces;
};

} // namespace FSMSADF

#endif
