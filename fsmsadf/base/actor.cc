// Actor: ports, processor types with their per-scenario execution times
// and memory needs; the actor and actorProperties elements.
#include "fsmsadf/base/actor.h"

#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/scenariograph.h"
#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// Keeps an actor's ports and its values per processor type and scenario, and carries them through
// copying, XML and reduction to one scenario. The actor element supplies the ports and must be
// read before the properties elements, which set rates on ports looked up by name. Setters create
// a processor type on first use, while getters throw for an unknown one. Values are keyed by
// scenario pointer, so a copy has to re-key them by name to the scenarios of its own graph.
Actor::Actor(const GraphComponent &c) : GraphComponent(c)
{
}

Actor::~Actor() = default;

Actor *Actor::create(const GraphComponent &c) const
{
    return new Actor(c);
}

Actor *Actor::copyAs(const GraphComponent &c) const
{
    std::unique_ptr<Actor> a(create(c));
    a->setName(getName());
    a->setType(type);
    // Reaches the new actor's graph through its parent, so c must name a scenario graph that
    // already belongs to a graph.
    a->setProcessorTypes(processorTypes);
    a->setDefaultProcessorType(defaultProcessorType);
    return a.release();
}

Actor *Actor::clone(const GraphComponent &c) const
{
    std::unique_ptr<Actor> a(copyAs(c));
    for (const auto &p : ports)
        a->addPort(p->clone(GraphComponent(a.get(), p->getId())));
    return a.release();
}

ScenarioGraph *Actor::getScenarioGraph() const
{
    // The cast is unchecked: the parent given at construction has to be a scenario graph.
    return static_cast<ScenarioGraph *>(getParent());
}

Scenario *Actor::getDefaultScenario() const
{
    return getScenarioGraph()->getDefaultScenario();
}

void Actor::addPort(Port *p)
{
    ports.push_back(p);
}

Port *Actor::createPort(const GraphComponent &c)
{
    Port *p = new Port(c);
    addPort(p);
    return p;
}

Port *Actor::createPort(Port::PortType t)
{
    // The id is the number of ports held so far, so ports created one after another get 0, 1, 2.
    Port *p = createPort(GraphComponent(this, (unsigned int)ports.size()));
    p->setType(t);
    return p;
}

Port *Actor::getPort(const CString &name) const
{
    Port *p = ports.find(name);
    if (p == nullptr)
        throw CException("Actor '" + getName() + "' has no port '" + name + "'.");
    return p;
}

Port *Actor::getPort(unsigned int id) const
{
    Port *p = ports.findById(id);
    if (p == nullptr)
        throw CException("Actor '" + getName() + "' has no port with id '" + CString(id) + "'.");
    return p;
}

void Actor::removePort(const CString &name)
{
    Port *p = getPort(name);
    // The channel must not keep a pointer to the deleted port.
    if (Channel *c = p->getChannel())
    {
        // Each end is compared by pointer, so on a self-loop the port at the other end stays
        // connected.
        if (c->getSrcPort() == p)
            c->connectSrc(nullptr);
        if (c->getDstPort() == p)
            c->connectDst(nullptr);
        p->connectToChannel(nullptr);
    }
    // Has to come last, since the steps above still use p.
    ports.takeOut(p);
}

bool Actor::isConnected() const
{
    // An actor without ports counts as connected.
    for (const auto &p : ports)
        if (!p->isConnected())
            return false;
    return true;
}

Actor::ProcessorType &Actor::addProcessorType(const CString &t)
{
    // An existing record is returned as it is, which lets the setters call this for every value
    // they store. The records are in a std::list, so a returned reference stays valid when further
    // types are added.
    for (auto &pt : processorTypes)
        if (pt.type == t)
            return pt;
    processorTypes.emplace_back(t);
    return processorTypes.back();
}

const Actor::ProcessorType &Actor::getProcessorType(const CString &t) const
{
    for (const auto &pt : processorTypes)
        if (pt.type == t)
            return pt;
    throw CException("Actor '" + getName() + "' does not support processor type '" + t + "'.");
}

Actor::ProcessorType &Actor::getProcessorType(const CString &t)
{
    // The const reference selects the const overload; without it this method would call itself.
    // Casting the const away is valid because this actor is not const here.
    const Actor &self = *this;
    return const_cast<ProcessorType &>(self.getProcessorType(t));
}

