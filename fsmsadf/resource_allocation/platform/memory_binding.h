// MemoryBinding: per scenario, the actor memory needs and channel buffers
// placed in the memories of one tile, plus the size of each memory that
// other applications use. Each tile binding owns one, named "MemBinding"
// with id 0. Placement is first fit in the order of the tile's memory list,
// which the binding refers to (it sees later changes of the list).
//
// What is free in a memory is its size minus what this application places
// in the scenario minus what other applications use; when the last two
// together exceed the size, nothing is free. What the application places
// is kept as running totals per scenario and memory, counted again from the
// lists whenever a buffer size may have changed; so even the const
// queries write those totals, and one binding is not for several threads
// at once.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_MEMORY_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_MEMORY_BINDING_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>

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

    // The lists handed out for change: the totals per memory are counted
    // again and the positions of the records read again.
    ActorBindings &getActorBindings()
    {
        use.clear();
        actorIndex.clear();
        return actorBindings;
    }
    const ActorBindings &getActorBindings() const { return actorBindings; }
    void setActorBindings(const ActorBindings &b)
    {
        use.clear();
        actorIndex.clear();
        actorBindings = b;
    }
    ChannelBindings &getChannelBindings()
    {
        use.clear();
        channelIndex.clear();
        return channelBindings;
    }
    const ChannelBindings &getChannelBindings() const { return channelBindings; }
    void setChannelBindings(const ChannelBindings &b)
    {
        use.clear();
        channelIndex.clear();
        channelBindings = b;
    }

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

    // What one scenario places in one memory: the sum of its buffer sizes
    // and the number of needs of each size (the largest counts).
    struct Use
    {
        uint64_t buffers = 0;
        std::map<uint64_t, unsigned int> needs;
    };
    // The totals of one scenario, counted from the lists when the buffer
    // sizes were at `generation`, then kept up to date by the add and
    // remove operations.
    struct ScenarioUse
    {
        uint64_t generation;
        std::unordered_map<const Memory *, Use> memories;
    };
    // The scenario's totals, counted again when a buffer size may have
    // changed since; null when they are not kept (stale ones are dropped).
    ScenarioUse *currentUse(Scenario *s) const;
    const ScenarioUse *useOf(Scenario *s) const;
    // The size of a placed buffer, or noSize when it has none.
    static constexpr uint64_t noSize = UINT64_MAX;
    uint64_t bufferSize(Scenario *s, const ChannelBinding &b) const;
    // allocated by a scan of the lists.
    uint64_t countAllocated(Scenario *s, const Memory *m) const;

    const Tile::Memories *memories;
    ActorBindings actorBindings;
    ChannelBindings channelBindings;
    // Where the records of each actor and channel are in the lists: saves a
    // walk over them for every test and removal.
    struct ActorOf
    {
        const Actor *operator()(const ActorBinding &b) const { return b.actor; }
    };
    struct ChannelOf
    {
        const Channel *operator()(const ChannelBinding &b) const { return b.channel; }
    };
    ListIndex<Actor, ActorBinding, ActorOf> actorIndex;
    ListIndex<Channel, ChannelBinding, ChannelOf> channelIndex;
    MemorySizes memorySizeUsedForOtherGraphs;
    // Saves a scan of the lists for every size asked: placing an actor or a
    // buffer and every Pareto record of a candidate ask for it.
    mutable std::unordered_map<const Scenario *, ScenarioUse> use;
};

} // namespace FSMSADF

#endif
