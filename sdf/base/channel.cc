// SDFchannel: the two ends and the initial tokens of a channel.
#include "sdf/base/channel.h"

#include <iostream>

#include "base/exception/exception.h"
#include "sdf/base/actor.h"
#include "sdf/base/graph.h"
#include "sdf/base/port.h"

namespace SDF
{

SDFchannel::SDFchannel(const SDFcomponent &c)
    : SDFcomponent(c), srcPort(nullptr), dstPort(nullptr), initialTokens(0)
{
}

SDFchannel::SDFchannel(const SDFchannel &other)
    : SDFcomponent(nullptr, 0, other.getName()), srcPort(nullptr), dstPort(nullptr),
      initialTokens(other.initialTokens)
{
}

// Does not touch the ports, so whoever deletes a connected channel while its ports live on must
// disconnect both ends first, as removeChannel does.
SDFchannel::~SDFchannel()
{
}

SDFchannel *SDFchannel::create(const SDFcomponent &c) const
{
    return new SDFchannel(c);
}

// Goes through the virtual create, so a derived class that overrides create gets an object of its
// own class here.
SDFchannel *SDFchannel::createCopy(const SDFcomponent &c) const
{
    SDFchannel *ch = create(c);
    ch->setName(getName());
    return ch;
}

// The target graph must already hold the actors and their ports under the same names, so actors
// are copied before channels.
SDFchannel *SDFchannel::clone(const SDFcomponent &c) const
{
    std::unique_ptr<SDFchannel> ch(createCopy(c));
    try
    {
        connectLike(ch.get());
    }
    catch (...)
    {
        // No port of the new graph may keep a pointer to the dropped copy.
        ch->connectSrc(nullptr);
        ch->connectDst(nullptr);
        throw;
    }
    ch->setInitialTokens(initialTokens);
    return ch.release();
}

// An end that is unconnected here stays unconnected in the copy. An unknown actor name comes back
// from getActor as null and is turned into an exception here, whereas getPort throws by itself. A
// failure at the destination leaves the source connected, which clone undoes.
void SDFchannel::connectLike(SDFchannel *ch) const
{
    SDFgraph *g = ch->getGraph();
    if (getSrcActor() != nullptr)
    {
        SDFactor *a = g->getActor(getSrcActor()->getName());
        if (a == nullptr)
            throw CException("Graph '" + g->getName() + "' has no actor '" + getSrcActor()->getName() +
                             "'.");
        ch->connectSrc(a->getPort(srcPort->getName()));
    }
    if (getDstActor() != nullptr)
    {
        SDFactor *a = g->getActor(getDstActor()->getName());
        if (a == nullptr)
            throw CException("Graph '" + g->getName() + "' has no actor '" + getDstActor()->getName() +
                             "'.");
        ch->connectDst(a->getPort(dstPort->getName()));
    }
}

// The cast is unchecked: a channel's parent must be an SDFgraph or null. A channel fresh from the
// copy constructor has no parent and so returns null until it is placed.
SDFgraph *SDFchannel::getGraph() const
{
    return static_cast<SDFgraph *>(getParent());
}

SDFactor *SDFchannel::getSrcActor() const
{
    return srcPort != nullptr ? srcPort->getActor() : nullptr;
}

SDFactor *SDFchannel::getDstActor() const
{
    return dstPort != nullptr ? dstPort->getActor() : nullptr;
}

namespace
{
// Connects one end of channel c (the source when `source` is set) to port p
// of the given direction, or disconnects it when p is none.
void connectEnd(SDFchannel *c, SDFport *&end, SDFport *p, SDFport::SDFportType direction)
{
    // Disconnecting an end that is already free does nothing, so clone can clear both ends without
    // knowing how far the connection got.
    if (p == nullptr)
    {
        // The port may belong to another channel when its own connection
        // failed; it is only detached from this one.
        if (end != nullptr && end->getChannel() == c)
            end->connectToChannel(nullptr);
        end = nullptr;
        return;
    }
    // An occupied end is never replaced silently, not even by the same port; disconnect it with
    // null first.
    if (end != nullptr)
        throw CException("Channel '" + c->getName() + "' already connected.");
    // The direction is checked before anything changes, so a port of the wrong type leaves both
    // channel and port as they were.
    if (p->getType() != direction)
    {
        std::cerr << "type: " << p->getTypeAsString() << std::endl;
        throw CException("Cannot connect port '" + p->getName() + "' to channel '" + c->getName() +
                         "'; conflicting port type.");
    }
    // The end is recorded before the port is told. If connectToChannel throws, this channel still
    // refers to p until the end is disconnected.
    end = p;
    p->connectToChannel(c);
}
} // namespace

void SDFchannel::connectSrc(SDFport *p)
{
    connectEnd(this, srcPort, p, SDFport::Out);
}

void SDFchannel::connectDst(SDFport *p)
{
    connectEnd(this, dstPort, p, SDFport::In);
}

void SDFchannel::printConnection(std::ostream &out) const
{
    out << "Channel (" << getName() << ")" << std::endl;
    out << "id:             " << getId() << std::endl;
    out << "initial tokens: " << initialTokens << std::endl;
    out << "connected:      " << (isConnected() ? "true" : "false") << std::endl;
    // The actor getters return null for a missing end, so the names are printed only when both
    // ends exist.
    if (isConnected())
    {
        out << "source:         " << getSrcActor()->getName() << "." << srcPort->getName() << std::endl;
        out << "destination:    " << getDstActor()->getName() << "." << dstPort->getName() << std::endl;
    }
}

std::ostream &SDFchannel::print(std::ostream &out) const
{
    printConnection(out);
    out << std::endl;
    return out;
}

} // namespace SDF
