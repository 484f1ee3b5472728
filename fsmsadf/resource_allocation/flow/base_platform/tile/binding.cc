// TileBindingAlgoBase: input checks, the starting binding, the look-up
// tables, the bandwidth and delay estimates, the binding of actors and
// channels to tiles with the pruning of candidates, and the throughput
// check; the operations that only a platform type can do throw in the base
// class.
#include "fsmsadf/resource_allocation/flow/base_platform/tile/binding.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <set>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile_schedules.h"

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

bool TileBindingAlgoBase::bindGraphToTiles(unsigned int maxNrBindings)
{
    GraphBindings partial;
    for (const auto &pb : listOf(platformBindings))
    {
        if (pb->isInitial())
            continue;
        logMsg("Creating tile binding for binding '" + pb->getName() + "'", 0, std::cerr);
        partial.emplace_back(createGraphBinding(pb.get()));
        std::list<CString> order = computeActorBindingOrder();
        for (const CString &name : order)
        {
            if (partial.empty())
                return false;
            extendPartialBindings(name, partial);
            for (auto g = partial.begin(); g != partial.end();)
            {
                bool bound = true;
                for (const auto &entry : channelsByName)
                    if (!bindChannels(entry.first, g->get()))
                    {
                        bound = false;
                        break;
                    }
                if (!bound)
                {
                    g = partial.erase(g);
                    continue;
                }
                (*g)->computeParetoQuantities(repetitionVectors, false);
                ++g;
            }
            removeDominatedBindings(partial);
            selectDiverseBindings(partial, maxNrBindings);
        }
    }
    storeGraphBindings(partial);
    return true;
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

    std::list<CString> order;
    for (const auto &[name, w] : weight)
    {
        auto at = order.begin();
        while (at != order.end() && weight[*at] > w)
            ++at;
        order.insert(at, name);
    }
    return order;
}

// Each candidate is tried on g itself: a success is cloned into the new
// list and then undone on g, a failure leaves g as it was. So only the
// extensions that are kept are ever cloned.
void TileBindingAlgoBase::extendPartialBindings(const CString &actorName, GraphBindings &partialBindings)
{
    GraphBindings extended;
    Actor *first = actorsByName.at(actorName).front();
    for (const auto &g : partialBindings)
    {
        std::list<ActorBinding> candidates = getCandidateActorBindings(g.get(), first);
        for (const ActorBinding &ab : candidates)
        {
            std::list<std::pair<Scenario *, Actor *>> added;
            if (!bindActorRecording(g.get(), actorName, ab, added))
                continue;
            std::unique_ptr<GraphBindingBase> c(g->clone());
            c->getPlatformBinding()->setName(CString(unsigned(extended.size())));
            extended.push_back(std::move(c));
            for (const auto &[s, a] : added)
                g->unbindActor(s, a);
        }
    }
    partialBindings.swap(extended);
}

// Places that differ only in the memory of one tile are one place: the
// memory binding of the tile places the needs itself. So each processor
// is one candidate, with the first memory of its tile.
std::list<ActorBinding> TileBindingAlgoBase::getCandidateActorBindings(GraphBindingBase *g, Actor *a) const
{
    std::list<ActorBinding> candidates;
    const CString name = a->getName();
    const ActorBinding *bound = findActorBinding(g, name);
    if (bound != nullptr && bound->processor != nullptr)
    {
        candidates.push_back(*bound);
        return candidates;
    }
    auto processors = processorsOfActor.find(name);
    if (processors == processorsOfActor.end())
        return candidates;
    for (Processor *p : processors->second)
    {
        const Tile::Memories &memories = p->getTile()->getMemories();
        if (memories.empty())
            continue;
        if (!fitsWheel(g, p, name))
            continue;
        // An actor placed in a memory but on no processor keeps its tile.
        if (bound != nullptr && bound->memory != nullptr)
        {
            if (bound->memory->getTile() == p->getTile())
                candidates.push_back(ActorBinding(p, bound->memory, nullptr));
            continue;
        }
        candidates.push_back(ActorBinding(p, memories.front().get(), nullptr));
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

bool TileBindingAlgoBase::bindActorRecording(GraphBindingBase *g, const CString &actorName, const ActorBinding &ab,
                                             std::list<std::pair<Scenario *, Actor *>> &added)
{
    for (Actor *a : actorsByName.at(actorName))
        for (Scenario *s : scenariosOfActor.at(a))
        {
            bool before = g->findActorBinding(s, a) != nullptr;
            if (!g->bindActor(s, a, ab))
            {
                for (const auto &[s2, a2] : added)
                    g->unbindActor(s2, a2);
                added.clear();
                return false;
            }
            if (!before)
                added.emplace_back(s, a);
        }
    return true;
}

bool TileBindingAlgoBase::bindActor(GraphBindingBase *g, const CString &actorName, const ActorBinding &ab)
{
    std::list<std::pair<Scenario *, Actor *>> added;
    return bindActorRecording(g, actorName, ab, added);
}

void TileBindingAlgoBase::unbindActor(GraphBindingBase *g, const CString &actorName)
{
    for (Actor *a : actorsByName.at(actorName))
        for (Scenario *s : scenariosOfActor.at(a))
            g->unbindActor(s, a);
}

bool TileBindingAlgoBase::bindChannels(const CString &channelName, GraphBindingBase *g)
{
    Channel *ch = channelsByName.at(channelName).front();
    std::list<ChannelBinding> candidates = getCandidateChannelBindings(g, ch);
    if (candidates.empty())
    {
        // Not placeable yet while an actor is unplaced. With both placed
        // the tiles have no memory or no connection joins them: the
        // channel could never get a buffer, so the candidate drops out.
        return !(isActorBound(g, ch->getSrcActor()->getName()) && isActorBound(g, ch->getDstActor()->getName()));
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
    GraphBindings kept;
    while (!bindings.empty())
    {
        std::unique_ptr<GraphBindingBase> b = std::move(bindings.front());
        bindings.pop_front();
        bool dominated = false;
        for (auto k = kept.begin(); k != kept.end();)
        {
            if (b->dominates(**k))
            {
                k = kept.erase(k);
                continue;
            }
            if ((*k)->dominates(*b))
            {
                dominated = true;
                break;
            }
            ++k;
        }
        if (!dominated)
            kept.push_back(std::move(b));
    }
    bindings.swap(kept);
}

void TileBindingAlgoBase::selectDiverseBindings(GraphBindings &bindings, unsigned int maxNrBindings)
{
    if (bindings.size() <= maxNrBindings)
        return;
    std::map<CString, double> dist;
    std::map<CString, GraphBindings::iterator> byName;
    for (auto b = bindings.begin(); b != bindings.end(); ++b)
    {
        CString name = (*b)->getPlatformBinding()->getName();
        dist[name] = std::numeric_limits<double>::infinity();
        byName[name] = b;
    }

    GraphBindings chosenList;
    while (chosenList.size() < maxNrBindings && !dist.empty())
    {
        // The largest distance; of equal ones the first name.
        auto best = dist.begin();
        for (auto d = dist.begin(); d != dist.end(); ++d)
            if (d->second > best->second)
                best = d;
        GraphBindings::iterator chosen = byName.at(best->first);
        const ParetoQuantities &q = (*chosen)->getParetoQuantities();
        for (const auto &b : bindings)
        {
            double d = b->getParetoQuantities().distance(q);
            double &current = dist[b->getPlatformBinding()->getName()];
            if (d < current)
                current = d;
        }
        dist.erase(best);
        chosenList.splice(chosenList.end(), bindings, chosen);
    }
    bindings.swap(chosenList);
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
