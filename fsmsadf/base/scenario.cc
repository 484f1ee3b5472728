// Scenario: its scenario graph and the scenario element.
#include "fsmsadf/base/scenario.h"

#include "base/exception/exception.h"

#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

Scenario::Scenario(const GraphComponent &c) : GraphComponent(c), scenarioGraph(nullptr)
{
}

Scenario::~Scenario() = default;

Scenario *Scenario::create(const GraphComponent &c) const
{
    return new Scenario(c);
}

Scenario *Scenario::copyAs(const GraphComponent &c) const
{
    Scenario *s = create(c);
    s->setName(getName());
    return s;
}

// The scenario graph is found by name because the old pointer belongs to the source's application
// graph. The new parent must therefore hold its scenario graphs before scenarios are cloned into
// it. The unique_ptr frees the copy if the lookup throws.
Scenario *Scenario::clone(const GraphComponent &c) const
{
    std::unique_ptr<Scenario> s(copyAs(c));
    if (scenarioGraph != nullptr)
        s->setScenarioGraph(s->getGraph()->getScenarioGraph(scenarioGraph->getName()));
    return s.release();
}

Graph *Scenario::getGraph() const
{
    return static_cast<Graph *>(getParent());
}

void Scenario::readXML(CXmlNode *scenarioNode)
{
    setName(requireAttribute(scenarioNode, "name", "Invalid scenario, missing actor name."));
    CString graphName = requireAttribute(scenarioNode, "graph", "Invalid scenario, missing graph name.");
    // Scenario graphs must have been read before the scenarios that name them. The properties
    // below this element are stored in that scenario graph, with this object as their key.
    scenarioGraph = getGraph()->getScenarioGraph(graphName);
    scenarioGraph->readPropertiesXML(this, scenarioNode);
}

void Scenario::writeXML(CXmlNode *scenarioNode) const
{
    // Only the default scenario has no scenario graph, and it is never
    // written as a scenario element.
    if (scenarioGraph == nullptr)
        throw CException("Scenario '" + getName() + "' has no scenario graph.");
    CAddAttribute(scenarioNode, "name", getName());
    CAddAttribute(scenarioNode, "graph", scenarioGraph->getName());
    // The per-scenario maps have non-const Scenario pointers as keys, so const is cast away to use
    // this scenario for lookups.
    scenarioGraph->writePropertiesXML(const_cast<Scenario *>(this), scenarioNode);
}

std::ostream &Scenario::print(std::ostream &out) const
{
    out << "Scenario (" << getName() << ")" << std::endl;
    out << "id:        " << getId() << std::endl;
    // The default scenario has no scenario graph; it prints an empty name here instead of throwing
    // as writeXML does.
    out << "graph:     " << (scenarioGraph != nullptr ? scenarioGraph->getName() : CString()) << std::endl;
    out << std::endl;
    return out;
}

ScenarioGraph *scenarioGraphOf(const Scenario *s)
{
    if (s->getScenarioGraph() == nullptr)
        throw CException("Scenario '" + s->getName() + "' has no scenario graph.");
    return s->getScenarioGraph();
}

} // namespace FSMSADF
