// Memory: reading and writing the memory element.
#include "fsmsadf/resource_allocation/platform/memory.h"

#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

Memory::Memory(const GraphComponent &c) : GraphComponent(c), size(0), type(MemoryType::MemShared)
{
}

Memory::Memory(const Memory &other) : GraphComponent(nullptr, 0, other.getName()), size(other.size), type(other.type)
{
}

Memory::~Memory() = default;

Memory *Memory::create(const GraphComponent &c) const
{
    return new Memory(c);
}

Memory *Memory::clone(const GraphComponent &c) const
{
    // Copying takes two steps: the copy constructor carries over name, size and kind without a
    // parent, then reparent puts the result under c.
    Memory *m = new Memory(*this);
    m->reparent(c);
    return m;
}

// A memory refers to no other component by name, so unlike a connection it has nothing to look up
// again in the new platform.
Memory *Memory::cloneFrom(const GraphComponent &c) const
{
    return clone(c);
}

void Memory::readXML(CXmlNode *memoryNode)
{
    setName(requireAttribute(memoryNode, "name", "Invalid graph, missing memory name."));
    size = numberAttribute<unsigned int>(memoryNode, "size", "Invalid graph, missing memory size.");
    // The type is optional: without it a newly built memory keeps MemShared. writeXML writes the
    // type regardless, so it then appears explicitly.
    if (CHasAttribute(memoryNode, "type"))
        setType(CGetAttribute(memoryNode, "type"));
}

void Memory::writeXML(CXmlNode *memoryNode) const
{
    CAddAttribute(memoryNode, "name", getName());
    CAddAttribute(memoryNode, "size", CString(size));
    CAddAttribute(memoryNode, "type", type.toString());
}

} // namespace FSMSADF
