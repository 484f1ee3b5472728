// TileBindingAlgoBase: input checks, the starting binding, the look-up
// tables, the bandwidth and delay estimates, the binding of actors and
// channels to tiles with the pruning of candidates, and the throughput
// check; the operations that only a platform type can do throw in the base
// class.
#include "fsmsadf/resource_allocation/flow/base_platform/tile/binding.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <set>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/resource_allocation/flow/base_platform/time_slice_allocation.h"

namespace FSMSADF
{

TileBindingAlgoBase::TileBindingAlgoBase()
    : applicationGraph(nullptr), platformGraph(nullptr), platformBindings(nullptr)
{
}

TileBindingAlgoBase::~TileBindingAlgoBase() = default;

void TileBindingAlgoBase::init()
{
    if (applicationGraph == nullptr)
        throw CException("No application graph given.");
    if (platformGraph == nullptr)
        throw CException("No platform graph given.");
    if (platformBindings == nullptr)
        throw CException("No list of platform bindings given.");
    if (!applicationGraph->hasIsolatedScenarios())
        throw CException("Graph has no isolated scenarios.");
    addInitialPlatformBindingWhenEmpty(*platformBindings, platformGraph, applicationGraph);
    buildTables();
}

void TileBindingAlgoBase::buildTables()
{
    repetitionVectors.clear();
    actorsByName.clear();
    scenariosOfActor.clear();
    processorsOfActor.clear();
    channelsByName.clear();
    scenariosOfChannel.clear();
    channelsOfActorName.clear();

    const Graph::Scenarios &scenarios = applicationGraph->getScenarios();
    for (Scenario *s : scenarios)
        repetitionVectors[s] = computeScenarioRepetitionVector(scenarioGraphOf(s), s);

    for (Scenario *s : scenarios)
        for (const auto &a : scenarioGraphOf(s)->getActors())
        {
            actorsByName[a->getName()].push_back(a.get());
            scenariosOfActor[a.get()].insert(s);
        }

    // An actor name that occurs in several scenarios is served only by the
    // processor types that all its actors support.
    for (const auto &[name, actors] : actorsByName)
    {
        std::set<CString> types;
        for (const auto &t : actors.front()->getProcessorTypes())
            types.insert(t.type);
        for (auto a = std::next(actors.begin()); a != actors.end(); ++a)
        {
            std::set<CString> own;
            for (const auto &t : (*a)->getProcessorTypes())
                if (types.count(t.type) != 0)
                    own.insert(t.type);
            types.swap(own);
        }
        for (const auto &tile : platformGraph->getTiles())
            for (const auto &p : tile->getProcessors())
                if (types.count(p->getType()) != 0)
                    processorsOfActor[name].push_back(p.get());
    }

    for (Scenario *s : scenarios)
        for (const auto &c : scenarioGraphOf(s)->getChannels())
        {
            channelsByName[c->getName()].push_back(c.get());
            scenariosOfChannel[c.get()].insert(s);
        }

    // Walking the names in order keeps each actor's list in name order.
    for (auto entry = channelsByName.cbegin(); entry != channelsByName.cend(); ++entry)
        for (const Channel *c : entry->second)
            for (const CString &actor : {c->getSrcActor()->getName(), c->getDstActor()->getName()})
            {
                std::vector<ChannelsByName::const_iterator> &names = channelsOfActorName[actor];
                if (names.empty() || names.back() != entry)
                    names.push_back(entry);
            }
}

PlatformBinding *TileBindingAlgoBase::getPlatformBinding(const CString &name) const
{
    return findPlatformBinding(platformBindings, name);
}

PlatformBinding *TileBindingAlgoBase::getInitialPlatformBinding() const
{
    return findInitialPlatformBinding(platformBindings);
}

GraphBindingBase *TileBindingAlgoBase::createGraphBinding(PlatformBinding *binding)
{
    return new GraphBindingBase(binding);
}

bool TileBindingAlgoBase::constructTileSchedules(unsigned int)
{
    throw CException("FSMSADF::TileBindingAlgoBase::constructTileSchedules: This should be implemented in the "
                     "platform specific implementation");
}

bool TileBindingAlgoBase::checkThroughputConstraint(PlatformBinding *binding)
{
    double thr = analyzeThroughput(binding);
    logMsg("Throughput of binding: " + CString(thr), 0, std::cerr);
    // A throughput that is not a number was never measured, so it does not
    // meet any constraint.
    if (std::isnan(thr) || thr < applicationGraph->getThroughputConstraint())
    {
        logInfo("Binding does not meet throughput constraint.", 0, std::cerr);
        return false;
    }
    logInfo("Binding satisfies throughput constraint.", 0, std::cerr);
    return true;
}

double TileBindingAlgoBase::analyzeThroughput(PlatformBinding *)
{
    throw CException("FSMSADF::TileBindingAlgoBase::analyzeThroughput: This function should be implemented by "
                     "the platform specific implementation");
}

namespace
{

// Bytes one iteration of the scenario moves over the channel: rate x
// repetition count x token size. In 64 bits, so that large products do not
// wrap; a product beyond 64 bits is taken as a double.
double bytesPerIteration(unsigned int rate, int repetitions, unsigned int tokenSize)
{
    uint64_t count = uint64_t(unsigned(repetitions));
    uint64_t product = 0;
    if (!__builtin_mul_overflow(uint64_t(rate), count, &product) &&
        !__builtin_mul_overflow(product, uint64_t(tokenSize), &product))
        return double(product);
    return double(rate) * double(count) * double(tokenSize);
}

} // namespace

namespace
{
PlatformBindings &listOf(PlatformBindings *bindings)
{
    if (bindings == nullptr)
        throw CException("No list of platform bindings given.");
    return *bindings;
}
} // namespace

bool TileBindingAlgoBase::estimateBandwidthConstraints()
{
    for (const auto &binding : listOf(platformBindings))
    {
        if (binding->isInitial())
            continue;
        logMsg("Estimate bandwidth for binding '" + binding->getName() + "'", 0, std::cerr);
        for (Scenario *s : applicationGraph->getScenarios())
        {
            ScenarioGraph *sg = s->getScenarioGraph();
            RepetitionVector rv = computeScenarioRepetitionVector(sg, s);
            ScenarioBindingConstraints *constraints = binding->getConstraints()->getConstraints(s);
            for (const auto &c : sg->getChannels())
            {
                double bytes = bytesPerIteration(c->getSrcPort()->getRate(s), rv[c->getSrcActor()->getId()],
                                                 c->getTokenSize(s));
                double bandwidth = bytes * applicationGraph->getThroughputConstraint();
                constraints->getConstraints(c.get())->setBandwidth(bandwidth);
                logMsg("Bandwidth channel '" + c->getName() + "' in scenario graph '" + sg->getName() +
                           "': " + CString(bandwidth) + " bytes/time-units",
                       0, std::cerr);
            }
        }
    }
    return true;
}

bool TileBindingAlgoBase::estimateConnectionDelay()
{
    for (const auto &binding : listOf(platformBindings))
    {
        if (binding->isInitial())
            continue;
        logInfo("Estimate connection delay for binding '" + binding->getName() + "'", 0, std::cerr);
        for (Scenario *s : applicationGraph->getScenarios())
        {
            ScenarioGraph *sg = s->getScenarioGraph();
            ScenarioBindingConstraints *constraints = binding->getConstraints()->getConstraints(s);
            for (const auto &c : sg->getChannels())
            {
                constraints->getConstraints(c.get())->setDelay(0);
                logMsg("Delay of channel '" + c->getName() + "' in scenario graph '" + sg->getName() +
                           "': 0 time-units",
                       0, std::cerr);
            }
        }
    }
    return true;
}

// When no candidate is left, one line says what left none: the actor
// without an extension, the channel that dropped the last candidate, or
// the bound on the candidates.
bool TileBindingAlgoBase::bindGraphToTiles(unsigned int maxNrBindings)
{
    GraphBindings partial;
    CString noneLeft;
    // The channels that every actor step binds again, besides those at the
    // actor just placed.
    std::set<CString> unsettled;
    for (const auto &pb : listOf(platformBindings))
    {
        if (pb->isInitial())
            continue;
        logMsg("Creating tile binding for binding '" + pb->getName() + "'", 0, std::cerr);
        if (pinnedPlacesFit(*pb))
        {
            partial.emplace_back(createGraphBinding(pb.get()));
            addUnsettledChannels(partial.back().get(), unsettled);
        }
        else
            noneLeft = "the places that the starting mapping fixes in binding '" + pb->getName() +
                       "' no longer fit";
        std::list<CString> order = computeActorBindingOrder();
        bool firstStep = true;
        for (const CString &name : order)
        {
            if (partial.empty())
            {
                logWarning("No candidate binding left: " + noneLeft + ".", 0, std::cerr);
                return false;
            }
            std::optional<ActorBinding> held;
            if (const ActorBinding *b = findActorBinding(partial.front().get(), name))
                held = *b;
            // The first step also takes the new candidate's channels that
            // the starting mapping left between placed actors.
            std::vector<ChannelsByName::const_iterator> channels;
            if (firstStep)
                for (auto entry = channelsByName.cbegin(); entry != channelsByName.cend(); ++entry)
                    channels.push_back(entry);
            else
                channels = channelsAfterPlacing(name, unsettled);
            if (firstStep || !unsettled.empty())
                placeActorByCopies(name, channels, partial, maxNrBindings, held, noneLeft);
            else
                placeActorInPlace(name, channels, partial, maxNrBindings, held, noneLeft);
            firstStep = false;
        }
    }
    if (partial.empty() && !noneLeft.empty())
        logWarning("No candidate binding left: " + noneLeft + ".", 0, std::cerr);
    storeGraphBindings(partial);
    return true;
}

namespace
{

// Leaves the candidates that no other dominates (of equal ones the last),
// then at most maxNrBindings mutually distant ones; notes why none is left
// when the bound is 0. One rule for graph bindings and for the records of
// extensions tried in place.
template <class List, class Quantities> void keepUndominated(List &items, Quantities quantitiesOf)
{
    List kept;
    while (!items.empty())
    {
        auto b = std::move(items.front());
        items.pop_front();
        bool dominated = false;
        for (auto k = kept.begin(); k != kept.end();)
        {
            if (quantitiesOf(b) <= quantitiesOf(*k))
            {
                k = kept.erase(k);
                continue;
            }
            if (quantitiesOf(*k) <= quantitiesOf(b))
            {
                dominated = true;
                break;
            }
            ++k;
        }
        if (!dominated)
            kept.push_back(std::move(b));
    }
    items.swap(kept);
}

template <class List, class Quantities, class Name>
void keepDiverse(List &items, unsigned int maxNrBindings, Quantities quantitiesOf, Name nameOf)
{
    if (items.size() <= maxNrBindings)
        return;
    std::map<CString, double> dist;
    std::map<CString, typename List::iterator> byName;
    for (auto b = items.begin(); b != items.end(); ++b)
    {
        CString name = nameOf(*b);
        dist[name] = std::numeric_limits<double>::infinity();
        byName[name] = b;
    }

    List chosenList;
    while (chosenList.size() < maxNrBindings && !dist.empty())
    {
        // The largest distance; of equal ones the first name.
        auto best = dist.begin();
        for (auto d = dist.begin(); d != dist.end(); ++d)
            if (d->second > best->second)
                best = d;
        typename List::iterator chosen = byName.at(best->first);
        const ParetoQuantities &q = quantitiesOf(*chosen);
        for (const auto &b : items)
        {
            double d = quantitiesOf(b).distance(q);
            double &current = dist[nameOf(b)];
            if (d < current)
                current = d;
        }
        dist.erase(best);
        chosenList.splice(chosenList.end(), items, chosen);
    }
    items.swap(chosenList);
}

template <class List, class Quantities, class Name>
void prune(List &items, unsigned int maxNrBindings, Quantities quantitiesOf, Name nameOf, CString &noneLeft)
{
    keepUndominated(items, quantitiesOf);
    bool hadCandidates = !items.empty();
    keepDiverse(items, maxNrBindings, quantitiesOf, nameOf);
    if (hadCandidates && items.empty())
        noneLeft = "the maximal number of bindings is 0";
}

const ParetoQuantities &quantitiesOfBinding(const std::unique_ptr<GraphBindingBase> &g)
{
    return g->getParetoQuantities();
}

CString nameOfBinding(const std::unique_ptr<GraphBindingBase> &g)
{
    return g->getPlatformBinding()->getName();
}

} // namespace

bool TileBindingAlgoBase::bindChannelNames(GraphBindingBase *g,
                                           const std::vector<ChannelsByName::const_iterator> &channels,
                                           CString &failedAt, std::vector<ChannelsByName::const_iterator> *newlyBound)
{
    for (ChannelsByName::const_iterator entry : channels)
    {
        bool unbound = newlyBound != nullptr && findChannelBinding(g, entry->first) == nullptr;
        if (!bindChannels(entry->first, g))
        {
            failedAt = entry->first;
            return false;
        }
        if (unbound && findChannelBinding(g, entry->first) != nullptr)
            newlyBound->push_back(entry);
    }
    return true;
}

void TileBindingAlgoBase::placeActorByCopies(const CString &name,
                                             const std::vector<ChannelsByName::const_iterator> &channels,
                                             GraphBindings &partial, unsigned int maxNrBindings,
                                             const std::optional<ActorBinding> &held, CString &noneLeft)
{
    extendPartialBindings(name, partial);
    if (partial.empty())
        noneLeft = whyNoPlace(name, held);
    std::unique_ptr<GraphBindingBase> lastDropped;
    CString droppedAt;
    for (auto g = partial.begin(); g != partial.end();)
    {
        if (!bindChannelNames(g->get(), channels, droppedAt, nullptr))
        {
            lastDropped = std::move(*g);
            g = partial.erase(g);
            continue;
        }
        (*g)->computeParetoQuantities(repetitionVectors, false);
        ++g;
    }
    if (partial.empty() && lastDropped)
        noneLeft = whyChannelUnbound(lastDropped.get(), droppedAt);
    prune(partial, maxNrBindings, quantitiesOfBinding, nameOfBinding, noneLeft);
}

// The same steps as placeActorByCopies, in the same order, but each
// extension is tried on its partial binding itself and undone again; only
// its name and Pareto quantities are kept. The extensions that the pruning
// keeps are then built once more: on the partial binding itself for the
// last one kept from it, on a clone for any other. Undoing is exact: every
// channel bound in a try was unbound before it (no channel is bound in part
// by the starting mapping here), so unbinding it and restoring the actor's
// places leaves the partial binding as it was.
void TileBindingAlgoBase::placeActorInPlace(const CString &name,
                                            const std::vector<ChannelsByName::const_iterator> &channels,
                                            GraphBindings &partial, unsigned int maxNrBindings,
                                            const std::optional<ActorBinding> &held, CString &noneLeft)
{
    struct Extension
    {
        size_t parent;
        ActorBinding place;
        CString name;
        ParetoQuantities quantities;
    };
    std::vector<GraphBindingBase *> parents;
    for (const auto &g : partial)
        parents.push_back(g.get());
    std::list<Extension> extensions;
    bool placed = false;
    std::optional<Extension> lastDropped;
    CString droppedAt;
    unsigned int named = 0;
    Actor *first = actorsByName.at(name).front();
    for (size_t i = 0; i < parents.size(); i++)
    {
        GraphBindingBase *g = parents[i];
        for (const ActorPlace &place : candidateActorPlaces(g, first))
        {
            std::list<GraphBindingBase::ActorPlaceBefore> before;
            if (!bindActorRecording(g, name, place.binding, before))
                continue;
            placed = true;
            Extension e{i, place.binding, CString(named + place.places - 1), ParetoQuantities()};
            named += place.places;
            std::vector<ChannelsByName::const_iterator> bound;
            if (bindChannelNames(g, channels, droppedAt, &bound))
            {
                g->computeParetoQuantities(repetitionVectors, false);
                e.quantities = g->getParetoQuantities();
                extensions.push_back(std::move(e));
            }
            else
                lastDropped = std::move(e);
            for (auto c = bound.rbegin(); c != bound.rend(); ++c)
                unbindChannel(g, (*c)->first);
            for (auto b = before.rbegin(); b != before.rend(); ++b)
                g->restoreActorPlace(*b);
        }
    }
    if (!placed)
        noneLeft = whyNoPlace(name, held);
    if (extensions.empty() && lastDropped)
    {
        std::unique_ptr<GraphBindingBase> dropped(parents[lastDropped->parent]->clone());
        CString at;
        if (!bindActor(dropped.get(), name, lastDropped->place) || bindChannelNames(dropped.get(), channels, at, nullptr))
            throw CException(RYVO_SOURCE_LOCATION + "A dropped extension binds otherwise when built again.");
        noneLeft = whyChannelUnbound(dropped.get(), droppedAt);
    }
    prune(
        extensions, maxNrBindings, [](const Extension &e) -> const ParetoQuantities & { return e.quantities; },
        [](const Extension &e) { return e.name; }, noneLeft);

    std::vector<unsigned int> uses(parents.size(), 0);
    for (const Extension &e : extensions)
        uses[e.parent]++;
    std::vector<GraphBindings::iterator> owners;
    for (auto g = partial.begin(); g != partial.end(); ++g)
        owners.push_back(g);
    GraphBindings kept;
    for (const Extension &e : extensions)
    {
        std::unique_ptr<GraphBindingBase> c;
        if (--uses[e.parent] == 0)
            c = std::move(*owners[e.parent]);
        else
            c.reset(parents[e.parent]->clone());
        CString at;
        if (!bindActor(c.get(), name, e.place) || !bindChannelNames(c.get(), channels, at, nullptr))
            throw CException(RYVO_SOURCE_LOCATION + "A kept extension does not bind when built again.");
        c->getPlatformBinding()->setName(e.name);
        c->getParetoQuantities() = e.quantities;
        kept.push_back(std::move(c));
    }
    partial.swap(kept);
}

// After a step every other channel is either bound alike in all its
// scenarios (binding it again changes nothing) or unbound with an actor on
// no processor (it has no candidate yet); placing an actor changes that
// only for the channels at the actor. A channel is bound otherwise only by
// the starting mapping: those stay in `unsettled`.
std::vector<TileBindingAlgoBase::ChannelsByName::const_iterator>
TileBindingAlgoBase::channelsAfterPlacing(const CString &actorName, const std::set<CString> &unsettled) const
{
    std::vector<ChannelsByName::const_iterator> channels;
    auto own = channelsOfActorName.find(actorName);
    if (own != channelsOfActorName.end())
        channels = own->second;
    if (unsettled.empty())
        return channels;
    for (const CString &name : unsettled)
        channels.push_back(channelsByName.find(name));
    std::sort(channels.begin(), channels.end(),
              [](ChannelsByName::const_iterator a, ChannelsByName::const_iterator b) { return a->first < b->first; });
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    return channels;
}

void TileBindingAlgoBase::addUnsettledChannels(const GraphBindingBase *g, std::set<CString> &unsettled) const
{
    for (const auto &[name, channels] : channelsByName)
        if (findChannelBinding(g, name) != nullptr && !channelBoundAlike(name, g))
            unsettled.insert(name);
}

namespace
{
CString nameOf(const Memory *m)
{
    return m->getTile()->getName() + "." + m->getName();
}
CString nameOf(const NetworkInterface *ni)
{
    return ni->getTile()->getName() + "." + ni->getName();
}
} // namespace

// The memories and interfaces of the binding hold only what the starting
// mapping fixed, now with the buffer sizes and bandwidths of states 3
// and 4. Each pinned buffer and channel must pass the test it would pass
// if it were placed anew; a memory that holds pinned actor needs must
// still hold all it holds. What fails is reported once per run.
bool TileBindingAlgoBase::pinnedPlacesFit(PlatformBinding &pb)
{
    bool fits = true;
    auto report = [&](const CString &key, const CString &text) {
        fits = false;
        if (warnedPlaces.insert(key).second)
            logWarning(text, 0, std::cerr);
    };
    for (const auto &tb : pb.getTileBindings())
    {
        MemoryBinding *mb = tb->getMemoryBinding();
        if (mb != nullptr)
        {
            for (const auto &[s, buffers] : mb->getChannelBindings())
                for (const MemoryBinding::ChannelBinding &b : buffers)
                {
                    MemoryBinding::Fit fit = mb->placedChannelFit(s, b);
                    if (!fit.fits)
                        report("buffer " + b.channel->getName() + " " + b.bufferLocation.toString(),
                               "Pinned buffer of channel '" + b.channel->getName() + "' at '" +
                                   b.bufferLocation.toString() + "' no longer fits in memory '" + nameOf(b.memory) +
                                   "' in scenario '" + s->getName() + "': it needs " + CString(fit.need) + ", " +
                                   CString(fit.free) + " is free.");
                }
            for (const auto &[s, needs] : mb->getActorBindings())
                for (const MemoryBinding::ActorBinding &b : needs)
                {
                    uint64_t used = mb->getAllocatedMemorySize(s, b.memory);
                    uint64_t others = mb->getMemorySizeUsedForOtherGraphs(b.memory);
                    uint64_t free = others >= b.memory->getSize() ? 0 : b.memory->getSize() - others;
                    if (used > free)
                        report("need " + b.actor->getName() + " " + nameOf(b.memory),
                               "Memory '" + nameOf(b.memory) + "' no longer holds the pinned needs of actor '" +
                                   b.actor->getName() + "' in scenario '" + s->getName() + "': it needs " +
                                   CString(used) + ", " + CString(free) + " is free.");
                }
        }
        for (const auto &nb : tb->getNetworkInterfaceBindings())
            for (bool incoming : {true, false})
                for (const auto &[s, channels] : incoming ? nb->getInChannels() : nb->getOutChannels())
                    for (Channel *c : channels)
                    {
                        NetworkInterfaceBinding::Fit fit =
                            incoming ? nb->placedInChannelFit(s, c) : nb->placedOutChannelFit(s, c);
                        CString side = incoming ? "in" : "out";
                        if (!fit.fits)
                            report("channel " + c->getName() + " " + side,
                                   "Pinned channel '" + c->getName() + "' no longer fits on network interface '" +
                                       nameOf(nb->getNetworkInterface()) + "' (" + side + ") in scenario '" +
                                       s->getName() + "': it needs bandwidth " + CString(fit.need) +
                                       " and a connection, " + CString(fit.freeBandwidth) + " and " +
                                       CString(fit.freeConnections) + " connections are free (one must stay free).");
                    }
    }
    return fits;
}

CString TileBindingAlgoBase::whyNoPlace(const CString &actorName, const std::optional<ActorBinding> &held) const
{
    CString what = "actor '" + actorName + "' has no place: ";
    std::set<const Tile *, CreationOrder<Tile>> tiles;
    auto processors = processorsOfActor.find(actorName);
    if (held && held->processor != nullptr)
        tiles.insert(held->processor->getTile());
    else if (processors != processorsOfActor.end())
        for (Processor *p : processors->second)
            if (!held || held->memory == nullptr || held->memory->getTile() == p->getTile())
                tiles.insert(p->getTile());
    if (tiles.empty())
    {
        std::set<CString> types;
        for (Actor *a : actorsByName.at(actorName))
            for (const auto &t : a->getProcessorTypes())
                types.insert(t.type);
        CString list;
        for (const CString &t : types)
            list += (list.empty() ? "" : ", ") + t;
        CString where;
        if (held && held->memory != nullptr)
            where = " on tile '" + held->memory->getTile()->getName() + "', where the starting mapping puts it";
        return what + "no processor of its types (" + list + ")" + where;
    }
    CString list;
    for (const Tile *t : tiles)
        list += (list.empty() ? "'" : ", '") + t->getName() + "'";
    return what + "memory exhausted: its needs fit in no memory of tile " + list;
}

// Tries the channel's first candidate on the dropped binding once more,
// reservation by reservation, to name the first that fails.
CString TileBindingAlgoBase::whyChannelUnbound(GraphBindingBase *g, const CString &channelName) const
{
    CString what = "channel '" + channelName + "' has no binding: ";
    Channel *first = channelsByName.at(channelName).front();
    std::list<ChannelBinding> candidates = getCandidateChannelBindings(g, first);
    if (candidates.empty())
    {
        if (!isActorOnProcessor(g, first->getSrcActor()->getName()) ||
            !isActorOnProcessor(g, first->getDstActor()->getName()))
            return what + "an actor of it is on no processor";
        Tile *st = getActorBinding(g, first->getSrcActor()->getName()).processor->getTile();
        Tile *dt = getActorBinding(g, first->getDstActor()->getName()).processor->getTile();
        if (st->getMemories().empty() || dt->getMemories().empty())
            return what + "tile '" + (st->getMemories().empty() ? st : dt)->getName() + "' has no memory";
        return what + "no connection joins tile '" + st->getName() + "' to tile '" + dt->getName() + "'";
    }
    const ChannelBinding &cb = candidates.front();
    if (cb.connection == nullptr ? cb.memory == nullptr
                                 : (cb.srcMemory == nullptr || cb.srcNI == nullptr || cb.dstMemory == nullptr ||
                                    cb.dstNI == nullptr))
        return what + "the starting mapping fixes only part of its place";
    GraphBindingConstraints *constraints = g->getPlatformBinding()->getConstraints();
    auto buffer = [&](Scenario *s, Channel *c, const Memory *m, BufferLocation l) -> CString {
        if (g->getMemoryBinding(m)->addChannel(s, c, l))
            return "";
        unsigned int size = constraints->getConstraints(s)->getConstraints(c)->getBufferSize()[l.getValue()];
        return what + "memory exhausted: no memory of tile '" + m->getTile()->getName() + "' takes its '" +
               l.toString() + "' buffer of " + CString(size) + " tokens in scenario '" + s->getName() + "'";
    };
    auto link = [&](Scenario *s, Channel *c, const NetworkInterface *ni, bool incoming) -> CString {
        NetworkInterfaceBinding *nb = g->getNetworkInterfaceBinding(ni);
        if (incoming ? nb->addInChannel(s, c) : nb->addOutChannel(s, c))
            return "";
        double need = constraints->getConstraints(s)->getConstraints(c)->getBandwidth();
        double free = incoming ? nb->getAvailableInBandwidth(s) : nb->getAvailableOutBandwidth(s);
        unsigned int connections = incoming ? nb->getAvailableNrInConnections(s) : nb->getAvailableNrOutConnections(s);
        return what + "connections exhausted: network interface '" + nameOf(ni) + "' (" +
               (incoming ? "in" : "out") + ") has bandwidth " + CString(free) + " and " + CString(connections) +
               " connections free (one must stay free) in scenario '" + s->getName() + "', it needs bandwidth " +
               CString(need) + " and a connection";
    };
    for (Channel *c : channelsByName.at(channelName))
        for (Scenario *s : scenariosOfChannel.at(c))
        {
            CString why = cb.connection == nullptr ? buffer(s, c, cb.memory, BufferLocation::Mem) : "";
            if (why.empty() && cb.connection != nullptr)
            {
                g->getConnectionBinding(cb.connection)->addChannel(s, c);
                for (CString step : {buffer(s, c, cb.srcMemory, BufferLocation::Src), link(s, c, cb.srcNI, false),
                                     buffer(s, c, cb.dstMemory, BufferLocation::Dst), link(s, c, cb.dstNI, true)})
                    if (why.empty())
                        why = step;
            }
            if (!why.empty())
                return why;
        }
    return what + "its bindings do not fit";
}

std::map<Scenario *, unsigned int, CreationOrder<Scenario>> TileBindingAlgoBase::countStatesPerScenario(Graph *g) const
{
    std::map<Scenario *, unsigned int, CreationOrder<Scenario>> counts;
    if (g->getFSM() == nullptr)
    {
        counts[g->getDefaultScenario()] = 1;
        return counts;
    }
    for (const auto &state : g->getFSM()->getStates())
        counts[state->getScenario()]++;
    return counts;
}

std::list<Scenario *> TileBindingAlgoBase::orderScenariosByNrStates(Graph *g) const
{
    std::map<Scenario *, unsigned int, CreationOrder<Scenario>> counts = countStatesPerScenario(g);
    std::list<Scenario *> order;
    for (const auto &[s, n] : counts)
    {
        auto at = order.begin();
        while (at != order.end() && counts[*at] > n)
            ++at;
        order.insert(at, s);
    }
    return order;
}

std::list<CString> TileBindingAlgoBase::computeActorBindingOrder()
{
    std::map<Scenario *, unsigned int, CreationOrder<Scenario>> U = countStatesPerScenario(applicationGraph);
    unsigned int maxU = 0;
    for (const auto &entry : U)
        maxU = std::max(maxU, entry.second);
    if (maxU == 0)
        throw CException(RYVO_SOURCE_LOCATION + "max cannot be zero.");

    unsigned int maxR = 0;
    for (const auto &entry : repetitionVectors)
        for (int r : entry.second)
            maxR = std::max(maxR, unsigned(r));
    if (maxR == 0)
        throw CException(RYVO_SOURCE_LOCATION + "max cannot be zero.");

    std::map<const Actor *, int, CreationOrder<Actor>> E;
    int maxE = 0;
    for (Scenario *s : applicationGraph->getScenarios())
        for (const auto &a : s->getScenarioGraph()->getActors())
        {
            int e = 0;
            for (const auto &t : a->getProcessorTypes())
                e = std::max(e, a->getExecutionTime(s, t.type));
            E[a.get()] = e;
            maxE = std::max(maxE, e);
        }
    if (maxE == 0)
        throw CException(RYVO_SOURCE_LOCATION + "max cannot be zero.");

    std::map<CString, double> weight;
    for (const auto &[name, actors] : actorsByName)
    {
        double w = 0.0;
        for (Actor *a : actors)
            for (Scenario *s : scenariosOfActor[a])
            {
                auto u = U.find(s);
                double states = u == U.end() ? 0.0 : double(u->second);
                const RepetitionVector &rv = repetitionVectors[s];
                double r = a->getId() < rv.size() ? double(rv[a->getId()]) : 0.0;
                w += (double(E[a]) / double(maxE)) * ((r / double(maxR)) * (states / double(maxU)));
            }
        weight[name] = w;
    }

    // By decreasing weight, ties in descending name order: the order that
    // inserting the names in ascending order, each before the first name of
    // no larger weight, gives, sorted at once instead of one walk a name.
    // Every weight is finite (each maximum is above 0), so the comparison
    // is a strict order.
    std::vector<std::pair<CString, double>> ranked(weight.begin(), weight.end());
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.second > b.second || (a.second == b.second && b.first < a.first);
    });
    std::list<CString> order;
    for (const auto &entry : ranked)
        order.push_back(entry.first);
    return order;
}

