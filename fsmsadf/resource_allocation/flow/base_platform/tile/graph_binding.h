// GraphBindingBase: one candidate mapping of the application onto the
// platform. It owns a private clone of a platform binding and changes only
// that clone: binding an actor or a channel reserves processor, memory,
// network-interface and connection resources in it and records the choice
// in the candidate's own tables per scenario. It also holds the range of
// TDMA slices per processor and scenario that the schedule construction
// searches, and the candidate's Pareto quantities.
//
// Invariant: a bind operation that fails leaves the private binding and
// the tables as they were before the call (every reservation it made is
// undone). The tables are keyed by model objects in creation order, so
// every walk over them is the same on every run.
//
// Also ParetoQuantities (the load of every processor, memory and network
// interface, by which candidates are compared) and the value records
// ActorBinding and ChannelBinding.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_TILE_GRAPH_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_TILE_GRAPH_BINDING_H

#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "base/order/creation.h"
#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/base/actor.h"
#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"

namespace FSMSADF
{

// The place of one actor in one scenario: a processor and a memory of the
// same tile; the memory only chooses the tile, the memory binding places
// the actor's needs by its own rule. memoryNeed is set only for bindings
// taken over from a platform binding.
class ActorBinding
{
public:
    ActorBinding() = default;
    ActorBinding(Processor *processor, Memory *memory, const Actor::Memory *memoryNeed)
        : processor(processor), memory(memory), memoryNeed(memoryNeed)
    {
    }
    Processor *processor = nullptr;
    Memory *memory = nullptr;
    const Actor::Memory *memoryNeed = nullptr;
};

// The place of one channel in one scenario: either one memory (both actors
// on one tile) or a source memory and interface, a destination memory and
// interface and the connection between them.
class ChannelBinding
{
public:
    ChannelBinding() = default;
    explicit ChannelBinding(Memory *memory) : memory(memory) {}
    ChannelBinding(Memory *srcMemory, NetworkInterface *srcNI, Memory *dstMemory, NetworkInterface *dstNI,
                   Connection *connection)
        : srcMemory(srcMemory), dstMemory(dstMemory), dstNI(dstNI), srcNI(srcNI), connection(connection)
    {
    }
    Memory *memory = nullptr;
    Memory *srcMemory = nullptr;
    Memory *dstMemory = nullptr;
    NetworkInterface *dstNI = nullptr;
    NetworkInterface *srcNI = nullptr;
    Connection *connection = nullptr;

    bool operator==(const ChannelBinding &) const = default;
};

// Per processor, memory and network interface of the platform one share
// (processing, used memory fraction, used bandwidth fraction). Smaller is
// better; records of candidates on clones of one binding have the same
// keys.
class ParetoQuantities
{
public:
    typedef std::map<const Processor *, double, CreationOrder<Processor>> Processing;
    typedef std::map<const Memory *, double, CreationOrder<Memory>> MemoryUse;
    typedef std::map<const NetworkInterface *, double, CreationOrder<NetworkInterface>> Communication;

    // True when no entry of this record is larger than the other's entry
    // of the same key (NaN never counts as larger); throws "Unequal
    // dimensions." when the other lacks a key.
    bool operator<=(const ParetoQuantities &other) const;
    // Sum of the squared differences over this record's keys; throws as
    // operator<= does.
    double distance(const ParetoQuantities &other) const;
    std::ostream &print(std::ostream &out) const;

    Processing processing;
    MemoryUse memory;
    Communication communication;
};

class GraphBindingBase
{
public:
    typedef std::map<Actor *, ActorBinding, CreationOrder<Actor>> ActorBindingsOfScenario;
    typedef std::map<Scenario *, ActorBindingsOfScenario, CreationOrder<Scenario>> ActorBindings;
    typedef std::map<Channel *, ChannelBinding, CreationOrder<Channel>> ChannelBindingsOfScenario;
    typedef std::map<Scenario *, ChannelBindingsOfScenario, CreationOrder<Scenario>> ChannelBindings;
    typedef std::map<Scenario *, int, CreationOrder<Scenario>> SlicesOfProcessor;
    typedef std::map<const Processor *, SlicesOfProcessor, CreationOrder<Processor>> TimeSlices;
    typedef std::map<Scenario *, RepetitionVector, CreationOrder<Scenario>> RepetitionVectors;

    // Works on a clone of the binding (same parent, id and name) and takes
    // over what that binding already binds.
    explicit GraphBindingBase(const PlatformBinding *binding);
    virtual ~GraphBindingBase();
    GraphBindingBase(const GraphBindingBase &) = delete;
    GraphBindingBase &operator=(const GraphBindingBase &) = delete;

    // A new graph binding of the same class on a clone of the private
    // binding, with copies of all tables; the caller owns it.
    virtual GraphBindingBase *clone() const;
    // Places the actor in the scenario; false (and nothing changed) when
    // its memory needs do not fit. Throws when processor and memory lie on
    // different tiles. A binding without a memory uses the processor's
    // tile.
    virtual bool bindActor(Scenario *s, Actor *a, const ActorBinding &b);
    // Number of actor bindings removed: 0 (nothing changes) or 1.
    virtual size_t unbindActor(Scenario *s, Actor *a);
    virtual bool bindChannelToMemory(Scenario *s, Channel *c, const ChannelBinding &b);
    // Reserves the connection, both buffers and both interfaces; false
    // (and nothing changed) when one does not fit. Throws when a memory
    // and its interface lie on different tiles.
    virtual bool bindChannelToConnection(Scenario *s, Channel *c, const ChannelBinding &b);
    virtual size_t unbindChannel(Scenario *s, Channel *c);

