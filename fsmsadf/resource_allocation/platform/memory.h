// Memory: a memory of a tile, with its size and its kind. Its parent
// component is its tile.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_MEMORY_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_MEMORY_H

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/resource_allocation/platform/memory_type.h"

namespace FSMSADF
{

class Tile;

class Memory : public GraphComponent
{
public:
    Memory(const GraphComponent &c);
    // The name, size and kind of other under no parent (parent null, id
    // 0); clone places the copy.
    Memory(const Memory &other);
    ~Memory() override;

    Memory *create(const GraphComponent &c) const;
    Memory *clone(const GraphComponent &c) const;
    Memory *cloneFrom(const GraphComponent &c) const;

    unsigned int getSize() const { return size; }
    void setSize(unsigned int s) { size = s; }
    MemoryType getType() const { return type; }
    void setType(CString t) { type.setFromString(t); }

    // The parent as a tile, unchecked (see Processor::getTile).
    template <class T = Tile> T *getTile() const { return static_cast<T *>(getParent()); }

    void readXML(CXmlNode *memoryNode);
    void writeXML(CXmlNode *memoryNode) const;

private:
    unsigned int size;
    MemoryType type;
};

} // namespace FSMSADF

#endif
