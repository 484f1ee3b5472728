// Graph: scenarios, scenario graphs, FSM and throughput constraint of an
// application; copies; the applicationGraph element.
#include "fsmsadf/base/graph.h"

#include <limits>
#include <string_view>
#include <unordered_set>
#include <unordered_map>

#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

namespace
{
// Owns an application model whose parts refer to each other: scenarios point to scenario graphs,
// and FSM states point to scenarios. Reading therefore builds scenario graphs, then scenarios,
// then the FSM; copying makes scenarios first, then graphs, then ties the two together and ends
// with the FSM. Each graph also creates one extra scenario under the name below, which keys the
// default values and is kept out of the scenario set. Replaced scenario graphs and FSMs are not
// deleted at once but retired until the graph is destroyed.
const char *const defaultScenarioName = "_default_";
}

Graph::Graph() : GraphComponent(nullptr, 0), throughputConstraint(0)
{
    createDefaultScenario();
}

Graph::Graph(const GraphComponent &c) : GraphComponent(c), throughputConstraint(0)
{
    createDefaultScenario();
}

// The copy is a root: parent null and id 0, whatever other had. The default scenario must exist
// before the contents are copied, since values held for other's default scenario are re-keyed by
// name.
Graph::Graph(const Graph &other)
    : GraphComponent(nullptr, 0), throughputConstraint(other.throughputConstraint)
{
    setName(other.getName());
    createDefaultScenario();
    copyContentsFrom(other);
}

// The order is explicit: scenario graphs, whose values are keyed by scenario, go before the
// scenarios, and so do the FSMs, whose states point to them. The set of plain pointers is emptied
// before ownedScenarios deletes what they point to.
Graph::~Graph()
{
    scenarioGraphs.clear();
    retiredScenarioGraphs.clear();
    defaultScenario.reset();
    fsm.reset();
    retiredFSMs.clear();
    scenarios.clear();
    ownedScenarios.clear();
}

void Graph::createDefaultScenario()
{
    defaultScenario.reset(new Scenario(GraphComponent(this, 0, defaultScenarioName)));
}

Graph *Graph::create(const GraphComponent &c) const
{
    return new Graph(c);
}

// Gives a shell with name and constraint but without scenario graphs or FSM; clone fills those in.
Graph *Graph::copyAs(const GraphComponent &c) const
{
    Graph *g = create(c);
    g->setName(getName());
    g->setThroughputConstraint(throughputConstraint);
    return g;
}

Graph *Graph::clone(const GraphComponent &c) const
{
    std::unique_ptr<Graph> g(copyAs(c));
    g->copyContentsFrom(*this);
    return g.release();
}

void Graph::copyContentsFrom(const Graph &other)
{
    // Scenarios first: the cloned scenario graphs re-key their values by
    // scenario name in this graph.
    // Old scenario and scenario graph -> its copy, so that no copy is
    // looked up by name.
    std::unordered_map<const Scenario *, Scenario *> scenarioCopy;
    for (Scenario *s : other.scenarios)
    {
        // Its scenario graph is set in the third loop, once the graph copies exist.
        Scenario *copy = s->copyAs(GraphComponent(this, s->getId()));
        addScenario(copy);
        scenarioCopy[s] = copy;
    }
    std::unordered_map<const ScenarioGraph *, ScenarioGraph *> graphCopy;
    for (const auto &sg : other.scenarioGraphs)
    {
        ScenarioGraph *copy = sg->clone(GraphComponent(this, sg->getId()));
        addScenarioGraph(copy);
        graphCopy[sg.get()] = copy;
    }
    for (Scenario *s : other.scenarios)
    {
        if (s->getScenarioGraph() == nullptr)
            throw CException("Scenario '" + s->getName() + "' has no scenario graph.");
        // The fallback serves a scenario whose graph is not in other's list and so has no entry in
        // the map: a graph of the same name here is used, or the lookup throws.
        auto g = graphCopy.find(s->getScenarioGraph());
        scenarioCopy[s]->setScenarioGraph(g != graphCopy.end() ? g->second
                                                               : getScenarioGraph(s->getScenarioGraph()->getName()));
    }
    // Comes last, because each cloned state looks up its scenario by name in this graph.
    if (other.fsm)
        setFSM(other.fsm->clone(GraphComponent(this, other.fsm->getId())));
}

void Graph::addScenario(Scenario *s)
{
    // The default scenario is owned apart and never in the set.
    if (s == defaultScenario.get())
        return;
    // Ownership follows the insert: adding the same scenario again changes nothing and creates no
    // second owner. Names are not compared here.
    if (scenarios.insert(s).second)
        ownedScenarios.emplace_back(s);
}

Scenario *Graph::getScenario(const CString &name) const
{
    for (Scenario *s : scenarios)
        if (s->getName() == name)
            return s;
    if (name == defaultScenario->getName())
        return defaultScenario.get();
    throw CException("Graph does not contain a scenario with name '" + name + "'.");
}