// Each candidate is tried on g itself: a success is cloned into the new
// list and then undone on g, a failure leaves g as it was. So only the
// extensions that are kept are ever cloned, and every candidate starts
// from the same partial binding.
//
// A candidate stands for the places on its processor that differ only in
// the memory; those bind alike, and the pruning would keep the last of
// them. So a kept candidate takes the name that last place would have,
// and the count goes on past all of them.
void TileBindingAlgoBase::extendPartialBindings(const CString &actorName, GraphBindings &partialBindings)
{
    GraphBindings extended;
    unsigned int named = 0;
    Actor *first = actorsByName.at(actorName).front();
    for (const auto &g : partialBindings)
    {
        for (const ActorPlace &place : candidateActorPlaces(g.get(), first))
        {
            std::list<GraphBindingBase::ActorPlaceBefore> before;
            if (!bindActorRecording(g.get(), actorName, place.binding, before))
                continue;
            std::unique_ptr<GraphBindingBase> c(g->clone());
            c->getPlatformBinding()->setName(CString(named + place.places - 1));
            named += place.places;
            extended.push_back(std::move(c));
            for (auto b = before.rbegin(); b != before.rend(); ++b)
                g->restoreActorPlace(*b);
        }
    }
    partialBindings.swap(extended);
}

std::list<ActorBinding> TileBindingAlgoBase::getCandidateActorBindings(GraphBindingBase *g, Actor *a) const
{
    std::list<ActorBinding> candidates;
    for (const ActorPlace &place : candidateActorPlaces(g, a))
        candidates.push_back(place.binding);
    return candidates;
}