void Actor::setProcessorTypes(const ProcessorTypes &types)
{
    // Clearing the list below would otherwise destroy the very records that are to be copied.
    if (&types == &processorTypes)
        return;
    Graph *g = getScenarioGraph()->getGraph();
    processorTypes.clear();
    for (const auto &entry : types)
    {
        // A type without any values is left out, so the new list can be shorter than the given
        // one.
        if (entry.executionTimes.empty() && entry.memories.empty())
            continue;
        ProcessorType &pt = addProcessorType(entry.type);
        pt.executionTimes.assignByName(entry.executionTimes, g);
        pt.memories.assignByName(entry.memories, g);
    }
}

int Actor::getExecutionTime(Scenario *s, const CString &t) const
{
    // There are two ways to fail: an unknown processor type throws in getProcessorType, and a
    // known type without a usable time gives the message built here.
    return getProcessorType(t).executionTimes.lookup(
        s, getDefaultScenario(), [this] { return "Actor '" + getName() + "' has no execution time."; });
}

void Actor::setExecutionTime(Scenario *s, const CString &t, int time)
{
    // Creates the processor type if needed and replaces an earlier time for the same scenario.
    addProcessorType(t).executionTimes[s] = time;
}

Actor::Memories Actor::getMemories(Scenario *s, const CString &t) const
{
    // The caller gets a list of its own: adding or removing entries leaves the actor unchanged,
    // but the Memory objects in it are shared.
    return getProcessorType(t).memories.lookup(
        s, getDefaultScenario(), [s] { return "Default Scenario has no memories: " + s->getName(); });
}

void Actor::setMemories(Scenario *s, const CString &t, const Memories &m)
{
    addProcessorType(t).memories[s] = m;
}

void Actor::addMemory(Scenario *s, const CString &t, const std::shared_ptr<Memory> &m)
{
    // A scenario without a list starts with an empty one; the needs of the default scenario are
    // not copied into it.
    addProcessorType(t).memories[s].push_back(m);
}

void Actor::readXML(CXmlNode *actorNode)
{
    setName(requireAttribute(actorNode, "name", "Invalid graph, missing actor name."));
    type = requireAttribute(actorNode, "type", "Invalid graph, missing actor type.");
    forEachChild(actorNode, "port", [this](CXmlNode *portNode) {
        // Until the name check has passed, the unique_ptr owns the port, so a throw from reading
        // or from the check frees it.
        std::unique_ptr<Port> p(new Port(GraphComponent(this, (unsigned int)ports.size())));
        p->readXML(portNode);
        // Lookups by name find the first port only: a second port of the
        // same name could never be connected or given a rate.
        if (ports.find(p->getName()) != nullptr)
            throw CException("Actor '" + getName() + "' has two ports with name '" + p->getName() + "'.");
        addPort(p.release());
    });
}

void Actor::writeXML(CXmlNode *actorNode) const
{
    CAddAttribute(actorNode, "name", getName());
    CAddAttribute(actorNode, "type", type);
    for (const auto &p : ports)
        p->writeXML(addChild(actorNode, "port").get());
}

void Actor::readPropertiesXML(Scenario *s, CXmlNode *propertiesNode)
{
    forEachChild(propertiesNode, "processor", [this, s](CXmlNode *procNode) {
        CString t = requireAttribute(procNode, "type", "Processor must have a type");
        // The element is optional, and without it a time set earlier stays. If it is there, its
        // time attribute is required.
        if (CXmlNodePtr exec = firstChild(procNode, "executionTime"))
            setExecutionTime(s, t, numberAttribute<int>(exec.get(), "time", "Execution time not specified"));
        forEachChild(procNode, "memory", [this, s, &t](CXmlNode *memNode) {
            // A memory element without a type is skipped silently, unlike a processor without one,
            // which throws.
            if (!CHasAttribute(memNode, "type"))
                return;
            MemoryType mt(CGetAttribute(memNode, "type"));
            CString name = CGetAttribute(memNode, "name");
            unsigned int size = numberAttribute<unsigned int>(memNode, "size");
            // Memory needs are appended, so reading the same properties twice lists them twice,
            // whereas the execution time is just overwritten.
            addMemory(s, t, std::make_shared<Memory>(mt, name, size));
        });
        // The default type belongs to the actor and not to the scenario: whichever scenario's
        // properties are read last with default="true" decides it.
        if (CHasAttribute(procNode, "default") && CGetAttribute(procNode, "default") == "true")
            defaultProcessorType = t;
    });
    forEachChild(propertiesNode, "port", [this, s](CXmlNode *portNode) {
        CString name = requireAttribute(portNode, "name", "No port name specified.");
        unsigned int rate = numberAttribute<unsigned int>(portNode, "rate", "No port rate specified.");
        // Throws when the actor element declared no port of this name.
        getPort(name)->setRate(s, rate);
    });
}