void Graph::addScenarioGraph(ScenarioGraph *sg)
{
    scenarioGraphs.push_back(sg);
}

ScenarioGraph *Graph::getScenarioGraph(const CString &name) const
{
    ScenarioGraph *sg = scenarioGraphs.find(name);
    if (sg == nullptr)
        throw CException("Graph does not contain a scenario graph with name '" + name + "'.");
    return sg;
}

void Graph::replaceScenarioGraph(ScenarioGraph *oldGraph, ScenarioGraph *newGraph)
{
    // Replacing a scenario graph by itself changes nothing (and must not
    // make the list own it twice).
    if (oldGraph == newGraph)
        return;
    // Several scenarios may share one graph, and all of them are moved before it is retired. With
    // s1 and s2 on G1 and s3 on G2, replacing G1 by G3 moves s1 and s2 and leaves s3 alone.
    for (Scenario *s : scenarios)
        if (s->getScenarioGraph() == oldGraph)
            s->setScenarioGraph(newGraph);
    addScenarioGraph(newGraph);
    retireScenarioGraph(oldGraph);
}

// The graph stays alive until the destructor, so pointers to it held elsewhere remain valid. If
// takeOut yields nothing, nothing is retired.
void Graph::retireScenarioGraph(ScenarioGraph *sg)
{
    if (std::unique_ptr<ScenarioGraph> taken = scenarioGraphs.takeOut(sg))
        retiredScenarioGraphs.push_back(std::move(taken));
}

void Graph::setFSM(FSM *f)
{
    // Without this test the current FSM would move to the retired list and then be owned a second
    // time by fsm.
    if (f == fsm.get())
        return;
    if (fsm)
        retiredFSMs.push_back(std::move(fsm));
    // After the move fsm is empty, so reset deletes nothing; a null f leaves the graph without an
    // FSM.
    fsm.reset(f);
}

// Takes the names of the first graph as reference and demands the same set from each graph.
// Against {a, b}, the set {a, b, c} fails on size, 3 to 2, while {a, c} has the right size but
// lacks b. Without scenario graphs there is no reference, so it throws.
CStrings Graph::getPersistentTokens() const
{
    if (scenarioGraphs.empty())
        throw CException("No scenario graphs found.");
    CStrings names;
    for (const auto &entry : scenarioGraphs[0]->getPersistentTokenMap())
        names.push_back(entry.first);
    for (const auto &sg : scenarioGraphs)
    {
        ScenarioGraph::PersistentTokenMap tokens = sg->getPersistentTokenMap();
        bool match = tokens.size() == names.size();
        for (auto n = names.begin(); match && n != names.end(); ++n)
            match = tokens.find(*n) != tokens.end();
        if (!match)
            throw CException("Persistent initial tokens do not match in all scenarios.");
    }
    return names;
}

void Graph::readXML(CXmlNode *appGraphNode)
{
    setName(requireAttribute(appGraphNode, "name", "Application graph has no name."));

    CXmlNodePtr fsmsadfNode = firstChild(appGraphNode, "fsmsadf");
    if (!fsmsadfNode)
        throw CException("Graph does not contain an FSM-SADF graph.");
    forEachChild(fsmsadfNode.get(), "scenariograph", [this](CXmlNode *sgNode) {
        std::unique_ptr<ScenarioGraph> sg(
            new ScenarioGraph(GraphComponent(this, (unsigned int)scenarioGraphs.size())));
        sg->readXML(sgNode);
        // Scenarios, copies and mappings find scenario graphs by name.
        if (scenarioGraphs.find(sg->getName()) != nullptr)
            throw CException("Graph contains two scenario graphs with name '" + sg->getName() + "'.");
        addScenarioGraph(sg.release());
    });

    // Must follow the scenario graphs, which the properties are stored in, and precede the FSM,
    // whose states look up scenarios.
    if (CXmlNodePtr propertiesNode = firstChild(appGraphNode, "fsmsadfProperties"))
        readProperties(propertiesNode.get());

    CXmlNodePtr fsmNode = firstChild(appGraphNode, "fsm");
    if (!fsmNode)
        throw CException("Graph does not contain an FSM.");
    FSM *f = new FSM(GraphComponent(this, 0));
    // Handed over before reading, so the graph already owns the FSM if readXML throws.
    setFSM(f);
    f->readXML(fsmNode.get());
}

