// ScenarioGraph: actors, channels, storage distributions per scenario; the
// scenariograph element and the properties of one scenario.
#include "fsmsadf/base/scenariograph.h"

#include <unordered_map>

#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// Nothing is stored under the default scenario here, unlike in a port. A scenario graph may thus
// have no storage distributions at all, and callers ask hasStorageDistributions before
// getStorageDistributions.
ScenarioGraph::ScenarioGraph(const GraphComponent &c) : GraphComponent(c)
{
}

// Clearing the lists here fixes the order of destruction, actors before channels, whatever order
// the members are declared in.
ScenarioGraph::~ScenarioGraph()
{
    actors.clear();
    channels.clear();
}

ScenarioGraph *ScenarioGraph::create(const GraphComponent &c) const
{
    return new ScenarioGraph(c);
}

ScenarioGraph *ScenarioGraph::copyAs(const GraphComponent &c) const
{
    ScenarioGraph *sg = create(c);
    sg->setName(getName());
    sg->setType(type);
    return sg;
}

// Copies actors first, then channels, then storage distributions, since the channels connect to
// ports of the copied actors. The parent in c may be another application graph or the same one, as
// in isolateScenarios. Per-scenario values are matched by scenario name, so the scenarios of the
// parent graph must be there before this call.
ScenarioGraph *ScenarioGraph::clone(const GraphComponent &c) const
{
    std::unique_ptr<ScenarioGraph> sg(copyAs(c));
    // Old port -> its copy: the copied channels connect through this map
    // instead of looking actors and ports up by name.
    std::unordered_map<const Port *, Port *> portCopy;
    for (const auto &a : actors)
    {
        Actor *copy = a->clone(GraphComponent(sg.get(), a->getId()));
        sg->addActor(copy);
        const Actor::Ports &oldPorts = a->getPorts();
        const Actor::Ports &newPorts = copy->getPorts();
        // Old and new ports are paired by position, so this relies on Actor::clone keeping the
        // number and order of the ports.
        for (size_t i = 0; i < oldPorts.size(); i++)
            portCopy[oldPorts[i].get()] = newPorts[i].get();
    }
    // A port of an actor that is no longer in this graph has no copy: it is
    // looked up by name, as Channel::clone does.
    auto copyOf = [&](const Port *p) {
        auto i = portCopy.find(p);
        return i != portCopy.end() ? i->second : sg->getActor(p->getActor()->getName())->getPort(p->getName());
    };
    for (const auto &ch : channels)
    {
        // copyAs leaves the channel unconnected. Channel::clone would connect it by name, and the
        // ports are attached below through the map instead.
        Channel *copy = ch->copyAs(GraphComponent(sg.get(), ch->getId()));
        sg->addChannel(copy);
        // Each end is copied on its own, so a channel connected at one end, or at neither, stays
        // that way in the copy.
        if (ch->getSrcPort() != nullptr)
            copy->connectSrc(copyOf(ch->getSrcPort()));
        if (ch->getDstPort() != nullptr)
            copy->connectDst(copyOf(ch->getDstPort()));
    }
    sg->storageDistributions.assignByName(storageDistributions, sg->getGraph());
    return sg.release();
}

// The cast is unchecked: the parent must be an application graph. Everything that needs the
// default scenario goes through here.
Graph *ScenarioGraph::getGraph() const
{
    return static_cast<Graph *>(getParent());
}

Scenario *ScenarioGraph::getDefaultScenario() const
{
    return getGraph()->getDefaultScenario();
}

Actor *ScenarioGraph::getActor(const CString &name) const
{
    Actor *a = actors.find(name);
    if (a == nullptr)
        throw CException("Graph '" + getName() + "' has no actor with name '" + name + "'.");
    return a;
}

Actor *ScenarioGraph::getActor(unsigned int id) const
{
    Actor *a = actors.findById(id);
    if (a == nullptr)
        throw CException("Graph '" + getName() + "' has no actor with id '" + CString(id) + "'.");
    return a;
}

bool ScenarioGraph::hasActor(const CString &name) const
{
    return actors.find(name) != nullptr;
}

void ScenarioGraph::addActor(Actor *a)
{
    actors.push_back(a);
}