// Places that differ only in the memory of one tile are one place: the
// memory binding of the tile places the needs itself. So each processor
// is one candidate, with the first memory of its tile.
std::list<TileBindingAlgoBase::ActorPlace> TileBindingAlgoBase::candidateActorPlaces(GraphBindingBase *g,
                                                                                   Actor *a) const
{
    std::list<ActorPlace> candidates;
    const CString name = a->getName();
    const ActorBinding *bound = findActorBinding(g, name);
    if (bound != nullptr && bound->processor != nullptr)
    {
        candidates.push_back({*bound, 1});
        return candidates;
    }
    auto processors = processorsOfActor.find(name);
    if (processors == processorsOfActor.end())
        return candidates;
    // An actor placed in a memory but on no processor keeps its tile, its
    // memory and its need, and runs on a processor of the type its needs
    // were placed for.
    CString placedFor;
    if (bound != nullptr && bound->memory != nullptr)
        placedFor = typeOfPlacedNeeds(g, name, bound->memory);
    for (Processor *p : processors->second)
    {
        const Tile::Memories &memories = p->getTile()->getMemories();
        if (memories.empty())
            continue;
        if (!fitsWheel(g, p, name))
            continue;
        if (bound != nullptr && bound->memory != nullptr)
        {
            if (bound->memory->getTile() == p->getTile() && (placedFor.empty() || p->getType() == placedFor))
                candidates.push_back({ActorBinding(p, bound->memory, bound->memoryNeed), 1});
            continue;
        }
        candidates.push_back({ActorBinding(p, memories.front().get(), nullptr), unsigned(memories.size())});
    }
    return candidates;
}