void Graph::readProperties(CXmlNode *propertiesNode)
{
    forEachChild(propertiesNode, "", [this](CXmlNode *child) {
        if (CIsNode(child, "defaultProperties"))
        {
            // Each scenario graph is given the same element with the default scenario as key, so
            // one set of defaults serves them all.
            for (const auto &sg : scenarioGraphs)
                sg->readPropertiesXML(getDefaultScenario(), child);
        }
        else if (CIsNode(child, "scenarios"))
        {
            forEachChild(child, "scenario", [this](CXmlNode *scenarioNode) { readScenario(scenarioNode); });
        }
        else if (CIsNode(child, "graphProperties"))
        {
            CXmlNodePtr constraints = firstChild(child, "timeConstraints");
            CXmlNodePtr throughput = firstChild(constraints.get(), "throughput");
            // A finite rate of at least 0; 0 stands for no constraint.
            if (throughput)
                throughputConstraint = Base::checkedDoubleInRange(CGetNodeText(throughput.get()),
                                                                  "element 'throughput'", 0,
                                                                  std::numeric_limits<double>::max());
        }
    });
}

void Graph::readScenario(CXmlNode *scenarioNode)
{
    CString name = requireAttribute(scenarioNode, "name", "Scenario has no name.");
    CString graphName = requireAttribute(scenarioNode, "graph", "Scenario has no graph.");
    ScenarioGraph *sg = getScenarioGraph(graphName);

    // Values are copied between graphs by scenario name, and the FSM and
    // the mappings name scenarios: names must be unique, and the default
    // scenario's name is taken.
    if (name == defaultScenario->getName())
        throw CException("Scenario name '" + name + "' is reserved for the default scenario.");
    for (Scenario *s : scenarios)
        if (s->getName() == name)
            throw CException("Graph contains two scenarios with name '" + name + "'.");

    // The id is the number of scenarios so far: 0 for the first, 1 for the second. The default
    // scenario also has id 0, so an id alone does not tell it from the first one.
    Scenario *s = new Scenario(GraphComponent(this, (unsigned int)scenarios.size(), name));
    s->setScenarioGraph(sg);
    addScenario(s);
    sg->readPropertiesXML(s, scenarioNode);
}

void Graph::writeXML(CXmlNode *appGraphNode) const
{
    CAddAttribute(appGraphNode, "name", getName());

    CXmlNodePtr fsmsadfNode = addChild(appGraphNode, "fsmsadf");
    for (const auto &sg : scenarioGraphs)
    {
        CXmlNodePtr sgNode = addChild(fsmsadfNode.get(), "scenariograph");
        CAddAttribute(sgNode.get(), "name", sg->getName());
        sg->writeXML(sgNode.get());
    }

    CXmlNodePtr propertiesNode = addChild(appGraphNode, "fsmsadfProperties");

    // Default properties once per actor or channel name: the first one met
    // over all scenario graphs speaks for all of that name.
    CXmlNodePtr defaultsNode = addChild(propertiesNode.get(), "defaultProperties");
    // Views of the names the model holds, which outlives the set.
    std::unordered_set<std::string_view> seen;
    // Once per name is enough because readProperties hands the defaults to every scenario graph
    // again. Where graphs hold different defaults for a name, the later ones are not written.
    for (const auto &sg : scenarioGraphs)
        for (const auto &a : sg->getActors())
            if (seen.insert(std::string_view(a->getName())).second)
                a->writePropertiesXML(getDefaultScenario(), addChild(defaultsNode.get(), "actorProperties").get());
    // Actors and channels are tracked separately, so a channel that shares its name with an actor
    // still gets its element.
    seen.clear();
    for (const auto &sg : scenarioGraphs)
        for (const auto &c : sg->getChannels())
            if (seen.insert(std::string_view(c->getName())).second)
                c->writePropertiesXML(getDefaultScenario(),
                                      addChild(defaultsNode.get(), "channelProperties").get());

    CXmlNodePtr scenariosNode = addChild(propertiesNode.get(), "scenarios");
    for (Scenario *s : scenarios)
    {
        CXmlNodePtr scenarioNode = addChild(scenariosNode.get(), "scenario");
        CAddAttribute(scenarioNode.get(), "name", s->getName());
        if (s->getScenarioGraph() != nullptr)
            CAddAttribute(scenarioNode.get(), "graph", s->getScenarioGraph()->getName());
        s->writeXML(scenarioNode.get());
    }

    CXmlNodePtr graphPropertiesNode = addChild(propertiesNode.get(), "graphProperties");
    CXmlNodePtr constraintsNode = addChild(graphPropertiesNode.get(), "timeConstraints");
    // Written even when it is 0, which reads back as no constraint.
    CXmlNodePtr(CAddNode(constraintsNode.get(), "throughput", throughputConstraint));

    if (fsm)
        fsm->writeXML(addChild(appGraphNode, "fsm").get());
}

std::ostream &Graph::print(std::ostream &out) const
{
    out << "Graph (" << getName() << ")" << std::endl;
    out << "id:        " << getId() << std::endl;
    out << std::endl;
    for (Scenario *s : scenarios)
        s->print(out);
    for (const auto &sg : scenarioGraphs)
        sg->print(out);
    if (fsm)
        fsm->print(out);
    out << std::endl;
    return out;
}

} // namespace FSMSADF
