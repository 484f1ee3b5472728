// SDFactor: type and owned ports of an actor.
#include "sdf/base/actor.h"

#include "base/exception/exception.h"
#include "base/lookup/lookup.h"
#include "sdf/base/channel.h"
#include "sdf/base/graph.h"

namespace SDF
{

SDFactor::SDFactor(const SDFcomponent &c) : SDFcomponent(c)
{
}

SDFactor::~SDFactor()
{
    for (auto &p : ports)
        p.reset();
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
    for (const auto &p : ports)
        copy->addPort(p->clone(SDFcomponent(copy, copy->nrPorts())));
}

SDFport *SDFactor::createPort(const SDFcomponent &c)
{
    SDFport *p = new SDFport(c);
    ports.emplace_back(p);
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
    ports.emplace_back(p);
}

SDFport *SDFactor::getPort(unsigned int id) const
{
    for (const auto &p : ports)
        if (p->getId() == id)
            return p.get();
    throw CException("Actor '" + getName() + "' has no port with id '" + CString(id) + "'.");
}

SDFport *SDFactor::getPort(const CString &name) const
{
    if (SDFport *p = findByName(ports, name))
        return p;
    throw CException("Actor '" + getName() + "' has no port '" + name + "'.");
}

void SDFactor::removePort(const CString &name)
{
    for (auto i = ports.begin(); i != ports.end(); ++i)
    {
        if ((*i)->getName() != name)
            continue;
        SDFchannel *c = (*i)->getChannel();
        if (c != nullptr)
        {
            if (c->getSrcPort() == i->get())
                c->connectSrc(nullptr);
            if (c->getDstPort() == i->get())
                c->connectDst(nullptr);
        }
        ports.erase(i);
        return;
    }
    throw CException("Actor '" + getName() + "' has no port '" + name + "'.");
}

bool SDFactor::isConnected() const
{
    for (const auto &p : ports)
        if (!p->isConnected())
            return false;
    return true;
}

SDFgraph *SDFactor::getGraph() const
{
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