// A processor whose free wheel is smaller than the smallest slice of an
// actor can never give that actor a slice: the time-slice search would try
// slices that do not fit and keep a binding that the actor cannot run on.
bool TileBindingAlgoBase::fitsWheel(const GraphBindingBase *g, const Processor *p, const CString &actorName) const
{
    if (sliceRule == nullptr)
        return true;
    for (Actor *a : actorsByName.at(actorName))
        for (Scenario *s : scenariosOfActor.at(a))
            if (sliceRule->smallestSlice(p, a, s) > g->getMaxTimeSlice(s, p))
                return false;
    return true;
}

CString TileBindingAlgoBase::typeOfPlacedNeeds(GraphBindingBase *g, const CString &actorName, const Memory *m) const
{
    const MemoryBinding *mb = g->getMemoryBinding(m);
    for (Actor *a : actorsByName.at(actorName))
        for (Scenario *s : scenariosOfActor.at(a))
        {
            auto placed = mb->getActorBindings().find(s);
            if (placed == mb->getActorBindings().end())
                continue;
            for (const MemoryBinding::ActorBinding &b : placed->second)
                if (b.actor == a)
                    return b.processorType.type;
        }
    return "";
}

bool TileBindingAlgoBase::bindActorRecording(GraphBindingBase *g, const CString &actorName, const ActorBinding &ab,
                                             std::list<GraphBindingBase::ActorPlaceBefore> &before)
{
    for (Actor *a : actorsByName.at(actorName))
        for (Scenario *s : scenariosOfActor.at(a))
        {
            GraphBindingBase::ActorPlaceBefore held = g->actorPlaceBefore(s, a, ab);
            if (!g->bindActor(s, a, ab))
            {
                for (auto b = before.rbegin(); b != before.rend(); ++b)
                    g->restoreActorPlace(*b);
                before.clear();
                return false;
            }
            before.push_back(held);
        }
    return true;
}

