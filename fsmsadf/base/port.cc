// Port: direction, channel and per-scenario rates; the port element.
#include "fsmsadf/base/port.h"

#include "base/model/port_direction.h"
#include "fsmsadf/base/actor.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/scenariograph.h"
#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// The default scenario is reached by going up through the parent, so the parent that the base
// constructor stores must already lead to an application graph.
Port::Port(const GraphComponent &c) : GraphComponent(c), type(Undef), channel(nullptr)
{
    rates[getDefaultScenario()] = 1;
}

Port::~Port() = default;

Port *Port::create(const GraphComponent &c) const
{
    return new Port(c);
}

Port *Port::copyAs(const GraphComponent &c) const
{
    std::unique_ptr<Port> p(create(c));
    p->setName(getName());
    p->setType(type);
    // setRates drops the rate 1 stored by the constructor and refills the map. The source's
    // default rate lands under the new graph's default scenario, which keeps the invariant. The
    // unique_ptr frees the copy if a name lookup throws.
    p->setRates(rates);
    return p.release();
}

Port *Port::clone(const GraphComponent &c) const
{
    return copyAs(c);
}

Actor *Port::getActor() const
{
    return static_cast<Actor *>(getParent());
}

Scenario *Port::getDefaultScenario() const
{
    return getActor()->getDefaultScenario();
}

void Port::setType(const CString &t)
{
    type = portDirectionFromText<PortType>(t);
}

CString Port::getTypeAsString() const
{
    return portDirectionText(type);
}

void Port::connectToChannel(Channel *c)
{
    // Attaching the same channel again throws too; to move a port, detach it with null first.
    if (channel != nullptr && c != nullptr)
        throw CException("Port '" + getActor()->getName() + "." + getName() + "' already connected.");
    channel = c;
}

void Port::setRates(const Rates &r)
{
    rates.assignByName(r, getActor()->getScenarioGraph()->getGraph());
}

// With rate 2 under the default scenario and 3 under s1, s1 gives 3 and a scenario without an
// entry gives 2.
unsigned int Port::getRate(Scenario *s) const
{
    return rates.lookup(s, getDefaultScenario(),
                        [this] { return "Port '" + getName() + "' has no rate."; });
}

void Port::readXML(CXmlNode *portNode)
{
    setName(requireAttribute(portNode, "name", "Invalid graph, missing port name."));
    setType(requireAttribute(portNode, "type", "Invalid graph, missing port type."));
    rates[getDefaultScenario()] =
        numberAttribute<unsigned int>(portNode, "rate", "Invalid graph, missing port rate.");
}

void Port::writeXML(CXmlNode *portNode) const
{
    CAddAttribute(portNode, "name", getName());
    CAddAttribute(portNode, "type", getTypeAsString());
    CAddAttribute(portNode, "rate", CString(getRate(getDefaultScenario())));
}

void Port::isolateScenario(Scenario *s)
{
    // Read before clear(), which removes the entries the lookup needs. From 2 (default) and 3
    // (s1), isolating s1 leaves just 3 under the default scenario, so getRate then gives 3 for
    // whichever scenario is asked.
    unsigned int r = getRate(s);
    rates.clear();
    rates[getDefaultScenario()] = r;
}

std::ostream &Port::print(std::ostream &out) const
{
    out << "Port (" << getName() << ")" << std::endl;
    out << "id:        " << getId() << std::endl;
    out << "type:      " << getTypeAsString() << std::endl;
    out << "connected: " << (isConnected() ? "true" : "false") << std::endl;
    for (const auto &entry : rates)
        out << "rate: " << entry.second << " (scenario: " << entry.first->getName() << ")" << std::endl;
    out << std::endl;
    return out;
}

} // namespace FSMSADF