    // What bindActor (s, a, b) may change: the actor's entry in the table
    // and whether the processor and the memory binding of b's tile already
    // held the actor. Restoring it undoes that call exactly, also for an
    // actor that held a place before (a memory but no processor, say).
    struct ActorPlaceBefore
    {
        Scenario *scenario;
        Actor *actor;
        bool bound;
        ActorBinding binding;
        ProcessorBinding *processor;
        bool onProcessor;
        MemoryBinding *memory;
        bool inMemory;
    };
    ActorPlaceBefore actorPlaceBefore(Scenario *s, Actor *a, const ActorBinding &b) const;
    void restoreActorPlace(const ActorPlaceBefore &before);

    PlatformBinding *getPlatformBinding() const { return platformBinding.get(); }
    ActorBindings &getActorBindings() { return actorBindings; }
    const ActorBindings &getActorBindings() const { return actorBindings; }
    ChannelBindings &getChannelBindings() { return channelBindings; }
    const ChannelBindings &getChannelBindings() const { return channelBindings; }
    TimeSlices &getMinTimeSlices() { return minTimeSlices; }
    TimeSlices &getMaxTimeSlices() { return maxTimeSlices; }
    ParetoQuantities &getParetoQuantities() { return paretoQuantities; }
    const ParetoQuantities &getParetoQuantities() const { return paretoQuantities; }

    // The actor's binding in the scenario; null when it has none.
    const ActorBinding *findActorBinding(Scenario *s, const Actor *a) const;
    const ChannelBinding *findChannelBinding(Scenario *s, const Channel *c) const;

    // Resource look-ups in the private binding.
    ProcessorBinding *getProcessorBinding(const Processor *p) const;
    MemoryBinding *getMemoryBinding(const Memory *m) const;
    NetworkInterfaceBinding *getNetworkInterfaceBinding(const NetworkInterface *ni) const;
    ConnectionBinding *getConnectionBinding(const Connection *c) const;

    int getMinTimeSlice(Scenario *s, const Processor *p) const;
    void setMinTimeSlice(Scenario *s, const Processor *p, int slice);
    // The stored maximum; without one, what is left of the wheel in s.
    int getMaxTimeSlice(Scenario *s, const Processor *p) const;
    void setMaxTimeSlice(Scenario *s, const Processor *p, int slice);
    // Stores the slice when it fits into the wheel (not reported).
    void allocateTimeSlice(Scenario *s, const Processor *p, int slice);
    int getTimeSlice(Scenario *s, const Processor *p) const;

    // The target's tables become copies of this one's; it keeps its own
    // platform binding.
    void copyTo(GraphBindingBase &target) const;

    // Fills the Pareto quantities from the private binding: the processing
    // from the bound actors' execution times and repetition counts, or
    // with fromTimeSlices from the allocated TDMA slices.
    void computeParetoQuantities(const RepetitionVectors &repetitionVectors, bool fromTimeSlices);
    // True when this candidate uses no resource more than the other.
    bool dominates(const GraphBindingBase &other) const;

protected:
    // For the clones of the platform classes: the tables come from copyTo.
    struct CloneTag
    {
    };
    GraphBindingBase(const PlatformBinding *binding, CloneTag);

    // Fills the tables from what the private binding binds.
    void initFromPlatformBinding();

private:
    TileBinding *tileBindingOf(const Tile *t) const;
    // The memory binding of the memory's tile, or without a memory that of
    // the processor's tile.
    MemoryBinding *getMemoryBinding(const Memory *m, const Processor *p) const;

    // The processing load of p in the Pareto quantities: the running
    // total of the processor binding when it is known and exact, else
    // counted from its lists (which also starts a new total).
    double processingLoad(ProcessorBinding &pb, const Processor *p);

    std::unique_ptr<PlatformBinding> platformBinding;
    ActorBindings actorBindings;
    ChannelBindings channelBindings;
    TimeSlices minTimeSlices;
    TimeSlices maxTimeSlices;
    ParetoQuantities paretoQuantities;

    // Running totals of the processing loads, so that the Pareto quantities
    // of a candidate need no walk over every bound actor: per processor
    // binding the sum of the terms (execution time times repetition count)
    // of its actors over all scenarios and the sum of their magnitudes,
    // kept up to date from the changes the binding reports. They are for
    // the repetition vectors in loadCounts (a copy of those of the last
    // call); other vectors count every total again. A total is used only
    // while its magnitude is at most 2^53: then every partial sum of the
    // scan in doubles is an exact integer, so the total gives the very same
    // double in any order. A clone starts without totals.
    struct ProcessorLoad
    {
        bool kept = false;
        int64_t total = 0;
        uint64_t magnitude = 0;
    };
    std::unordered_map<const ProcessorBinding *, ProcessorLoad> loads;
    RepetitionVectors loadCounts;
    std::vector<ProcessorBinding::ActorChange> loadChanges;
};

// A list of candidates; the list owns them.
typedef std::list<std::unique_ptr<GraphBindingBase>> GraphBindings;

} // namespace FSMSADF

#endif