bool TileBindingAlgoBase::bindActor(GraphBindingBase *g, const CString &actorName, const ActorBinding &ab)
{
    std::list<GraphBindingBase::ActorPlaceBefore> before;
    return bindActorRecording(g, actorName, ab, before);
}

void TileBindingAlgoBase::unbindActor(GraphBindingBase *g, const CString &actorName)
{
    for (Actor *a : actorsByName.at(actorName))
        for (Scenario *s : scenariosOfActor.at(a))
            g->unbindActor(s, a);
}

// A binding that names a memory alone, or a connection with both memories
// and both interfaces, is held by every part of the platform it names: so
// binding the channel there again changes nothing and cannot fail.
namespace
{
bool heldWhole(const ChannelBinding &b)
{
    if (b.connection == nullptr)
        return b.memory != nullptr;
    return b.srcMemory != nullptr && b.srcNI != nullptr && b.dstMemory != nullptr && b.dstNI != nullptr;
}
} // namespace

// A channel bound alike in all its scenarios is skipped: every actor step
// binds all channels again, and binding a held channel anew costs a scan
// of each part that holds it.
bool TileBindingAlgoBase::channelBoundAlike(const CString &channelName, const GraphBindingBase *g) const
{
    const ChannelBinding *first = nullptr;
    for (Channel *ch : channelsByName.at(channelName))
        for (Scenario *s : scenariosOfChannel.at(ch))
        {
            const ChannelBinding *b = g->findChannelBinding(s, ch);
            if (b == nullptr)
                return false;
            if (first == nullptr)
            {
                if (!heldWhole(*b))
                    return false;
                first = b;
            }
            else if (!(*b == *first))
                return false;
        }
    return first != nullptr;
}

