// SDFactor: type and owned ports of an actor.
#include "sdf/base/actor.h"

#include "base/exception/exception.h"
#include "sdf/base/channel.h"
#include "sdf/base/graph.h"

namespace SDF
{

// Builds, copies and edits an actor together with its ports. Copying goes in layers: create gives
// a bare actor, createCopy adds name and type, and clone adds the ports. Port lookups and removal
// throw when nothing matches, so a returned port is never null.
SDFactor::SDFactor(const SDFcomponent &c) : SDFcomponent(c)
{
}

SDFactor::~SDFactor()
{
    ports.clear();
}

SDFactor *SDFactor::create(const SDFcomponent &c) const
{
    return new SDFactor(c);
}

SDFactor *SDFactor::createCopy(const SDFcomponent &c) const
{
    SDFactor *a = create(c);
    a->setName(getName());
    a->setType(type);
    return a;
}

SDFactor *SDFactor::clone(const SDFcomponent &c) const
{
    SDFactor *a = createCopy(c);
    clonePortsInto(a);
    return a;
}

void SDFactor::clonePortsInto(SDFactor *copy) const
{
    // The port count is read anew for each port, before it is added, so a fresh copy numbers its
    // ports 0, 1, 2 in list order, whatever ids the originals have.
    for (const auto &p : ports)
        copy->addPort(p->clone(SDFcomponent(copy, copy->nrPorts())));
}

SDFport *SDFactor::createPort(const SDFcomponent &c)
{
    SDFport *p = new SDFport(c);
    ports.push_back(p);
    return p;
}

SDFport *SDFactor::createPort(SDFport::SDFportType type, unsigned int rate)
{
    SDFport *p = createPort(SDFcomponent(this, nrPorts(), ""));
    p->setType(type);
    p->setRate(rate);
    return p;
}

void SDFactor::addPort(SDFport *p)
{
    ports.push_back(p);
}

SDFport *SDFactor::getPort(unsigned int id) const
{
    if (SDFport *p = ports.findById(id))
        return p;
    throw CException("Actor '" + getName() + "' has no port with id '" + CString(id) + "'.");
}

SDFport *SDFactor::getPort(const CString &name) const
{
    if (SDFport *p = ports.find(name))
        return p;
    throw CException("Actor '" + getName() + "' has no port '" + name + "'.");
}

void SDFactor::removePort(const CString &name)
{
    SDFport *p = ports.find(name);
    if (p == nullptr)
        throw CException("Actor '" + getName() + "' has no port '" + name + "'.");
    // The channel lets go of the port before the port leaves the list, so that it does not keep
    // referring to a port the actor no longer has. Comparing both ends clears just the one this
    // port holds.
    if (SDFchannel *c = p->getChannel())
    {
        if (c->getSrcPort() == p)
            c->connectSrc(nullptr);
        if (c->getDstPort() == p)
            c->connectDst(nullptr);
    }
    ports.takeOut(p);
}

bool SDFactor::isConnected() const
{
    // An actor without ports counts as connected.
    for (const auto &p : ports)
        if (!p->isConnected())
            return false;
    return true;
}

SDFgraph *SDFactor::getGraph() const
{
    // The cast is unchecked, so the parent given at construction has to be a graph.
    return static_cast<SDFgraph *>(getParent());
}

std::ostream &SDFactor::print(std::ostream &out) const
{
    out << "Actor (" << getName() << ")" << std::endl;
    out << "id:        " << getId() << std::endl;
    out << "type:      " << type << std::endl;
    out << std::endl;
    for (const auto &p : ports)
        p->print(out);
    return out;
}

} // namespace SDF
