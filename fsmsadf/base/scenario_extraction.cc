// Isolating scenarios (every scenario gets a scenario graph of its own with
// only its values) and extracting one scenario of a scenario graph as a
// timed SDF graph for the analyses.
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/exception/exception.h"
#include "fsmsadf/base/graph.h"
#include "sdf/base/timed/graph.h"

namespace FSMSADF
{

bool Graph::hasIsolatedScenarios() const
{
    std::set<const ScenarioGraph *, CreationOrder<ScenarioGraph>> seen;
    for (const Scenario *s : scenarios)
        if (s->getScenarioGraph() != nullptr && !seen.insert(s->getScenarioGraph()).second)
            return false;
    return true;
}

void Graph::isolateScenarios()
{
    for (Scenario *s : scenarios)
    {
        ScenarioGraph *sg = scenarioGraphOf(s);
        ScenarioGraph *copy = sg->clone(GraphComponent(this, sg->getId(), sg->getName()));
        addScenarioGraph(copy);
        copy->setName(copy->getName() + "-" + s->getName());
        copy->setId(s->getId());
        s->setScenarioGraph(copy);
        copy->isolateScenario(s);
    }

    // Scenario graphs that no scenario runs any more leave the list but stay
    // alive with the graph: mappings read before still refer to them.
    std::set<const ScenarioGraph *, CreationOrder<ScenarioGraph>> used;
    for (const Scenario *s : scenarios)
        used.insert(s->getScenarioGraph());
    std::vector<ScenarioGraph *> unused;
    for (const auto &sg : scenarioGraphs)
        if (used.count(sg.get()) == 0)
            unused.push_back(sg.get());
    for (ScenarioGraph *sg : unused)
        retireScenarioGraph(sg);
}

void ScenarioGraph::isolateScenario(Scenario *s)
{
    for (const auto &a : actors)
        a->isolateScenario(s);
    for (const auto &c : channels)
        c->isolateScenario(s);
    if (hasStorageDistributions(s))
    {
        StorageDistributions kept = getStorageDistributions(s);
        storageDistributions.clear();
        storageDistributions[s] = kept;
    }
}

SDF::TimedSDFgraph *Graph::extractSDFgraph(Scenario *s) const
{
    return scenarioGraphOf(s)->extractSDFgraph(s);
}

SDF::TimedSDFgraph *ScenarioGraph::extractSDFgraph(Scenario *s) const
{
    std::unique_ptr<SDF::TimedSDFgraph> g(new SDF::TimedSDFgraph());
    g->setName(getName() + s->getName());
    g->setType(type);

    // Created in list order, so every SDF actor has the id (position) of
    // the actor it stands for; channels find their actors through this map.
    std::unordered_map<const Actor *, SDF::TimedSDFactor *> sdfActor;
    for (const auto &a : actors)
    {
        SDF::TimedSDFactor *sa = g->createActor();
        sa->setName(a->getName());
        sa->setType(a->getType());
        const CString processorType = a->getDefaultProcessorType();
        SDF::TimedSDFactor::_Processor *p = sa->addProcessor(processorType);
        p->execTime = a->getExecutionTime(s, processorType);
        if (p->execTime < 0)
            throw CException("Actor '" + a->getName() + "' has a negative execution time in scenario '" +
                             s->getName() + "'.");
        sa->setDefaultProcessor(processorType);
        sdfActor[a.get()] = sa;
    }

    for (const auto &c : channels)
    {
        if (!c->isConnected())
            throw CException("Channel '" + c->getName() + "' is not connected at both ends.");
        const unsigned int dstRate = c->getDstPort()->getRate(s);
        const unsigned int srcRate = c->getSrcPort()->getRate(s);
        auto src = sdfActor.find(c->getSrcActor());
        auto dst = sdfActor.find(c->getDstActor());
        if (src == sdfActor.end() || dst == sdfActor.end())
            throw CException("Channel '" + c->getName() + "' connects an actor that is not in scenario graph '" +
                             getName() + "'.");
        SDF::TimedSDFchannel *ch =
            g->createChannel(src->second, srcRate, dst->second, dstRate, c->getInitialTokens());
        ch->setName(c->getName());
        ch->getSrcPort()->setName(c->getSrcPort()->getName());
        ch->getDstPort()->setName(c->getDstPort()->getName());
    }
    return g.release();
}

} // namespace FSMSADF
