// fsmsadf/base: the application model, and scenario isolation and extraction (scenario_extraction.cc).
//
// Graph: the application graph, root of the application model. It owns its
// default scenario ("_default_", never in the set), its scenarios, its
// scenario graphs and its scenario FSM, and holds the throughput
// constraint.
//
// The set of scenarios is ordered by creation, so a graph and all its
// copies visit their scenarios in the same order. Scenario graphs taken
// out of the list (isolation, replaceScenarioGraph) and FSMs replaced by
// setFSM stay alive, retired, as long as the graph: mappings read before
// may still refer to them.
#ifndef RYVO_FSMSADF_BASE_GRAPH_H
#define RYVO_FSMSADF_BASE_GRAPH_H

#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

#include "base/order/creation.h"
#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/base/fsm.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/base/scenariograph.h"

namespace SDF
{
class TimedSDFgraph;
}

namespace FSMSADF
{

class Graph : public GraphComponent
{
public:
    typedef std::set<Scenario *, CreationOrder<Scenario>> Scenarios;
    typedef std::vector<std::unique_ptr<ScenarioGraph>> ScenarioGraphs;

    Graph();
    Graph(const GraphComponent &c);
    // Deep copy under no parent (parent null, id 0), with the other graph's
    // name: the base of the binding-aware graphs.
    Graph(const Graph &other);
    Graph &operator=(const Graph &) = delete;
    ~Graph() override;

    Graph *create(const GraphComponent &c) const;
    // Name and throughput constraint; no scenarios, scenario graphs or FSM.
    Graph *copyAs(const GraphComponent &c) const;
    Graph *clone(const GraphComponent &c) const;

    // Scenarios. The graph owns every scenario added to its set.
    const Scenarios &getScenarios() const { return scenarios; }
    void addScenario(Scenario *s);
    Scenario *getDefaultScenario() const { return defaultScenario.get(); }
    Scenario *getScenario(const CString &name) const;

    // Scenario graphs. The graph owns every scenario graph added.
    const ScenarioGraphs &getScenarioGraphs() const { return scenarioGraphs.items(); }
    void addScenarioGraph(ScenarioGraph *sg);
    ScenarioGraph *getScenarioGraph(const CString &name) const;
    void replaceScenarioGraph(ScenarioGraph *oldGraph, ScenarioGraph *newGraph);
    // Takes the scenario graph out of the list and keeps it alive with the
    // graph; nothing happens when the list does not hold it.
    void retireScenarioGraph(ScenarioGraph *sg);

    FSM *getFSM() const { return fsm.get(); }
    // The graph owns the new FSM; the one held before stays alive, retired.
    void setFSM(FSM *f);

    double getThroughputConstraint() const { return throughputConstraint; }
    void setThroughputConstraint(double t) { throughputConstraint = t; }

    CStrings getPersistentTokens() const;

    void readXML(CXmlNode *appGraphNode);
    void writeXML(CXmlNode *appGraphNode) const;

    std::ostream &print(std::ostream &out) const;

    // Isolation and extraction; defined in scenario_extraction.cc.
    bool hasIsolatedScenarios() const;
    void isolateScenarios();
    SDF::TimedSDFgraph *extractSDFgraph(Scenario *s) const;

private:
    void createDefaultScenario();
    // The copy steps shared by clone and the copy constructor.
    void copyContentsFrom(const Graph &other);
    void readProperties(CXmlNode *propertiesNode);
    void readScenario(CXmlNode *scenarioNode);

    std::vector<std::unique_ptr<Scenario>> ownedScenarios;
    Scenarios scenarios;
    std::unique_ptr<Scenario> defaultScenario;
    CNamedList<ScenarioGraph> scenarioGraphs;
    ScenarioGraphs retiredScenarioGraphs;
    std::unique_ptr<FSM> fsm;
    std::vector<std::unique_ptr<FSM>> retiredFSMs;
    double throughputConstraint;
};

} // namespace FSMSADF

#endif
