// BindingAwareGraphBase: the copy, the extraction of the binding, the walk
// over the scenario graphs and the model of an actor on a TDMA processor.
// The model only adds to the copy: no actor, channel, port, rate or token
// of the application is removed or changed, apart from the actors'
// default processor type.
#include "fsmsadf/resource_allocation/flow/base_platform/binding_aware_graph.h"

#include <climits>
#include <vector>

#include "base/exception/exception.h"
#include "fsmsadf/analysis/base/maxplus_automaton.h"
#include "fsmsadf/resource_allocation/platform/tile_binding.h"
#include "fsmsadf/transform/model-static-order/hsdf-bambha.h"

namespace FSMSADF
{

// Builds a copy of the application graph that carries the timing of a platform binding. The
// constructor copies the graph and notes where each copied actor came from; construct then
// separates the scenarios, translates the bindings into properties kept per scenario graph, adds
// the model and checks the result. Bindings and constraints refer to the application's objects
// while the model works on the copy's, so lookups by name link the two: the id is tried as an
// index first, and the name decides. An actor without a usable response time is recorded in
// unboundedActor.
Actor *namesakeActor(const ScenarioGraph *g, const Actor *like)
{
    const ScenarioGraph::Actors &actors = g->getActors();
    unsigned int id = like->getId();
    if (id < actors.size() && actors[id]->getName() == like->getName())
        return actors[id].get();
    return g->getActor(like->getName());
}

// The id of like is only a guess at the position, which saves a search when both graphs keep the
// same order. The name check catches a shifted position, and the search by name then settles it.
Channel *namesakeChannel(const ScenarioGraph *g, const Channel *like)
{
    const ScenarioGraph::Channels &channels = g->getChannels();
    unsigned int id = like->getId();
    if (id < channels.size() && channels[id]->getName() == like->getName())
        return channels[id].get();
    return g->getChannel(like->getName());
}

// The base class copies the graph before the body runs, so the copies can be looked up here. The
// binding is held by pointer and read again by the later steps, so pb must still exist when
// construct is called.
BindingAwareGraphBase::BindingAwareGraphBase(PlatformBinding *pb)
    : Graph(*pb->getApplicationGraph()), platformBinding(pb)
{
    for (const auto &appGraph : pb->getApplicationGraph()->getScenarioGraphs())
    {
        ScenarioGraph *copy = getScenarioGraph(appGraph->getName());
        for (const auto &a : appGraph->getActors())
            applicationActors[namesakeActor(copy, a.get())] = a.get();
        for (std::vector<CString> &names : initialTokenNames(appGraph.get()))
            for (CString &name : names)
                applicationTokens.insert(std::move(name));
    }
}

BindingAwareGraphBase::~BindingAwareGraphBase() = default;

void BindingAwareGraphBase::construct()
{
    // Bindings are stored per scenario graph, so two scenarios sharing one graph would overwrite
    // each other's entries. The scenarios must therefore be isolated before anything is extracted.
    if (!hasIsolatedScenarios())
        isolateScenarios();
    extractActorBindings();
    extractChannelBindings();
    modelBinding();
    checkConsistency();
}

void BindingAwareGraphBase::extractActorBindings()
{
    for (const auto &tb : platformBinding->getTileBindings())
        for (const auto &pb : tb->getProcessorBindings())
        {
            Processor *p = pb->getProcessor();
            for (const auto &[scenario, actors] : pb->getActorBindings())
            {
                // The binding names a scenario of the application; its namesake here gives the
                // graph whose actors serve as keys.
                ScenarioGraph *g = scenarioGraphOf(getScenario(scenario->getName()));
                BindingAwareProperties &props = bindingAwareProperties[g];
                for (Actor *a : actors)
                    props.actorBindings[namesakeActor(g, a)] = p;
            }
            for (const auto &[scenario, slice] : pb->getTimeSlices())
            {
                ScenarioGraph *g = scenarioGraphOf(getScenario(scenario->getName()));
                bindingAwareProperties[g].tdmaTimeSlices[p] = slice;
            }
        }
}

// Only channels on a connection get an entry; modelBinding takes a missing entry to mean that the
// channel stays within a tile.
void BindingAwareGraphBase::extractChannelBindings()
{
    for (const auto &cb : platformBinding->getConnectionBindings())
        for (const auto &[scenario, channels] : cb->getChannelBindings())
        {
            ScenarioGraph *g = scenarioGraphOf(getScenario(scenario->getName()));
            BindingAwareProperties &props = bindingAwareProperties[g];
            for (Channel *c : channels)
                props.channelBindings[namesakeChannel(g, c)] = cb->getConnection();
        }
}

// Returns the first scenario that uses g, which is unambiguous only once each scenario has its own
// graph.
Scenario *BindingAwareGraphBase::getScenario(const ScenarioGraph *g) const
{
    for (Scenario *s : getScenarios())
        if (s->getScenarioGraph() == g)
            return s;
    throw CException("Scenario graph is not used in any scenario.");
}

// Null tells that the actor has no recorded counterpart in the application, as for one added by
// the model.
Actor *BindingAwareGraphBase::getOriginalActor(const Actor *a) const
{
    auto i = applicationActors.find(const_cast<Actor *>(a));
    return i == applicationActors.end() ? nullptr : i->second;
}

void BindingAwareGraphBase::modelBinding()
{
    Graph *appGraph = platformBinding->getApplicationGraph();
    GraphBindingConstraints *constraints = platformBinding->getConstraints();
    for (const auto &graph : getScenarioGraphs())
    {
        ScenarioGraph *g = graph.get();
        Scenario *s = getScenario(g);
        BindingAwareProperties &props = bindingAwareProperties[g];

        // The models add channels; only the application's are modelled.
        std::vector<Channel *> channels;
        channels.reserve(g->getChannels().size());
        for (const auto &c : g->getChannels())
            channels.push_back(c.get());

        // The models add actors too; only those present now are modelled.
        std::vector<Actor *> actors;
        actors.reserve(g->getActors().size());
        for (const auto &a : g->getActors())
            actors.push_back(a.get());
        for (Actor *a : actors)
        {
            auto binding = props.actorBindings.find(a);
            if (binding == props.actorBindings.end())
                throw CException("All actors must be bound to a tile.");
            modelActorOnProcessor(a, binding->second, s);
        }

        // The constraints are kept for the application's scenarios and channels, so the
        // translation by name runs the other way here, from the copy back to the application.
        Scenario *s0 = appGraph->getScenario(s->getName());
        ScenarioBindingConstraints *scenarioConstraints = constraints->getConstraints(s0);
        ScenarioGraph *g0 = scenarioGraphOf(s0);
        for (Channel *c : channels)
        {
            ChannelBindingConstraints *cbc = scenarioConstraints->getConstraints(namesakeChannel(g0, c));
            auto connection = props.channelBindings.find(c);
            if (connection != props.channelBindings.end())
                modelChannelOnConnection(c, cbc, connection->second, s);
            else
                modelChannelInTile(c, cbc, s);
        }
    }
}

std::optional<int64_t> BindingAwareGraphBase::responseTime(int et, int cso, int slice, int wheel)
{
    // An actor that takes no time responds at once, even when the slice leaves no room for work.
    if (et <= 0)
        return 0;
    int64_t work = int64_t(slice) - cso;
    // The context switch uses up the whole slice, so the work would never finish and no bound
    // exists.
    if (work <= 0)
        return std::nullopt;
    int64_t wheels = et / work;
    int64_t rest = et % work;
    int64_t wcrt = wheels * wheel;
    // A remainder waits for the part of the wheel outside the slice, then pays the switch and its
    // own time. With et 7, cso 1, slice 5 and wheel 10, work is 4: one full wheel gives 10, the
    // remaining 3 add 10 - 5 + 3 + 1 = 9, in total 19. With et 8 the two wheels give 20 and
    // nothing may be added.
    if (rest > 0)
        wcrt += int64_t(wheel) - slice + rest + cso;
    return wcrt;
}

void BindingAwareGraphBase::modelActorOnProcessor(Actor *a, Processor *p, Scenario *s)
{
    int et = a->getExecutionTime(s, p->getType());
    int cso = p->getContextSwitchOverhead();
    // A processor with no slice recorded for this graph reads as 0 here, which leaves an actor
    // with a positive execution time unbounded.
    int slice = bindingAwareProperties[a->getScenarioGraph()].tdmaTimeSlices[p];
    int wheel = p->getWheelsize();

    setResponseTime(a, s, responseTime(et, cso, slice, wheel));
    addSelfEdge(a, s);
}

void BindingAwareGraphBase::modelStaticOrderSchedules()
{
    transformToHSDFWithStaticOrder(platformBinding, this);
}

// A response time beyond the int range of the model is not clamped: a
// clamped time would be shorter than the true one and could let a binding
// meet a constraint that it misses.
void BindingAwareGraphBase::setResponseTime(Actor *a, Scenario *s, std::optional<int64_t> wcrt)
{
    // A response time of exactly INT_MAX still counts as bounded; one unit more does not.
    if (wcrt && *wcrt <= INT_MAX)
        setModelTime(a, s, "wcrt", int(*wcrt));
    else
        modelUnboundedActor(a, s);
}

void BindingAwareGraphBase::modelUnboundedActor(Actor *a, Scenario *s)
{
    // Only the first such actor is kept. The text has its inner quotes but not the outer ones, so
    // it fits between a pair of quotes in a message.
    if (unboundedActor.empty())
        unboundedActor = a->getName() + "' in scenario '" + s->getName();
    setModelTime(a, s, "wcrt", INT_MAX);
}

int BindingAwareGraphBase::clampTime(int64_t t)
{
    if (t > INT_MAX)
        return INT_MAX;
    if (t < INT_MIN)
        return INT_MIN;
    return int(t);
}

void BindingAwareGraphBase::setModelTime(Actor *a, Scenario *s, const CString &type, int time)
{
    // The time is stored under the model's type, which then becomes the default, so a lookup by
    // default type finds the modelled time.
    a->setExecutionTime(s, type, time);
    a->setDefaultProcessorType(type);
}

Actor *BindingAwareGraphBase::createModelActor(ScenarioGraph *g, const CString &name, const CString &type,
                                               int time, Scenario *s)
{
    Actor *a = g->createActor();
    a->setName(name);
    setModelTime(a, s, type, time);
    return a;
}

Channel *BindingAwareGraphBase::createModelChannel(ScenarioGraph *g, const CString &name, Actor *src,
                                                   Actor *dst, unsigned int srcRate, unsigned int dstRate,
                                                   Scenario *s)
{
    Channel *c = g->createChannel(src, dst);
    c->setName(name);
    // The rates are set for s alone, which relies on the graph serving one scenario.
    c->getSrcPort()->setRate(s, srcRate);
    c->getDstPort()->setRate(s, dstRate);
    return c;
}

void BindingAwareGraphBase::setNumberedTokens(Channel *c, unsigned int tokens)
{
    c->setInitialTokens(tokens);
    CStrings names;
    const CString suffix = "-" + c->getName();
    // Two tokens on channel c are named PT-0-c and PT-1-c; with none the list is empty, so names
    // and tokens agree in number.
    for (unsigned int i = 0; i < tokens; i++)
        names.push_back("PT-" + CString(i) + suffix);
    c->setPersistentTokenNames(names);
}

void BindingAwareGraphBase::setSingleToken(Channel *c)
{
    c->setInitialTokens(1);
    c->setPersistentTokenNames(CStrings{"PT-" + c->getName()});
}

void BindingAwareGraphBase::addSelfEdge(Actor *a, Scenario *s)
{
    // A firing holds the loop's single token until it ends, so firings of the actor cannot
    // overlap.
    Channel *e = createModelChannel(a->getScenarioGraph(), a->getName() + "-selfedge", a, a, 1, 1, s);
    setSingleToken(e);
}

} // namespace FSMSADF
