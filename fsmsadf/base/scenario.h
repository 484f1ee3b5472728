// Scenario: one operating mode of the application, bound to the scenario
// graph it runs. It is the key of every per-scenario value of the model and
// holds none itself. Its parent component is the application graph.
#ifndef RYVO_FSMSADF_BASE_SCENARIO_H
#define RYVO_FSMSADF_BASE_SCENARIO_H

#include <ostream>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"

namespace FSMSADF
{

class Graph;
class ScenarioGraph;

class Scenario : public GraphComponent
{
public:
    Scenario(const GraphComponent &c);
    ~Scenario() override;

    Scenario *create(const GraphComponent &c) const;
    // Same name; no scenario graph.
    Scenario *copyAs(const GraphComponent &c) const;
    // copyAs, then the scenario graph of the same name in the new parent.
    Scenario *clone(const GraphComponent &c) const;

    Graph *getGraph() const;
    ScenarioGraph *getScenarioGraph() const { return scenarioGraph; }
    void setScenarioGraph(ScenarioGraph *sg) { scenarioGraph = sg; }

    void readXML(CXmlNode *scenarioNode);
    void writeXML(CXmlNode *scenarioNode) const;

    std::ostream &print(std::ostream &out) const;

private:
    ScenarioGraph *scenarioGraph;
};

// The scenario graph of a scenario; throws "Scenario '<name>' has no
// scenario graph." for one without (the default scenario), so that a
// document naming it gives a message instead of a null pointer.
ScenarioGraph *scenarioGraphOf(const Scenario *s);

} // namespace FSMSADF

#endif
