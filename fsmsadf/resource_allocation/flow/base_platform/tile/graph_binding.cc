// GraphBindingBase: the tables taken over from a platform binding, the
// bind and unbind operations with their roll-back, the time-slice ranges
// and the Pareto quantities; ParetoQuantities: comparison, distance and
// report.
#include "fsmsadf/resource_allocation/flow/base_platform/tile/graph_binding.h"

#include <cmath>
#include <optional>
#include <utility>

#include "base/exception/exception.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/scenariograph.h"

namespace FSMSADF
{

namespace
{

// Walks the keys of a in map order; visit(a's value, b's value).
template <class Map, class Visit> bool forEachKey(const Map &a, const Map &b, Visit visit)
{
    for (const auto &[key, value] : a)
    {
        auto other = b.find(key);
        if (other == b.end())
            throw CException(RYVO_SOURCE_LOCATION + "Unequal dimensions.");
        if (!visit(value, other->second))
            return false;
    }
    return true;
}

template <class Map> void printEntries(std::ostream &out, const char *heading, const Map &entries)
{
    out << heading << std::endl;
    for (const auto &[component, value] : entries)
        out << "  " << component->template getTile<>()->getName() << "." << component->getName() << " -> "
            << value << std::endl;
}

} // namespace

bool ParetoQuantities::operator<=(const ParetoQuantities &other) const
{
    // b[k] < a[k] fails the test; NaN never compares smaller.
    auto notLarger = [](double a, double b) { return !(b < a); };
    return forEachKey(processing, other.processing, notLarger) && forEachKey(memory, other.memory, notLarger) &&
           forEachKey(communication, other.communication, notLarger);
}

double ParetoQuantities::distance(const ParetoQuantities &other) const
{
    double sum = 0;
    auto add = [&sum](double a, double b) {
        sum += std::pow(a - b, 2);
        return true;
    };
    forEachKey(processing, other.processing, add);
    forEachKey(memory, other.memory, add);
    forEachKey(communication, other.communication, add);
    return sum;
}

std::ostream &ParetoQuantities::print(std::ostream &out) const
{
    printEntries(out, "processing:", processing);
    printEntries(out, "memory:", memory);
    printEntries(out, "communication:", communication);
    return out;
}

GraphBindingBase::GraphBindingBase(const PlatformBinding *binding, CloneTag)
    : platformBinding(binding->clone(*binding))
{
}

GraphBindingBase::GraphBindingBase(const PlatformBinding *binding) : GraphBindingBase(binding, CloneTag())
{
    initFromPlatformBinding();
}

GraphBindingBase::~GraphBindingBase() = default;

GraphBindingBase *GraphBindingBase::clone() const
{
    GraphBindingBase *g = new GraphBindingBase(platformBinding.get(), CloneTag());
    copyTo(*g);
    return g;
}

void GraphBindingBase::copyTo(GraphBindingBase &target) const
{
    target.actorBindings = actorBindings;
    target.channelBindings = channelBindings;
    target.minTimeSlices = minTimeSlices;
    target.maxTimeSlices = maxTimeSlices;
    target.paretoQuantities = paretoQuantities;
}

void GraphBindingBase::initFromPlatformBinding()
{
    for (const auto &tb : platformBinding->getTileBindings())
    {
        for (const auto &pb : tb->getProcessorBindings())
            for (const auto &[s, actors] : pb->getActorBindings())
                for (Actor *a : actors)
                    actorBindings[s][a].processor = pb->getProcessor();

        MemoryBinding *mb = tb->getMemoryBinding();
        if (mb != nullptr)
        {
            for (const auto &[s, placed] : mb->getActorBindings())
                for (const MemoryBinding::ActorBinding &b : placed)
                {
                    ActorBinding &ab = actorBindings[s][b.actor];
                    ab.memory = b.memory;
                    ab.memoryNeed = b.actorMemory.get();
                }
            for (const auto &[s, placed] : mb->getChannelBindings())
                for (const MemoryBinding::ChannelBinding &b : placed)
                {
                    ChannelBinding &cb = channelBindings[s][b.channel];
                    switch (b.bufferLocation.getValue())
                    {
                    case BufferLocation::Src:
                        cb.srcMemory = b.memory;
                        break;
                    case BufferLocation::Dst:
                        cb.dstMemory = b.memory;
                        break;
                    default:
                        cb.memory = b.memory;
                        break;
                    }
                }
        }

        for (const auto &nb : tb->getNetworkInterfaceBindings())
        {
            for (const auto &[s, channels] : nb->getInChannels())
                for (Channel *c : channels)
                    channelBindings[s][c].dstNI = nb->getNetworkInterface();
            for (const auto &[s, channels] : nb->getOutChannels())
                for (Channel *c : channels)
                    channelBindings[s][c].srcNI = nb->getNetworkInterface();
        }
    }
    for (const auto &kb : platformBinding->getConnectionBindings())
        for (const auto &[s, channels] : kb->getChannelBindings())
            for (Channel *c : channels)
                channelBindings[s][c].connection = kb->getConnection();
}

// Tile bindings follow the platform's tile order, so the tile's id is its
// position; the scan is only a fall-back for bindings built otherwise.
TileBinding *GraphBindingBase::tileBindingOf(const Tile *t) const
{
    const PlatformBinding::TileBindings &tiles = platformBinding->getTileBindings();
    if (t->getId() < tiles.size() && tiles[t->getId()]->getTile() == t)
        return tiles[t->getId()].get();
    return platformBinding->getTileBinding(t);
}

ProcessorBinding *GraphBindingBase::getProcessorBinding(const Processor *p) const
{
    TileBinding *tb = tileBindingOf(p->getTile());
    const TileBinding::ProcessorBindings &ps = tb->getProcessorBindings();
    if (p->getId() < ps.size() && ps[p->getId()]->getProcessor() == p)
        return ps[p->getId()].get();
    return tb->getProcessorBinding(p);
}

MemoryBinding *GraphBindingBase::getMemoryBinding(const Memory *m) const
{
    MemoryBinding *mb = tileBindingOf(m->getTile())->getMemoryBinding();
    if (mb == nullptr)
        throw CException("Tile '" + m->getTile()->getName() + "' has no memory binding.");
    return mb;
}

NetworkInterfaceBinding *GraphBindingBase::getNetworkInterfaceBinding(const NetworkInterface *ni) const
{
    TileBinding *tb = tileBindingOf(ni->getTile());
    const TileBinding::NetworkInterfaceBindings &ns = tb->getNetworkInterfaceBindings();
    if (ni->getId() < ns.size() && ns[ni->getId()]->getNetworkInterface() == ni)
        return ns[ni->getId()].get();
    return tb->getNetworkInterfaceBinding(ni);
}

ConnectionBinding *GraphBindingBase::getConnectionBinding(const Connection *c) const
{
    const PlatformBinding::ConnectionBindings &cs = platformBinding->getConnectionBindings();
    if (c->getId() < cs.size() && cs[c->getId()]->getConnection() == c)
        return cs[c->getId()].get();
    return platformBinding->getConnectionBinding(c);
}

const ActorBinding *GraphBindingBase::findActorBinding(Scenario *s, const Actor *a) const
{
    auto scenario = actorBindings.find(s);
    if (scenario == actorBindings.end())
        return nullptr;
    auto entry = scenario->second.find(const_cast<Actor *>(a));
    return entry == scenario->second.end() ? nullptr : &entry->second;
}

const ChannelBinding *GraphBindingBase::findChannelBinding(Scenario *s, const Channel *c) const
{
    auto scenario = channelBindings.find(s);
    if (scenario == channelBindings.end())
        return nullptr;
    auto entry = scenario->second.find(const_cast<Channel *>(c));
    return entry == scenario->second.end() ? nullptr : &entry->second;
}

bool GraphBindingBase::bindActor(Scenario *s, Actor *a, const ActorBinding &b)
{
    if (b.processor == nullptr)
        throw CException("Actor '" + a->getName() + "' has no processor to be bound to.");
    ProcessorBinding *pb = getProcessorBinding(b.processor);
    // Without a memory the processor's tile holds the actor's needs: the
    // memory only chooses the tile.
    MemoryBinding *mb = getMemoryBinding(b.memory, b.processor);
    if (b.memory != nullptr && b.memory->getTile() != b.processor->getTile())
        throw CException("Not all elements belong to the same tile.");

    bool onProcessor = pb->hasActor(s, a);
    pb->addActor(s, a);
    if (!mb->addActor(s, a, Actor::ProcessorType(b.processor->getType())))
    {
        // Only what this call added goes; a place held before stays.
        if (!onProcessor)
            pb->removeActor(s, a);
        return false;
    }
    // A binding without a memory is recorded with the first memory of the
    // processor's tile, so that every bound actor names its tile's memory.
    ActorBinding &stored = actorBindings[s][a];
    stored = b;
    if (stored.memory == nullptr && !b.processor->getTile()->getMemories().empty())
        stored.memory = b.processor->getTile()->getMemories().front().get();
    return true;
}

MemoryBinding *GraphBindingBase::getMemoryBinding(const Memory *m, const Processor *p) const
{
    if (m != nullptr)
        return getMemoryBinding(m);
    MemoryBinding *mb = tileBindingOf(p->getTile())->getMemoryBinding();
    if (mb == nullptr)
        throw CException("Tile '" + p->getTile()->getName() + "' has no memory binding.");
    return mb;
}

size_t GraphBindingBase::unbindActor(Scenario *s, Actor *a)
{
    const ActorBinding *b = findActorBinding(s, a);
    if (b == nullptr)
        return 0;
    if (b->processor != nullptr)
        getProcessorBinding(b->processor)->removeActor(s, a);
    if (b->memory != nullptr || b->processor != nullptr)
        getMemoryBinding(b->memory, b->processor)->removeActor(s, a);
    return actorBindings[s].erase(a);
}

GraphBindingBase::ActorPlaceBefore GraphBindingBase::actorPlaceBefore(Scenario *s, Actor *a,
                                                                      const ActorBinding &b) const
{
    if (b.processor == nullptr)
        throw CException("Actor '" + a->getName() + "' has no processor to be bound to.");
    ActorPlaceBefore before{s, a, false, ActorBinding(), getProcessorBinding(b.processor), false,
                            getMemoryBinding(b.memory, b.processor), false};
    if (const ActorBinding *held = findActorBinding(s, a))
    {
        before.bound = true;
        before.binding = *held;
    }
    before.onProcessor = before.processor->hasActor(s, a);
    before.inMemory = before.memory->hasActor(s, a);
    return before;
}

void GraphBindingBase::restoreActorPlace(const ActorPlaceBefore &before)
{
    if (!before.onProcessor)
        before.processor->removeActor(before.scenario, before.actor);
    if (!before.inMemory)
        before.memory->removeActor(before.scenario, before.actor);
    if (before.bound)
        actorBindings[before.scenario][before.actor] = before.binding;
    else
        actorBindings[before.scenario].erase(before.actor);
}

bool GraphBindingBase::bindChannelToMemory(Scenario *s, Channel *c, const ChannelBinding &b)
{
    if (b.memory == nullptr)
        return false;
    if (!getMemoryBinding(b.memory)->addChannel(s, c, BufferLocation::Mem))
        return false;
    channelBindings[s][c] = b;
    return true;
}

bool GraphBindingBase::bindChannelToConnection(Scenario *s, Channel *c, const ChannelBinding &b)
{
    if (b.srcMemory == nullptr || b.srcNI == nullptr || b.dstMemory == nullptr || b.dstNI == nullptr ||
        b.connection == nullptr)
        return false;
    MemoryBinding *srcMemory = getMemoryBinding(b.srcMemory);
    NetworkInterfaceBinding *srcNI = getNetworkInterfaceBinding(b.srcNI);
    MemoryBinding *dstMemory = getMemoryBinding(b.dstMemory);
    NetworkInterfaceBinding *dstNI = getNetworkInterfaceBinding(b.dstNI);
    ConnectionBinding *connection = getConnectionBinding(b.connection);
    if (b.srcMemory->getTile() != b.srcNI->getTile() || b.dstMemory->getTile() != b.dstNI->getTile())
        throw CException("Memory and network interface do not belong to the same tile.");

    // What held the channel before the call keeps it on failure.
    const bool held[5] = {connection->hasChannel(s, c), srcMemory->hasChannel(s, c), srcNI->hasOutChannel(s, c),
                          dstMemory->hasChannel(s, c), dstNI->hasInChannel(s, c)};
    bool done[5] = {false, false, false, false, false};
    bool ok = (done[0] = connection->addChannel(s, c)) && (done[1] = srcMemory->addChannel(s, c, BufferLocation::Src)) &&
              (done[2] = srcNI->addOutChannel(s, c)) && (done[3] = dstMemory->addChannel(s, c, BufferLocation::Dst)) &&
              (done[4] = dstNI->addInChannel(s, c));
    if (ok)
    {
        channelBindings[s][c] = b;
        return true;
    }
    if (done[0] && !held[0])
        connection->removeChannel(s, c);
    if (done[1] && !held[1])
        srcMemory->removeChannel(s, c);
    if (done[2] && !held[2])
        srcNI->removeOutChannel(s, c);
    if (done[3] && !held[3])
        dstMemory->removeChannel(s, c);
    if (done[4] && !held[4])
        dstNI->removeInChannel(s, c);
    return false;
}

size_t GraphBindingBase::unbindChannel(Scenario *s, Channel *c)
{
    const ChannelBinding *b = findChannelBinding(s, c);
    if (b == nullptr)
        return 0;
    if (b->connection != nullptr)
        getConnectionBinding(b->connection)->removeChannel(s, c);
    if (b->dstNI != nullptr)
        getNetworkInterfaceBinding(b->dstNI)->removeInChannel(s, c);
    if (b->srcNI != nullptr)
        getNetworkInterfaceBinding(b->srcNI)->removeOutChannel(s, c);
    for (const Memory *m : {b->memory, b->srcMemory, b->dstMemory})
        if (m != nullptr)
            getMemoryBinding(m)->removeChannel(s, c);
    return channelBindings[s].erase(c);
}

int GraphBindingBase::getMinTimeSlice(Scenario *s, const Processor *p) const
{
    auto processor = minTimeSlices.find(p);
    if (processor == minTimeSlices.end())
        return 0;
    auto slice = processor->second.find(s);
    return slice == processor->second.end() ? 0 : slice->second;
}

void GraphBindingBase::setMinTimeSlice(Scenario *s, const Processor *p, int slice)
{
    minTimeSlices[p][s] = slice;
}

int GraphBindingBase::getMaxTimeSlice(Scenario *s, const Processor *p) const
{
    auto processor = maxTimeSlices.find(p);
    if (processor != maxTimeSlices.end())
    {
        auto slice = processor->second.find(s);
        if (slice != processor->second.end())
            return slice->second;
    }
    return getProcessorBinding(p)->getAvailableWheelsize(s);
}

void GraphBindingBase::setMaxTimeSlice(Scenario *s, const Processor *p, int slice)
{
    maxTimeSlices[p][s] = slice;
}

void GraphBindingBase::allocateTimeSlice(Scenario *s, const Processor *p, int slice)
{
    getProcessorBinding(p)->allocateTimeSlice(s, slice);
}

int GraphBindingBase::getTimeSlice(Scenario *s, const Processor *p) const
{
    return getProcessorBinding(p)->getAllocatedTimeSlice(s);
}

void GraphBindingBase::computeParetoQuantities(const RepetitionVectors &repetitionVectors, bool fromTimeSlices)
{
    if (!fromTimeSlices && !(loadCounts == repetitionVectors))
    {
        loads.clear();
        loadCounts = repetitionVectors;
    }
    ParetoQuantities &q = paretoQuantities;
    q.processing.clear();
    q.memory.clear();
    q.communication.clear();
    double total = 0;

    for (const auto &tb : platformBinding->getTileBindings())
    {
        for (const auto &pb : tb->getProcessorBindings())
        {
            const Processor *p = pb->getProcessor();
            double load = 0;
            if (fromTimeSlices)
            {
                // The share of the wheel averaged over the scenarios that
                // have a slice (0/0 without any).
                for (const auto &[s, slice] : pb->getTimeSlices())
                    load += double(slice);
                unsigned int wheels = unsigned(pb->getTimeSlices().size()) * unsigned(p->getWheelsize());
                load /= double(wheels);
            }
            else
                load = processingLoad(*pb, p);
            q.processing[p] = load;
            total += load;
        }

        if (MemoryBinding *mb = tb->getMemoryBinding())
            for (const auto &m : *mb->getMemories())
                q.memory[m.get()] = double(mb->getMaxAllocatedMemorySize(m.get())) / double(m->getSize());

        for (const auto &nb : tb->getNetworkInterfaceBindings())
        {
            const NetworkInterface *ni = nb->getNetworkInterface();
            q.communication[ni] = (nb->getMaxAllocatedInBandwidth() + nb->getMaxAllocatedOutBandwidth()) /
                                  (ni->getInBandwidth() + ni->getOutBandwidth());
        }
    }
    for (auto &entry : q.processing)
        entry.second /= total;
}

namespace
{
constexpr uint64_t exactDoubles = uint64_t(1) << 53;

// What one actor adds to the processing load of a processor of the type in
// the scenario: its execution time there (in 64 bits, so that large times
// cannot wrap) times its repetition count, 0 without one. Empty when the
// actor has no execution time for the type: the scan of the lists then
// reports it as it always did.
std::optional<int64_t> loadTerm(const GraphBindingBase::RepetitionVectors &repetitionVectors, Scenario *s,
                                const Actor *a, const CString &type)
{
    for (const Actor::ProcessorType &t : a->getProcessorTypes())
        if (t.type == type)
        {
            const int *time = t.executionTimes.findWithFallback(s, a->getDefaultScenario());
            if (time == nullptr)
                return std::nullopt;
            int64_t count = 0;
            auto rv = repetitionVectors.find(s);
            if (rv != repetitionVectors.end() && a->getId() < rv->second.size())
                count = rv->second[a->getId()];
            return int64_t(*time) * count;
        }
    return std::nullopt;
}

uint64_t magnitudeOf(int64_t term)
{
    return term < 0 ? uint64_t(0) - uint64_t(term) : uint64_t(term);
}
} // namespace

double GraphBindingBase::processingLoad(ProcessorBinding &pb, const Processor *p)
{
    ProcessorLoad &l = loads[&pb];
    bool known = pb.takeActorChanges(loadChanges);
    if (l.kept && known)
    {
        for (const ProcessorBinding::ActorChange &c : loadChanges)
        {
            std::optional<int64_t> term = loadTerm(loadCounts, c.scenario, c.actor, p->getType());
            uint64_t m = term ? magnitudeOf(*term) : 0;
            if (!term || m > exactDoubles || (c.added ? l.magnitude + m > exactDoubles : m > l.magnitude))
            {
                l.kept = false;
                break;
            }
            l.total += c.added ? *term : -*term;
            l.magnitude = c.added ? l.magnitude + m : l.magnitude - m;
        }
        if (l.kept)
            return double(l.total);
    }

    // Processing time one iteration of every scenario asks of p; in 64
    // bits, so that large times cannot wrap. Counted in doubles as the
    // quantities always were, beside the exact total.
    l = ProcessorLoad();
    bool exact = true;
    double load = 0;
    for (const auto &[s, actors] : std::as_const(pb).getActorBindings())
    {
        auto rv = loadCounts.find(s);
        for (const Actor *a : actors)
        {
            int64_t count = 0;
            if (rv != loadCounts.end() && a->getId() < rv->second.size())
                count = rv->second[a->getId()];
            int64_t term = int64_t(a->getExecutionTime(s, p->getType())) * count;
            load += double(term);
            uint64_t m = magnitudeOf(term);
            exact = exact && m <= exactDoubles && l.magnitude + m <= exactDoubles;
            if (exact)
            {
                l.total += term;
                l.magnitude += m;
            }
        }
    }
    l.kept = exact;
    return load;
}

bool GraphBindingBase::dominates(const GraphBindingBase &other) const
{
    return paretoQuantities <= other.paretoQuantities;
}

} // namespace FSMSADF
