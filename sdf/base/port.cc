// SDFport: type, rate and the attached channel of an actor's port.
#include "sdf/base/port.h"

#include "base/model/port_direction.h"
#include "base/exception/exception.h"
#include "sdf/base/actor.h"
#include "sdf/base/channel.h"

namespace SDF
{

// A new port has no direction yet: setType and setRate fill it in, and connectToChannel attaches
// it later.
SDFport::SDFport(const SDFcomponent &c) : SDFcomponent(c), type(Undef), rate(1), channel(nullptr)
{
}

SDFport::~SDFport()
{
}

SDFport *SDFport::create(const SDFcomponent &c) const
{
    return new SDFport(c);
}

SDFport *SDFport::createCopy(const SDFcomponent &c) const
{
    // create is virtual, so a subclass that overrides it gets its own class here. The channel is
    // left null because the copy belongs to another actor, and whoever copies the graph links it.
    SDFport *p = create(c);
    p->setName(getName());
    p->setType(type);
    p->setRate(rate);
    return p;
}

SDFport *SDFport::clone(const SDFcomponent &c) const
{
    return createCopy(c);
}

void SDFport::setType(const CString &t)
{
    type = portDirectionFromText<SDFportType>(t);
}

CString SDFport::getTypeAsString() const
{
    return portDirectionText(type);
}

SDFactor *SDFport::getActor() const
{
    // The parent is stored as a plain component, and the cast is unchecked, so a port's parent
    // must be an SDFactor or null.
    return static_cast<SDFactor *>(getParent());
}

void SDFport::connectToChannel(SDFchannel *c)
{
    // Only replacing one channel by another is refused, even when both are the same channel. To
    // move a port, pass null first and then the new channel.
    if (c != nullptr && channel != nullptr)
    {
        CString actorName = getActor() != nullptr ? getActor()->getName() : CString();
        throw CException("Port '" + actorName + "." + getName() + "' already connected.");
    }
    channel = c;
}

std::ostream &SDFport::print(std::ostream &out) const
{
    out << "Port (" << getName() << ")" << std::endl;
    out << "id:        " << getId() << std::endl;
    out << "type:      " << getTypeAsString() << std::endl;
    out << "rate:      " << rate << std::endl;
    out << "connected: " << (isConnected() ? "true" : "false") << std::endl;
    out << std::endl;
    return out;
}

} // namespace SDF
