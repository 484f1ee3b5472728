// TimedSDFchannel: storage, token and bandwidth properties of a channel.
#include "sdf/base/timed/channel.h"

namespace SDF
{

// These starting values are the ones print tests to skip a property. bufferSize is absent from the
// list because its struct sets its own fields to -1.
TimedSDFchannel::TimedSDFchannel(const SDFcomponent &c)
    : SDFchannel(c), minBandwidth(0), tokenSize(-1), minLatency(0)
{
}

TimedSDFchannel::~TimedSDFchannel()
{
}

TimedSDFchannel *TimedSDFchannel::create(const SDFcomponent &c) const
{
    return new TimedSDFchannel(c);
}

TimedSDFchannel *TimedSDFchannel::createCopy(const SDFcomponent &c) const
{
    // Uses the copy constructor rather than create and setters, so a property field added later is
    // carried over too. The copy has no parent until reparent places it.
    TimedSDFchannel *ch = new TimedSDFchannel(*this);
    ch->reparent(c);
    // The initial tokens belong with the ends, which clone connects.
    ch->setInitialTokens(0);
    return ch;
}

TimedSDFchannel *TimedSDFchannel::clone(const SDFcomponent &c) const
{
    return static_cast<TimedSDFchannel *>(SDFchannel::clone(c));
}

std::ostream &TimedSDFchannel::print(std::ostream &out) const
{
    // The connection is written first, then only properties that differ from their starting value.
    // Of the buffer size only the total is shown, so src, dst and mem do not appear.
    printConnection(out);
    if (bufferSize.sz != -1)
        out << "buffer size:    " << bufferSize.sz << std::endl;
    if (tokenSize != -1)
        out << "token size:     " << tokenSize << std::endl;
    if (minLatency != 0)
        out << "min latency:    " << minLatency << std::endl;
    if (minBandwidth != 0)
        out << "min bandwidth:  " << minBandwidth << std::endl;
    if (!tokenType.empty())
        out << "token type:     " << tokenType << std::endl;
    out << std::endl;
    return out;
}

} // namespace SDF