bool TileBindingAlgoBase::bindChannels(const CString &channelName, GraphBindingBase *g)
{
    if (channelBoundAlike(channelName, g))
        return true;
    Channel *ch = channelsByName.at(channelName).front();
    std::list<ChannelBinding> candidates = getCandidateChannelBindings(g, ch);
    if (candidates.empty())
    {
        // Not placeable yet while an actor is on no processor (a memory
        // alone, as a starting mapping may give, does not place it). With
        // both placed the tiles have no memory or no connection joins
        // them: the channel could never get a buffer, so the candidate
        // drops out.
        return !(isActorOnProcessor(g, ch->getSrcActor()->getName()) &&
                 isActorOnProcessor(g, ch->getDstActor()->getName()));
    }
    for (const ChannelBinding &cb : candidates)
        if (bindChannel(g, channelName, cb))
            return true;
    return false;
}

// As for actors, the memories only choose the tiles: one candidate per
// tile pair and connection, with the first memory of each tile.
std::list<ChannelBinding> TileBindingAlgoBase::getCandidateChannelBindings(GraphBindingBase *g, Channel *ch) const
{
    std::list<ChannelBinding> candidates;
    if (const ChannelBinding *bound = findChannelBinding(g, ch->getName()))
    {
        candidates.push_back(*bound);
        return candidates;
    }
    const ActorBinding *src = findActorBinding(g, ch->getSrcActor()->getName());
    const ActorBinding *dst = findActorBinding(g, ch->getDstActor()->getName());
    if (src == nullptr || dst == nullptr || src->processor == nullptr || dst->processor == nullptr)
        return candidates;
    Tile *st = src->processor->getTile();
    Tile *dt = dst->processor->getTile();
    if (st->getMemories().empty() || dt->getMemories().empty())
        return candidates;
    if (st == dt)
    {
        candidates.push_back(ChannelBinding(st->getMemories().front().get()));
        return candidates;
    }
    for (const auto &ni : st->getNetworkInterfaces())
        for (Connection *c : ni->getOutConnections())
        {
            NetworkInterface *dni = c->getDstNetworkInterface();
            if (dni->getTile() != dt)
                continue;
            candidates.push_back(
                ChannelBinding(st->getMemories().front().get(), ni.get(), dt->getMemories().front().get(), dni, c));
        }
    return candidates;
}