// Hands ownership to the caller and leaves the channels untouched, so a channel connected to this
// actor still refers to its ports. For such a channel, clone falls back on names and
// extractSDFgraph throws.
std::unique_ptr<Actor> ScenarioGraph::removeActor(const CString &name)
{
    Actor *a = actors.find(name);
    if (a == nullptr)
        throw CException("Graph '" + getName() + "' has no actor '" + name + "'.");
    return actors.takeOut(a);
}

Actor *ScenarioGraph::createActor(const GraphComponent &c)
{
    Actor *a = new Actor(c);
    addActor(a);
    return a;
}

Actor *ScenarioGraph::createActor()
{
    // The id is the next list position: with three actors present the new one gets id 3 and the
    // name "_a3". Ids match positions as long as no actor has been removed.
    unsigned int id = (unsigned int)actors.size();
    return createActor(GraphComponent(this, id, "_a" + CString(id)));
}

Channel *ScenarioGraph::getChannel(const CString &name) const
{
    Channel *c = channels.find(name);
    if (c == nullptr)
        throw CException("Graph '" + getName() + "' has no channel with name '" + name + "'.");
    return c;
}

Channel *ScenarioGraph::getChannel(unsigned int id) const
{
    Channel *c = channels.findById(id);
    if (c == nullptr)
        throw CException("Graph '" + getName() + "' has no channel with id '" + CString(id) + "'.");
    return c;
}

bool ScenarioGraph::hasChannel(const CString &name) const
{
    return channels.find(name) != nullptr;
}

void ScenarioGraph::addChannel(Channel *c)
{
    channels.push_back(c);
}

void ScenarioGraph::removeChannel(const CString &name)
{
    Channel *c = channels.find(name);
    if (c == nullptr)
        throw CException("Graph '" + getName() + "' has no channel '" + name + "'.");
    // The ports must not keep a pointer to the deleted channel.
    c->connectSrc(nullptr);
    c->connectDst(nullptr);
    // The returned owner is dropped, which deletes the channel at the end of this statement;
    // nothing may use c afterwards.
    channels.takeOut(c);
}

Channel *ScenarioGraph::createChannel(const GraphComponent &c)
{
    Channel *ch = new Channel(c);
    addChannel(ch);
    return ch;
}

// Adds one new port to each actor, an Out port on src and an In port on dst, so existing ports are
// never reused. With src equal to dst the actor gets both, which makes a self-loop. Ports are
// named by their own id, channels by list position: the third channel is "_ch2".
Channel *ScenarioGraph::createChannel(Actor *src, Actor *dst)
{
    unsigned int id = (unsigned int)channels.size();
    Channel *ch = createChannel(GraphComponent(this, id, "_ch" + CString(id)));
    Port *srcPort = src->createPort(Port::Out);
    srcPort->setName("_p" + CString(srcPort->getId()));
    Port *dstPort = dst->createPort(Port::In);
    dstPort->setName("_p" + CString(dstPort->getId()));
    ch->connectSrc(srcPort);
    ch->connectDst(dstPort);
    return ch;
}

void ScenarioGraph::readXML(CXmlNode *node)
{
    setName(requireAttribute(node, "name", "Invalid graph, missing graph name."));
    type = requireAttribute(node, "type", "Invalid graph, missing graph type.");
    // Lookups by name find the first actor or channel only: a second one of
    // the same name could never be connected, given properties or bound.
    forEachChild(node, "actor", [this](CXmlNode *actorNode) {
        // The actor joins the list before its name is known, so the duplicate check has to follow
        // readXML. find gives the first match; if that is not this actor, an earlier one has the
        // name.
        Actor *a = createActor(GraphComponent(this, (unsigned int)actors.size()));
        a->readXML(actorNode);
        if (actors.find(a->getName()) != a)
            throw CException("Graph '" + getName() + "' has two actors with name '" + a->getName() + "'.");
    });
    // Channels are read in a second pass, so their actors exist even when the document lists a
    // channel before them.
    forEachChild(node, "channel", [this](CXmlNode *channelNode) {
        Channel *c = createChannel(GraphComponent(this, (unsigned int)channels.size()));
        c->readXML(channelNode);
        if (channels.find(c->getName()) != c)
            throw CException("Graph '" + getName() + "' has two channels with name '" + c->getName() + "'.");
    });
}

