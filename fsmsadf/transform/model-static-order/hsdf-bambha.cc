// Conversion to HSDF with static-order unfolding. Every step is a loop over
// firings, tokens or entries: HSDF actors are reached through the copies
// table or a name index built once, never by a search of the actor list, so
// iterations of many firings convert in time linear in their size.
#include "fsmsadf/transform/model-static-order/hsdf-bambha.h"

#include <memory>
#include <unordered_map>

#include "base/exception/exception.h"
#include "fsmsadf/analysis/base/maxplus_automaton.h"
#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/resource_allocation/platform/tile.h"

namespace FSMSADF
{

namespace
{
// A port of the HSDF actor copying `original`, with rate 1 in s.
Port *addPortCopy(Actor *actor, const Port *original, const CString &name, Scenario *s)
{
    Port *p = original->copyAs(GraphComponent(actor, (unsigned int)actor->getPorts().size()));
    actor->addPort(p);
    p->setName(name);
    p->setRate(s, 1);
    return p;
}

// The binding's scenario that pairs with s (the same one when the binding
// belongs to s's graph).
Scenario *bindingScenario(const PlatformBinding *binding, const Scenario *s)
{
    return binding->getApplicationGraph()->getScenario(s->getName());
}
} // namespace

ScenarioGraph *convertScenarioGraphToHSDF(const ScenarioGraph *g, Scenario *s, HSDFCopies &copies)
{
    return convertScenarioGraphToHSDF(g, s, copies, initialTokenNames(g));
}

ScenarioGraph *convertScenarioGraphToHSDF(const ScenarioGraph *g, Scenario *s, HSDFCopies &copies,
                                          const std::vector<std::vector<CString>> &tokenNamesOf)
{
    std::unique_ptr<ScenarioGraph> h(g->copyAs(GraphComponent(g->getParent(), g->getId())));
    const RepetitionVector r = computeScenarioRepetitionVector(g, s);

    for (const auto &a : g->getActors())
    {
        HSDFActorCopies &list = copies[a->getName()];
        for (int i = 0; i < r[a->getId()]; i++)
        {
            Actor *copy = a->copyAs(GraphComponent(h.get(), (unsigned int)h->getActors().size()));
            h->addActor(copy);
            copy->setName(a->getName() + "_" + CString(i));
            list.actors.push_back(copy);
        }
    }

    for (const auto &c : g->getChannels())
    {
        const std::vector<CString> &tokenNames = tokenNamesOf[&c - &g->getChannels().front()];
        const Port *P = c->getSrcPort();
        const Port *Q = c->getDstPort();
        if (!P || !Q)
            throw CException("Channel '" + c->getName() + "' is not connected.");
        const Actor *A = P->getActor();
        const Actor *B = Q->getActor();
        const unsigned long long p = P->getRate(s);
        const unsigned long long q = Q->getRate(s);
        const unsigned long long t = c->getInitialTokens();
        const unsigned long long N = q * (unsigned long long)r[B->getId()];
        const std::vector<Actor *> &producers = copies[A->getName()].actors;
        const std::vector<Actor *> &consumers = copies[B->getName()].actors;
        if (producers.empty() || p == 0)
            continue;
        if (N == 0)
            throw CException("Channel '" + c->getName() + "' has no consumption in scenario '" + s->getName() +
                             "'.");
        for (unsigned long long j = 1; j <= producers.size(); j++)
            for (unsigned long long k = 1; k <= p; k++)
            {
                const unsigned long long n = (j - 1) * p + t + k - 1;
                const unsigned long long position = n % N;
                const unsigned long long f = position / q + 1;
                const unsigned long long d = n / N;

                Port *src = addPortCopy(producers[j - 1], P, P->getName() + "_" + CString(k - 1), s);
                Port *dst = addPortCopy(consumers[f - 1], Q, Q->getName() + "_" + CString(position), s);
                Channel *ch = c->copyAs(GraphComponent(h.get(), (unsigned int)h->getChannels().size()));
                h->addChannel(ch);
                ch->setName(c->getName() + "_" + CString((j - 1) * p + k - 1));
                ch->setInitialTokens((unsigned int)d);
                // The copy holds the tokens at positions position,
                // position + N, ... of the channel, oldest first; each
                // keeps its name, so that it is the same token in every
                // scenario whatever the repetition counts there.
                CStrings names;
                for (unsigned long long i = 0; i < d; i++)
                    names.push_back(tokenNames[position + i * N]);
                ch->setPersistentTokenNames(names);
                ch->connectSrc(src);
                ch->connectDst(dst);
            }
    }
    return h.release();
}

void unfoldStaticOrderSchedule(const HSDFCopies &copies, StaticOrderSchedule &schedule)
{
    unsigned long factor = 1;
    for (const auto &[actor, n] : schedule.getActorCounts())
    {
        auto i = copies.find(actor->getName());
        const unsigned long c = i == copies.end() ? 0 : i->second.actors.size();
        if (n * factor == c)
            continue;
        if (factor != 1)
            throw CException("Different actors require different static-order schedule unfoldings.");
        if (c % n != 0)
            throw CException("Schedule must be extended with full number of iterations");
        factor = c / n;
    }
    if (factor == 1)
        return;
    const size_t size = schedule.size();
    schedule.reserve(size * factor);
    for (unsigned long copy = 1; copy < factor; copy++)
        for (size_t e = 0; e < size; e++)
            schedule.push_back(schedule[e]);
    if (factor == 0)
        schedule.clear();
}

void mapStaticOrderSchedulesToHSDF(PlatformBinding *binding, Scenario *s, HSDFCopies &copies)
{
    Scenario *bs = bindingScenario(binding, s);
    for (const auto &tb : binding->getTileBindings())
        for (const auto &pb : tb->getProcessorBindings())
        {
            StaticOrderSchedule &schedule = pb->getStaticOrderSchedule(bs);
            // A processor that runs nothing in the scenario orders nothing.
            if (schedule.empty())
                continue;
            if (!schedule.isPeriodicFromStart())
                throw CException("Static-order schedule is not periodic.");
            unfoldStaticOrderSchedule(copies, schedule);
            for (StaticOrderScheduleEntry &entry : schedule)
            {
                auto i = copies.find(entry.getActor()->getName());
                if (i == copies.end() || i->second.taken == i->second.actors.size())
                    throw CException(RYVO_SOURCE_LOCATION + "Schedule not long enough.");
                entry.setActor(i->second.actors[i->second.taken++]);
            }
        }
}

void modelStaticOrderScheduleInHSDF(ScenarioGraph *h, Scenario *s, const StaticOrderSchedule &schedule)
{
    modelStaticOrderScheduleInHSDF(h, s, schedule, "");
}

CString orderingChannelName(const Processor *p)
{
    return p->getTile()->getName() + "." + p->getName() + "-order";
}

void modelStaticOrderScheduleInHSDF(ScenarioGraph *h, Scenario *s, const StaticOrderSchedule &schedule,
                                    const CString &orderName)
{
    if (!schedule.isPeriodicFromStart())
        throw CException("Static-order schedule is not periodic.");
    for (int n : computeScenarioRepetitionVector(h, s))
        if (n != 1)
            throw CException("Scenario graph is not homogeneous.");

    std::unordered_map<std::string, Actor *> byName;
    for (const auto &a : h->getActors())
        byName.emplace(a->getName(), a.get());
    std::unordered_map<std::string, unsigned int> occurrences;
    std::vector<Actor *> firings;
    firings.reserve(schedule.size());
    for (const StaticOrderScheduleEntry &entry : schedule)
    {
        const CString name = entry.getActor()->getName();
        const CString hsdfName = name + "_" + CString(occurrences[name]++);
        auto i = byName.find(hsdfName);
        // getActor words the error of a name that h does not hold.
        firings.push_back(i != byName.end() ? i->second : h->getActor(hsdfName));
    }

    // An empty schedule orders nothing.
    if (firings.empty())
        return;
    auto order = [&](Actor *from, Actor *to, unsigned int tokens) {
        Channel *ch = h->createChannel(from, to);
        ch->setInitialTokens(tokens);
        ch->getSrcPort()->setRate(s, 1);
        ch->getDstPort()->setRate(s, 1);
        return ch;
    };
    for (size_t e = 0; e + 1 < firings.size(); e++)
        order(firings[e], firings[e + 1], 0);
    Channel *back = order(firings.back(), firings.front(), 1);
    if (!orderName.empty())
    {
        back->setName(orderName);
        back->setPersistentTokenNames(CStrings{"PT-" + orderName});
    }
}

bool deadlocksWithinIteration(const ScenarioGraph *h)
{
    // Kahn's order over the channels without tokens: a firing that never
    // gets all of them in one iteration lies on (or after) such a cycle.
    const ScenarioGraph::Actors &actors = h->getActors();
    std::unordered_map<const Actor *, unsigned int> index;
    for (const auto &a : actors)
        index.emplace(a.get(), (unsigned int)index.size());
    std::vector<unsigned int> waiting(actors.size(), 0);
    std::vector<std::vector<unsigned int>> next(actors.size());
    for (const auto &c : h->getChannels())
        if (c->getInitialTokens() == 0 && c->getSrcPort() != nullptr && c->getDstPort() != nullptr)
        {
            unsigned int from = index.at(c->getSrcActor());
            unsigned int to = index.at(c->getDstActor());
            next[from].push_back(to);
            waiting[to]++;
        }
    std::vector<unsigned int> ready;
    for (unsigned int a = 0; a < waiting.size(); a++)
        if (waiting[a] == 0)
            ready.push_back(a);
    size_t fired = 0;
    while (!ready.empty())
    {
        unsigned int a = ready.back();
        ready.pop_back();
        fired++;
        for (unsigned int b : next[a])
            if (--waiting[b] == 0)
                ready.push_back(b);
    }
    return fired != actors.size();
}

void transformToHSDFWithStaticOrder(PlatformBinding *binding, Graph *graph)
{
    // The schedules are unfolded and mapped on a private copy.
    std::unique_ptr<PlatformBinding> bindingCopy(binding->clone(GraphComponent(nullptr, 0)));
    if (!graph->hasIsolatedScenarios())
        graph->isolateScenarios();

    // Kept per scenario name for drawing the ordering channels.
    std::map<CString, HSDFCopies> tables;
    // The token names of every scenario graph, before the first is replaced.
    std::map<const ScenarioGraph *, std::vector<std::vector<CString>>> tokenNames;
    for (Scenario *s : graph->getScenarios())
        tokenNames[scenarioGraphOf(s)] = initialTokenNames(scenarioGraphOf(s));
    for (Scenario *s : graph->getScenarios())
    {
        HSDFCopies &copies = tables[s->getName()];
        ScenarioGraph *g = scenarioGraphOf(s);
        std::unique_ptr<ScenarioGraph> h(convertScenarioGraphToHSDF(g, s, copies, tokenNames.at(g)));
        // The graph owns h from here; g stays alive, retired, with it.
        graph->replaceScenarioGraph(g, h.release());
        mapStaticOrderSchedulesToHSDF(bindingCopy.get(), s, copies);
    }

    // The channels follow the binding's own schedules, unfolded like the
    // copies that were mapped, so that every firing is ordered also when
    // the schedule covers only part of an iteration.
    for (const auto &tb : binding->getTileBindings())
        for (const auto &pb : tb->getProcessorBindings())
            for (const auto &[bs, schedule] : pb->getStaticOrderSchedules())
            {
                if (schedule.empty())
                    continue;
                Scenario *s = graph->getScenario(bs->getName());
                StaticOrderSchedule unfolded = schedule;
                unfoldStaticOrderSchedule(tables[s->getName()], unfolded);
                modelStaticOrderScheduleInHSDF(scenarioGraphOf(s), s, unfolded,
                                               orderingChannelName(pb->getProcessor()));
            }
}

Graph *createHSDFGraphWithStaticOrder(PlatformBinding *binding)
{
    const Graph *original = binding->getApplicationGraph();
    std::unique_ptr<Graph> g(
        original->clone(GraphComponent(nullptr, original->getId(), original->getName())));
    transformToHSDFWithStaticOrder(binding, g.get());
    return g.release();
}

} // namespace FSMSADF
