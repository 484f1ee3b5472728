// MemoryBinding: per scenario, the actor memory needs and channel buffers
// placed in the memories of one tile, plus the size of each memory that
// other applications use. Each tile binding owns one, named "MemBinding"
// with id 0. Placement is first fit in the order of the tile's memory list,
// which the binding refers to (it sees later changes of the list).
//
// What is free in a memory is its size minus what this application places
// in the scenario minus what other applications use; when the last two
// together exceed the size, nothing is free.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_MEMORY_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_MEMORY_BINDING_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "base/xml/xml.h"
#include "fsmsadf/base/actor.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/resource_allocation/platform/binding_constraints.h"
#include "fsmsadf/resource_allocation/platform/binding_lists.h"
#include "fsmsadf/resource_allocation/platform/tile.h"

namespace FSMSADF
{

class TileBinding;

class MemoryBinding : public GraphComponent
{
public:
    // One memory need of one actor placed in one memory. The record keeps
    // its own copy of the processor type the actor was bound with.
    class ActorBinding
    {
    public:
        ActorBinding(Actor *actor, const Actor::ProcessorType &processorType,
                     const std::shared_ptr<Actor::Memory> &actorMemory, Memory *memory)
            : actor(actor), processorType(processorType), actorMemory(actorMemory), memory(memory)
        {
        }
        Actor *actor;
        Actor::ProcessorType processorType;
        std::shared_ptr<Actor::Memory> actorMemory;
        Memory *memory;
    };

    // The buffer of one channel at one location, placed in one memory.
    class ChannelBinding
    {
    public:
        ChannelBinding(Channel *channel, BufferLocation bufferLocation, Memory *memory)
            : channel(channel), bufferLocation(bufferLocation), memory(memory)
        {
        }
        Channel *channel;
        BufferLocation bufferLocation;
        Memory *memory;
    };

    typedef ScenarioMap<std::list<ActorBinding>> ActorBindings;
    typedef ScenarioMap<std::list<ChannelBinding>> ChannelBindings;
    typedef std::map<const Memory *, unsigned int, CreationOrder<Memory>> MemorySizes;

    MemoryBinding(const GraphComponent &c, const Tile::Memories *memories);
    ~MemoryBinding() override;

    MemoryBinding *clone(const GraphComponent &c) const;

    const Tile::Memories *getMemories() const { return memories; }
    TileBinding *getTileBinding() const;
    GraphBindingConstraints *getConstraints() const;

    ActorBindings &getActorBindings() { return actorBindings; }
    void setActorBindings(const ActorBindings &b) { actorBindings = b; }
    ChannelBindings &getChannelBindings() { return channelBindings; }
    void setChannelBindings(const ChannelBindings &b) { channelBindings = b; }

    unsigned int getMemorySizeUsedForOtherGraphs(const Memory *m) const;
    void setMemorySizeUsedForOtherGraphs(const Memory *m, unsigned int size);

    // Places every memory need of the actor; when one does not fit, none
    // stays placed and false is returned.
    bool addActor(Scenario *s, Actor *a, const Actor::ProcessorType &processorType);
    void removeActor(Scenario *s, const Actor *a);
    bool hasActor(Scenario *s, const Actor *a) const;

    bool addChannel(Scenario *s, Channel *c, BufferLocation location);
    void removeChannel(Scenario *s, const Channel *c);
    bool hasChannel(Scenario *s, const Channel *c) const;

    // The buffer test of a buffer that is placed already, as if it were
    // placed anew at its present size: what it takes itself is left out
    // of what is used. Gives the size it needs and what would be free for
    // it.
    struct Fit
    {
        bool fits;
        uint64_t need;
        uint64_t free;
    };
    Fit placedChannelFit(Scenario *s, const ChannelBinding &b) const;

    unsigned int getAllocatedMemorySize(Scenario *s, const Memory *m) const;
    unsigned int getAvailableMemorySize(Scenario *s, const Memory *m) const;
    unsigned int getMaxAllocatedMemorySize(const Memory *m) const;

    // Re-points actors, processor types and channels to the namesakes in
    // the scenario graph each scenario now runs (after isolation).
    void rebindToScenarioGraphs();

    void readXML(Scenario *s, CXmlNode *memoryNode);
    void writeXML(Scenario *s, CXmlNode *tileNode) const;
    void readResourceUsageXML(const Memory *m, CXmlNode *memoryNode);
    void writeResourceUsageXML(CXmlNode *tileNode) const;

private:
    // Allocated and free sizes without wrap-around.
    uint64_t allocated(Scenario *s, const Memory *m) const;
    uint64_t available(Scenario *s, const Memory *m) const;

    const Tile::Memories *memories;
    ActorBindings actorBindings;
    ChannelBindings channelBindings;
    MemorySizes memorySizeUsedForOtherGraphs;
};

} // namespace FSMSADF

#endif
