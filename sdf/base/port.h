// SDFport: a port of an SDF actor. Its parent component is its actor; the
// channel it is attached to is a plain pointer that the port does not own.
#ifndef RYVO_SDF_BASE_PORT_H
#define RYVO_SDF_BASE_PORT_H

#include <ostream>

#include "sdf/base/component.h"

class CXmlNode;

namespace SDF
{

class SDFactor;
class SDFchannel;

class SDFport : public SDFcomponent
{
public:
    enum SDFportType
    {
        In = 0,
        Out = 1,
        Undef = 2
    };

    // Type undefined, rate 1, no channel.
    SDFport(const SDFcomponent &c);
    virtual ~SDFport();

    virtual SDFport *create(const SDFcomponent &c) const;
    // A new port with this port's name, type and rate, attached to nothing.
    virtual SDFport *createCopy(const SDFcomponent &c) const;
    virtual SDFport *clone(const SDFcomponent &c) const;

    SDFportType getType() const { return type; }
    void setType(SDFportType t) { type = t; }
    // "in" and "out" (exact comparison); any other text gives Undef.
    void setType(const CString &t);
    // "in", "out" or "undef".
    CString getTypeAsString() const;

    unsigned int getRate() const { return rate; }
    void setRate(unsigned int r) { rate = r; }

    SDFactor *getActor() const;
    SDFchannel *getChannel() const { return channel; }
    bool isConnected() const { return channel != nullptr; }

    // Attaches the channel; none detaches the port. Attaching a channel to
    // a port that has one throws.
    void connectToChannel(SDFchannel *c);

    // Reads name, type and rate of a `port` element.
    // Defined in sdfxml.cc.
    void readFromXML(CXmlNode *portNode);
    std::ostream &print(std::ostream &out) const;

private:
    SDFportType type;
    unsigned int rate;
    SDFchannel *channel;
};

} // namespace SDF

#endif
