// MemoryBinding: first-fit placement of actor memory needs and channel
// buffers, the sizes they take, and the memory elements of a mapping and
// of its resource usage.
#include "fsmsadf/resource_allocation/platform/memory_binding.h"

#include <algorithm>

#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/xml_util.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"
#include "fsmsadf/resource_allocation/platform/tile_binding.h"

namespace FSMSADF
{

namespace
{
// The memory kind a buffer at that location needs ("shared" memories take
// every buffer as well).
MemoryType memoryTypeFor(BufferLocation location)
{
    // Any location other than Dst or Src ends in data memory through the default case, so a new
    // location value would be placed there without notice.
    switch (location.getValue())
    {
    case BufferLocation::Dst:
        return MemoryType(MemoryType::MemCommIn);
    case BufferLocation::Src:
        return MemoryType(MemoryType::MemCommOut);
    default:
        return MemoryType(MemoryType::MemData);
    }
}

// A buffer must be strictly smaller than what is free.
bool bufferFits(uint64_t need, uint64_t free)
{
    // With 64 free, a need of 63 fits and a need of 64 does not. Actor needs follow another rule:
    // addActor accepts a need that fills the free space exactly.
    return need < free;
}
} // namespace

// The list is held by pointer, so it must outlive the binding. Only memories in it now get a zero
// entry; for one added later, getMemorySizeUsedForOtherGraphs throws until a size is set.
MemoryBinding::MemoryBinding(const GraphComponent &c, const Tile::Memories *memories)
    : GraphComponent(c), memories(memories)
{
    for (const auto &m : *memories)
        memorySizeUsedForOtherGraphs[m.get()] = 0;
}

MemoryBinding::~MemoryBinding() = default;

// The copy takes the placements and the use by others, but neither the running totals nor the list
// positions. Its totals are counted from its own lists at the first size query. Its records still
// point at the same actors, channels and memories as the original's.
MemoryBinding *MemoryBinding::clone(const GraphComponent &c) const
{
    // Held by a smart pointer until the end because reading the size used by others can throw, and
    // the half-built copy must then be freed.
    std::unique_ptr<MemoryBinding> b(new MemoryBinding(c, memories));
    b->actorBindings = actorBindings;
    b->channelBindings = channelBindings;
    for (const auto &m : *memories)
        b->setMemorySizeUsedForOtherGraphs(m.get(), getMemorySizeUsedForOtherGraphs(m.get()));
    return b.release();
}

// The cast is unchecked: the parent given at construction has to be a tile binding.
TileBinding *MemoryBinding::getTileBinding() const
{
    return static_cast<TileBinding *>(getParent());
}

// Found through the parents on each call, so the size tests work only once the tile binding
// belongs to a platform binding.
GraphBindingConstraints *MemoryBinding::getConstraints() const
{
    return getTileBinding()->getPlatformBinding()->getConstraints();
}

unsigned int MemoryBinding::getMemorySizeUsedForOtherGraphs(const Memory *m) const
{
    auto i = memorySizeUsedForOtherGraphs.find(m);
    // A memory with no entry is an error and not zero use, so one foreign to this tile cannot pass
    // as empty.
    if (i == memorySizeUsedForOtherGraphs.end())
        throw CException("MemorySizeUsedForOtherGraphs not found");
    return i->second;
}

// The running totals stay valid here: they hold only what this application places, and available
// adds the use by others afresh each time.
void MemoryBinding::setMemorySizeUsedForOtherGraphs(const Memory *m, unsigned int size)
{
    memorySizeUsedForOtherGraphs[m] = size;
}

// Each need is placed on its own, so the needs of one actor may end up in different memories. An
// actor without needs gives true but leaves no record.
bool MemoryBinding::addActor(Scenario *s, Actor *a, const Actor::ProcessorType &processorType)
{
    if (hasActor(s, a))
        return true;
    Actor::Memories needs = a->getMemories(s, processorType.type);
    for (const std::shared_ptr<Actor::Memory> &need : needs)
    {
        // Needs placed earlier in this call count in what is free.
        Memory *chosen = nullptr;
        for (const auto &m : *memories)
        {
            // The type must match exactly; unlike a buffer, a need does not fall back to a shared
            // memory. A need of 40 is accepted where 40 is free.
            if (m->getType() == need->getType() && available(s, m.get()) >= need->getSize())
            {
                chosen = m.get();
                break;
            }
        }
        if (chosen == nullptr)
        {
            // The actor had no record when the call began, so what is removed here is just what
            // this call placed.
            removeActor(s, a);
            return false;
        }
        // Appended through the index, so that the known positions of the records stay in step with
        // the list.
        actorIndex.append(actorBindings, s, ActorBinding(a, processorType, need, chosen));
        // Totals that are still current do not know the new record yet, so it is added to them.
        // When there are none, nothing is done, since the next count reads the record from the
        // list.
        if (ScenarioUse *u = currentUse(s))
            u->memories[chosen].needs[need->getSize()]++;
    }
    return true;
}

void MemoryBinding::removeActor(Scenario *s, const Actor *a)
{
    // The totals are lowered before the records are erased, because the memory and size to take
    // off are read from those records.
    if (ScenarioUse *u = currentUse(s))
        actorIndex.forEach(actorBindings, s, a, [&](const ActorBinding &b) {
            std::map<uint64_t, unsigned int> &needs = u->memories[b.memory].needs;
            auto n = needs.find(b.actorMemory->getSize());
            if (n == needs.end())
            {
                // The totals do not match the lists, so they are dropped and counted again at the
                // next query. u points into the erased entry and must not be used after this.
                use.erase(s);
                return false;
            }
            // A size whose count reaches zero has to leave the map, because allocated takes the
            // last key as the largest need. With needs of 40 once and 60 twice, removing one 60
            // still gives 60, and removing the other gives 40.
            if (--n->second == 0)
                needs.erase(n);
            return true;
        });
    actorIndex.eraseAll(actorBindings, s, a);
}

bool MemoryBinding::hasActor(Scenario *s, const Actor *a) const
{
    return actorIndex.has(actorBindings, s, a);
}

bool MemoryBinding::addChannel(Scenario *s, Channel *c, BufferLocation location)
{
    // Asked for before the test below, so the constraints are looked up even when the channel is
    // already placed.
    ChannelBindingConstraints *constraints = getConstraints()->getConstraints(s)->getConstraints(c);
    // The test goes by channel alone and not by location: a channel has at most one buffer here
    // per scenario, and a call with another location returns true without placing a second one.
    if (hasChannel(s, c))
        return true;
    MemoryType required = memoryTypeFor(location);
    for (const auto &m : *memories)
    {
        // A shared memory has no lower rank than one of the exact kind; list order decides. With a
        // shared memory listed before a commin one, a Dst buffer goes to the shared one if it fits
        // there.
        if (!(m->getType() == required) && !(m->getType() == MemoryType::MemShared))
            continue;
        if (bufferFits(constraints->getBufferSize(location), available(s, m.get())))
        {
            channelIndex.append(channelBindings, s, ChannelBinding(c, location, m.get()));
            // Adds the same size that a recount in useOf would find for this record, so both ways
            // of counting agree.
            if (ScenarioUse *u = currentUse(s))
                u->memories[m.get()].buffers += constraints->getBufferSize(location);
            return true;
        }
    }
    return false;
}

void MemoryBinding::removeChannel(Scenario *s, const Channel *c)
{
    // The scenario gets an empty list when it had none.
    channelBindings[s];
    const ChannelBinding *b = channelIndex.first(channelBindings, s, c);
    if (b == nullptr)
        return;
    // Must come before the erase below, since b points into the list.
    if (ScenarioUse *u = currentUse(s))
    {
        uint64_t size = bufferSize(s, *b);
        // Without a size there is nothing to subtract, so the totals are dropped. Otherwise the
        // size equals the one counted earlier, because currentUse has just confirmed that no
        // buffer size changed since.
        if (size == noSize)
            use.erase(s);
        else
            u->memories[b->memory].buffers -= size;
    }
    channelIndex.eraseFirst(channelBindings, s, c);
}

bool MemoryBinding::hasChannel(Scenario *s, const Channel *c) const
{
    return channelIndex.has(channelBindings, s, c);
}

// Gives totals only if they may still be trusted to match the buffer sizes. The add and remove
// operations use it and not useOf, so they never start a count themselves.
MemoryBinding::ScenarioUse *MemoryBinding::currentUse(Scenario *s) const
{
    auto u = use.find(s);
    if (u == use.end())
        return nullptr;
    // One generation number serves all constraint records, so a change of a buffer size elsewhere
    // also makes these totals stale. Only this scenario's entry is dropped; the others are tested
    // when they are asked for.
    if (u->second.generation != ChannelBindingConstraints::bufferSizeGeneration())
    {
        use.erase(u);
        return nullptr;
    }
    return &u->second;
}

// Read without creating a record, so that asking changes nothing.
uint64_t MemoryBinding::bufferSize(Scenario *s, const ChannelBinding &b) const
{
    // Each level is tested before it is fetched, because fetching could create the missing record.
    // A gap at any level gives noSize.
    GraphBindingConstraints *constraints = getConstraints();
    if (constraints == nullptr || !constraints->hasConstraints(s))
        return noSize;
    ScenarioBindingConstraints *scenario = constraints->getConstraints(s);
    if (!scenario->hasConstraints(b.channel))
        return noSize;
    ChannelBindingConstraints *record = scenario->getConstraints(b.channel);
    return record->hasBufferSize() ? record->getBufferSize(b.bufferLocation) : noSize;
}

// Counts the scenario's totals from its lists; null (nothing kept) when a
// placed buffer has no size: the scan below then reports it as before.
const MemoryBinding::ScenarioUse *MemoryBinding::useOf(Scenario *s) const
{
    if (const ScenarioUse *u = currentUse(s))
        return u;
    // Stamped with the present generation, so a later change of a buffer size makes currentUse
    // reject these totals.
    ScenarioUse counted{ChannelBindingConstraints::bufferSizeGeneration(), {}};
    auto actors = actorBindings.find(s);
    if (actors != actorBindings.end())
        for (const ActorBinding &b : actors->second)
            counted.memories[b.memory].needs[b.actorMemory->getSize()]++;
    auto channels = channelBindings.find(s);
    if (channels != channelBindings.end())
        for (const ChannelBinding &b : channels->second)
        {
            uint64_t size = bufferSize(s, b);
            // Nothing is stored on this path, so the next query tries the count again.
            if (size == noSize)
                return nullptr;
            counted.memories[b.memory].buffers += size;
        }
    // The pointer stays good while other scenarios are added to the map, but not after this entry
    // is erased or the map cleared.
    return &(use[s] = std::move(counted));
}

// Needs of actors in one memory do not add up (the largest counts);
// buffers do.
uint64_t MemoryBinding::allocated(Scenario *s, const Memory *m) const
{
    // Asking for a scenario that has buffers placed creates its constraint
    // record when it has none, as the count from the lists always did: the
    // record is part of what the binding stores, whichever way is counted.
    auto channels = channelBindings.find(s);
    if (channels != channelBindings.end())
        getConstraints()->getConstraints(s);
    if (const ScenarioUse *u = useOf(s))
    {
        auto inM = u->memories.find(m);
        // The totals list only memories in which the scenario has placed something, so a missing
        // entry means zero.
        if (inM == u->memories.end())
            return 0;
        // The map is ordered by size, so its last key is the largest need. Needs of 30 and 50 with
        // buffers of 20 in total give 50 + 20 = 70, not 100.
        uint64_t largestNeed = inM->second.needs.empty() ? 0 : inM->second.needs.rbegin()->first;
        return largestNeed + inM->second.buffers;
    }
    return countAllocated(s, m);
}

// Gives the same figure as the totals, largest need plus sum of buffers, but walks both lists at
// each call and keeps nothing.
uint64_t MemoryBinding::countAllocated(Scenario *s, const Memory *m) const
{
    uint64_t actorPart = 0;
    auto actors = actorBindings.find(s);
    if (actors != actorBindings.end())
        for (const ActorBinding &b : actors->second)
            if (b.memory == m)
                actorPart = std::max<uint64_t>(actorPart, b.actorMemory->getSize());

    uint64_t channelPart = 0;
    auto channels = channelBindings.find(s);
    if (channels != channelBindings.end())
    {
        ScenarioBindingConstraints *constraints = getConstraints()->getConstraints(s);
        // Every placed buffer has its record and size (placing it read
        // them), so only those in m are looked up.
        for (const ChannelBinding &b : channels->second)
            if (b.memory == m)
                channelPart += constraints->getConstraints(b.channel)->getBufferSize(b.bufferLocation);
    }
    return actorPart + channelPart;
}

// Computed without wrap-around: when this application and the others
// together take more than the memory holds, nothing is free.
uint64_t MemoryBinding::available(Scenario *s, const Memory *m) const
{
    // The sum is made in 64 bits. For a memory of 100, 30 placed and 40 used by others leave 30;
    // 70 placed and 40 used by others make 110, which gives 0 and not a huge unsigned number.
    uint64_t used = allocated(s, m) + getMemorySizeUsedForOtherGraphs(m);
    return used >= m->getSize() ? 0 : m->getSize() - used;
}

// The binding b must be one of the scenario's records: its size is subtracted from the allocated
// total, which contains it only if it is placed.
MemoryBinding::Fit MemoryBinding::placedChannelFit(Scenario *s, const ChannelBinding &b) const
{
    ChannelBindingConstraints *constraints = getConstraints()->getConstraints(s)->getConstraints(b.channel);
    uint64_t need = constraints->getBufferSize(b.bufferLocation);
    // For a memory of 100 with 65 allocated, 20 of it by this buffer, and 30 used by others: 65 -
    // 20 + 30 = 75 is used without it, so 25 is free and the need of 20 fits.
    uint64_t usedWithout = allocated(s, b.memory) - need + getMemorySizeUsedForOtherGraphs(b.memory);
    uint64_t free = usedWithout >= b.memory->getSize() ? 0 : b.memory->getSize() - usedWithout;
    return {bufferFits(need, free), need, free};
}

// Narrowed for callers only; the placement tests work on the 64-bit figures.
unsigned int MemoryBinding::getAllocatedMemorySize(Scenario *s, const Memory *m) const
{
    return unsigned(allocated(s, m));
}

unsigned int MemoryBinding::getAvailableMemorySize(Scenario *s, const Memory *m) const
{
    return unsigned(available(s, m));
}

// Scenarios do not add up: with 30 in one and 50 in another the result is 50. Without scenarios it
// is 0.
unsigned int MemoryBinding::getMaxAllocatedMemorySize(const Memory *m) const
{
    unsigned int largest = 0;
    for (Scenario *s : getTileBinding()->getPlatformBinding()->getApplicationGraph()->getScenarios())
        largest = std::max(largest, getAllocatedMemorySize(s, m));
    return largest;
}

void MemoryBinding::rebindToScenarioGraphs()
{
    // Both the totals and the indexes describe records that are about to change, so they go first
    // and are built again on demand.
    use.clear();
    actorIndex.clear();
    channelIndex.clear();
    for (auto &entry : actorBindings)
    {
        ScenarioGraph *sg = entry.first->getScenarioGraph();
        if (sg == nullptr)
            continue;
        for (ActorBinding &b : entry.second)
        {
            Actor *a = namesakeIn(sg, b.actor);
            // A record that already points into the scenario's graph keeps its own copy of the
            // processor type untouched.
            if (a == b.actor)
                continue;
            // Looked up by name on the new actor, so the copy no longer stems from the old one.
            // The placed need and its memory stay as they were.
            b.processorType = a->getProcessorType(b.processorType.type);
            b.actor = a;
        }
    }
    for (auto &entry : channelBindings)
    {
        ScenarioGraph *sg = entry.first->getScenarioGraph();
        if (sg == nullptr)
            continue;
        // Built as a new list because two old channels can lead to the same namesake; the first
        // record in list order then wins and later ones are dropped.
        std::list<ChannelBinding> rebound;
        for (ChannelBinding b : entry.second)
        {
            b.channel = namesakeIn(sg, b.channel);
            // At most one buffer per channel and scenario.
            if (std::none_of(rebound.begin(), rebound.end(),
                             [&b](const ChannelBinding &r) { return r.channel == b.channel; }))
                rebound.push_back(b);
        }
        entry.second = rebound;
    }
}

// The memory the element names plays no part: what it lists is placed
// again by first fit.
void MemoryBinding::readXML(Scenario *s, CXmlNode *memoryNode)
{
    // Actors are placed before channels whatever their order in the element, which matters because
    // first fit depends on what is already there.
    forEachChild(memoryNode, "actor", [&](CXmlNode *actorNode) {
        if (!CHasAttribute(actorNode, "name"))
            throw CException("Mapped actor has no name identifier.");
        if (!CHasAttribute(actorNode, "processorType"))
            throw CException("Mapped actor has no processorType identifier.");
        Actor *a = scenarioGraphOf(s)->getActor(CGetAttribute(actorNode, "name"));
        // writeXML writes one actor element per placed need, so an actor can occur several times.
        // The first occurrence places all its needs, and the later ones find it placed and change
        // nothing. One that does not fit is left out with a warning and reading goes on.
        if (!addActor(s, a, a->getProcessorType(CGetAttribute(actorNode, "processorType"))))
            warnLeftOut("Actor '" + a->getName() + "' in the memories of tile '" + getTileBinding()->getName() + "'",
                        s);
    });
    forEachChild(memoryNode, "channel", [&](CXmlNode *channelNode) {
        if (!CHasAttribute(channelNode, "name"))
            throw CException("Mapped channel has no name identifier.");
        if (!CHasAttribute(channelNode, "bufferType"))
            throw CException("Mapped actor has no bufferType identifier.");
        Channel *c = scenarioGraphOf(s)->getChannel(CGetAttribute(channelNode, "name"));
        const BufferLocation location(CGetAttribute(channelNode, "bufferType"));
        // As for actors, a lack of space only gives a warning, while a missing attribute stops the
        // reading.
        if (!addChannel(s, c, location))
            warnLeftOut("Buffer (" + location.toString() + ") of channel '" + c->getName() +
                            "' in the memories of tile '" + getTileBinding()->getName() + "'",
                        s);
    });
}

void MemoryBinding::writeXML(Scenario *s, CXmlNode *tileNode) const
{
    auto actors = actorBindings.find(s);
    auto channels = channelBindings.find(s);
    // Every memory of the tile gets an element, even one with nothing placed in it.
    for (const auto &m : *memories)
    {
        CXmlNodePtr memoryNode = addChild(tileNode, "memory");
        CAddAttribute(memoryNode.get(), "name", m->getName());
        if (actors != actorBindings.end())
        {
            for (const ActorBinding &b : actors->second)
            {
                // The lists are kept per scenario and not per memory, so each memory picks out its
                // own records.
                if (b.memory != m.get())
                    continue;
                CXmlNodePtr actorNode = addChild(memoryNode.get(), "actor");
                CAddAttribute(actorNode.get(), "name", b.actor->getName());
                CAddAttribute(actorNode.get(), "processorType", b.processorType.type);
            }
        }
        if (channels != channelBindings.end())
        {
            for (const ChannelBinding &b : channels->second)
            {
                if (b.memory != m.get())
                    continue;
                CXmlNodePtr channelNode = addChild(memoryNode.get(), "channel");
                CAddAttribute(channelNode.get(), "name", b.channel->getName());
                CAddAttribute(channelNode.get(), "bufferType", b.bufferLocation.toString());
            }
        }
    }
}

// Replaces the earlier figure for this memory and does not add to it.
void MemoryBinding::readResourceUsageXML(const Memory *m, CXmlNode *memoryNode)
{
    setMemorySizeUsedForOtherGraphs(
        m, numberAttribute<unsigned int>(memoryNode, "size", "Memoy resource usage has no size."));
}

void MemoryBinding::writeResourceUsageXML(CXmlNode *tileNode) const
{
    for (const auto &m : *memories)
    {
        CXmlNodePtr memoryNode = addChild(tileNode, "memory");
        CAddAttribute(memoryNode.get(), "name", m->getName());
        // The largest use over the scenarios plus the use by others: 50 and 30 give 80. A binding
        // that reads this back takes the whole sum as used by others.
        CAddAttribute(memoryNode.get(), "size",
                      CString(getMaxAllocatedMemorySize(m.get()) + getMemorySizeUsedForOtherGraphs(m.get())));
    }
}

} // namespace FSMSADF