// Writes the structure only. The values of each scenario, storage distributions included, are
// written by writePropertiesXML inside the scenario's own element.
void ScenarioGraph::writeXML(CXmlNode *node) const
{
    CAddAttribute(node, "name", getName());
    CAddAttribute(node, "type", type);
    for (const auto &a : actors)
        a->writeXML(addChild(node, "actor").get());
    for (const auto &c : channels)
        c->writeXML(addChild(node, "channel").get());
}

// Properties that name an actor or channel not in this graph are skipped without an error, and so
// are child elements of other kinds. A missing name attribute is still reported.
void ScenarioGraph::readPropertiesXML(Scenario *s, CXmlNode *node)
{
    forEachChild(node, "", [this, s](CXmlNode *child) {
        if (CIsNode(child, "actorProperties"))
        {
            CString name = requireAttribute(child, "actor", "Missing 'actor' in 'actorProperties'");
            if (Actor *a = actors.find(name))
                a->readPropertiesXML(s, child);
        }
        else if (CIsNode(child, "channelProperties"))
        {
            CString name = requireAttribute(child, "channel", "Missing 'channel' in 'channelProperties'");
            if (Channel *c = channels.find(name))
                c->readPropertiesXML(s, child);
        }
        else if (CIsNode(child, "storageDistributions"))
        {
            // Read into a local first, so a failing read leaves the stored entry as it was. A
            // second storageDistributions element for the same scenario replaces the first.
            StorageDistributions d;
            d.readXML(child);
            storageDistributions[s] = d;
        }
    });
}

void ScenarioGraph::writePropertiesXML(Scenario *s, CXmlNode *node) const
{
    for (const auto &a : actors)
        a->writePropertiesXML(s, addChild(node, "actorProperties").get());
    for (const auto &c : channels)
        c->writePropertiesXML(s, addChild(node, "channelProperties").get());
    // The fallback means that distributions held only under the default scenario are written for s
    // as well; when read back, s has an entry of its own.
    if (const StorageDistributions *d = storageDistributions.findWithFallback(s, getDefaultScenario()))
        d->writeXML(addChild(node, "storageDistributions").get());
}

// The reference may be to the default scenario's entry. If s has none of its own, a change made
// through it also shows in the other scenarios that fall back; use setStorageDistributions to
// change s alone.
StorageDistributions &ScenarioGraph::getStorageDistributions(Scenario *s)
{
    return storageDistributions.lookup(s, getDefaultScenario(), [this] {
        return "Scenario graph '" + getName() + "' has no storage distributions.";
    });
}

void ScenarioGraph::setStorageDistributions(Scenario *s, const StorageDistributions &d)
{
    storageDistributions[s] = d;
}

// True as well when only the default scenario has an entry, so it tells whether
// getStorageDistributions would succeed, not whether s has its own.
bool ScenarioGraph::hasStorageDistributions(Scenario *s) const
{
    return storageDistributions.hasWithFallback(s, getDefaultScenario());
}

ScenarioGraph::PersistentTokenMap ScenarioGraph::getPersistentTokenMap() const
{
    PersistentTokenMap tokens;
    unsigned int index = 0;
    // One index runs on across all channels, in list order. With tokens x and y on the first
    // channel and z on the second, the indices are x 0, y 1 and z 2, so reordering channels
    // renumbers the tokens. A repeated name keeps its last channel and index.
    for (const auto &c : channels)
        for (const CString &name : c->getPersistentTokenNames())
            tokens[name] = std::make_pair(c.get(), index++);
    return tokens;
}

std::ostream &ScenarioGraph::print(std::ostream &out) const
{
    out << "ScenarioGraph (" << getName() << ")" << std::endl;
    out << "id:        " << getId() << std::endl;
    out << "type:      " << type << std::endl;
    out << std::endl;
    for (const auto &a : actors)
        a->print(out);
    for (const auto &c : channels)
        c->print(out);
    out << std::endl;
    return out;
}

} // namespace FSMSADF