void Actor::writePropertiesXML(Scenario *s, CXmlNode *propertiesNode) const
{
    CAddAttribute(propertiesNode, "actor", getName());
    for (const auto &pt : processorTypes)
    {
        // Searches for the scenario's own entries only, with no recourse to the default scenario,
        // so a type without values for s is left out and inherited values are not written as if
        // they were its own.
        auto time = pt.executionTimes.find(s);
        auto mems = pt.memories.find(s);
        if (time == pt.executionTimes.end() && mems == pt.memories.end())
            continue;
        CXmlNodePtr procNode = addChild(propertiesNode, "processor");
        CAddAttribute(procNode.get(), "type", pt.type);
        if (pt.type == defaultProcessorType)
            CAddAttribute(procNode.get(), "default", "true");
        if (time != pt.executionTimes.end())
            CAddAttribute(addChild(procNode.get(), "executionTime").get(), "time", CString(time->second));
        if (mems != pt.memories.end())
        {
            for (const auto &m : mems->second)
            {
                CXmlNodePtr memNode = addChild(procNode.get(), "memory");
                CAddAttribute(memNode.get(), "name", m->getName());
                CAddAttribute(memNode.get(), "size", CString(m->getSize()));
                CAddAttribute(memNode.get(), "type", m->getType().toString());
            }
        }
    }
    // The default rates already stand in the port elements of the actor's
    // own scenario graph. Written here too, they would reach every
    // same-named actor of every scenario graph on reading and overwrite the
    // rates that an isolated scenario graph keeps as its defaults.
    if (s == getScenarioGraph()->getGraph()->getDefaultScenario())
        return;
    for (const auto &p : ports)
    {
        // As with the processor types, only a rate set for s itself is written.
        auto rate = p->getRates().find(s);
        if (rate == p->getRates().end())
            continue;
        CXmlNodePtr portNode = addChild(propertiesNode, "port");
        CAddAttribute(portNode.get(), "name", p->getName());
        CAddAttribute(portNode.get(), "rate", CString(rate->second));
    }
}

void Actor::isolateScenario(Scenario *s)
{
    for (const auto &p : ports)
        p->isolateScenario(s);
    for (auto &pt : processorTypes)
    {
        // The value must be read before the map is cleared, because it may come from the default
        // scenario's entry. If s has no time of its own and the default is 5, the map ends up with
        // the single entry 5 for s.
        int time = getExecutionTime(s, pt.type);
        pt.executionTimes.clear();
        pt.executionTimes[s] = time;
        // The same order holds for the memory needs; the local copy of the list keeps the shared
        // objects alive while the map is emptied.
        Memories mems = getMemories(s, pt.type);
        pt.memories.clear();
        pt.memories[s] = mems;
    }
}

std::ostream &Actor::print(std::ostream &out) const
{
    out << "Actor (" << getName() << ")" << std::endl;
    out << "id:        " << getId() << std::endl;
    out << "type:      " << type << std::endl;
    for (const auto &p : ports)
        p->print(out);
    out << "default processor type: " << defaultProcessorType << std::endl;
    for (const auto &pt : processorTypes)
    {
        out << "processor type: " << pt.type << std::endl;
        // Prints the stored entries with their scenarios, so a scenario that relies on the default
        // values does not appear.
        for (const auto &e : pt.executionTimes)
            out << "exec time: " << e.second << " (scenario: " << e.first->getName() << ")" << std::endl;
        for (const auto &e : pt.memories)
            for (const auto &m : e.second)
                out << "Memory: " << m->getName() << "size: " << m->getSize()
                    << " (scenario: " << e.first->getName() << ")" << std::endl;
    }
    out << std::endl;
    return out;
}

} // namespace FSMSADF