bool TileBindingAlgoBase::bindChannel(GraphBindingBase *g, const CString &channelName, const ChannelBinding &cb)
{
    std::list<std::pair<Scenario *, Channel *>> added;
    for (Channel *ch : channelsByName.at(channelName))
        for (Scenario *s : scenariosOfChannel.at(ch))
        {
            bool before = g->findChannelBinding(s, ch) != nullptr;
            bool ok = cb.connection != nullptr ? g->bindChannelToConnection(s, ch, cb) : g->bindChannelToMemory(s, ch, cb);
            if (!ok)
            {
                for (const auto &[s2, ch2] : added)
                    g->unbindChannel(s2, ch2);
                return false;
            }
            if (!before)
                added.emplace_back(s, ch);
        }
    return true;
}

void TileBindingAlgoBase::unbindChannel(GraphBindingBase *g, const CString &channelName)
{
    for (Channel *ch : channelsByName.at(channelName))
        for (Scenario *s : scenariosOfChannel.at(ch))
            g->unbindChannel(s, ch);
}

// Through the name tables: one look-up per scenario holding the name, in
// scenario order.
const ActorBinding *TileBindingAlgoBase::findActorBinding(const GraphBindingBase *g, const CString &name) const
{
    auto actors = actorsByName.find(name);
    if (actors == actorsByName.end())
        return nullptr;
    for (Actor *a : actors->second)
        for (Scenario *s : scenariosOfActor.at(a))
            if (const ActorBinding *b = g->findActorBinding(s, a))
                return b;
    return nullptr;
}

const ChannelBinding *TileBindingAlgoBase::findChannelBinding(const GraphBindingBase *g, const CString &name) const
{
    auto channels = channelsByName.find(name);
    if (channels == channelsByName.end())
        return nullptr;
    for (Channel *c : channels->second)
        for (Scenario *s : scenariosOfChannel.at(c))
            if (const ChannelBinding *b = g->findChannelBinding(s, c))
                return b;
    return nullptr;
}

bool TileBindingAlgoBase::isActorOnProcessor(const GraphBindingBase *g, const CString &name) const
{
    const ActorBinding *b = findActorBinding(g, name);
    return b != nullptr && b->processor != nullptr;
}

bool TileBindingAlgoBase::isActorBound(const GraphBindingBase *g, const CString &name) const
{
    return findActorBinding(g, name) != nullptr;
}

ActorBinding TileBindingAlgoBase::getActorBinding(const GraphBindingBase *g, const CString &name) const
{
    const ActorBinding *b = findActorBinding(g, name);
    if (b == nullptr)
        throw CException("Actor with name '" + name + "' has not been bound.");
    return *b;
}

bool TileBindingAlgoBase::isChannelBound(const GraphBindingBase *g, const CString &name) const
{
    return findChannelBinding(g, name) != nullptr;
}

ChannelBinding TileBindingAlgoBase::getChannelBinding(const GraphBindingBase *g, const CString &name) const
{
    const ChannelBinding *b = findChannelBinding(g, name);
    if (b == nullptr)
        throw CException("Channel with name '" + name + "' has not been bound.");
    return *b;
}

void TileBindingAlgoBase::removeDominatedBindings(GraphBindings &bindings)
{
    keepUndominated(bindings, quantitiesOfBinding);
}

void TileBindingAlgoBase::selectDiverseBindings(GraphBindings &bindings, unsigned int maxNrBindings)
{
    keepDiverse(bindings, maxNrBindings, quantitiesOfBinding, nameOfBinding);
}

void TileBindingAlgoBase::storeGraphBindings(const GraphBindings &bindings)
{
    listOf(platformBindings).remove_if([](const std::unique_ptr<PlatformBinding> &b) { return !b->isInitial(); });
    for (const auto &g : bindings)
    {
        const PlatformBinding *pb = g->getPlatformBinding();
        platformBindings->emplace_back(pb->clone(*pb));
    }
}

} // namespace FSMSADF
