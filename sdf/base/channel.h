// SDFchannel: a FIFO of an SDF graph from an out port to an in port, with
// initial tokens. The channel does not own its ports (their actors do); a
// connected port refers back to the channel.
#ifndef RYVO_SDF_BASE_CHANNEL_H
#define RYVO_SDF_BASE_CHANNEL_H

#include <ostream>

#include "sdf/base/component.h"

class CXmlNode;

namespace SDF
{

class SDFgraph;
class SDFactor;
class SDFport;

class SDFchannel : public SDFcomponent
{
public:
    // No ports, 0 initial tokens.
    SDFchannel(const SDFcomponent &c);
    virtual ~SDFchannel();

    // New objects owned by the caller.
    virtual SDFchannel *create(const SDFcomponent &c) const;
    // This channel's name (and, for derived classes, its own properties);
    // unconnected, 0 initial tokens.
    virtual SDFchannel *createCopy(const SDFcomponent &c) const;
    // createCopy, ends connected to the ports of the same actor and port
    // names in the component's graph, initial tokens copied.
    virtual SDFchannel *clone(const SDFcomponent &c) const;

    SDFgraph *getGraph() const;
    SDFport *getSrcPort() const { return srcPort; }
    SDFport *getDstPort() const { return dstPort; }
    SDFactor *getSrcActor() const;
    SDFactor *getDstActor() const;

    unsigned int getInitialTokens() const { return initialTokens; }
    void setInitialTokens(unsigned int n) { initialTokens = n; }

    bool isConnected() const { return srcPort != nullptr && dstPort != nullptr; }

    // Connect an end to a port of the right direction, or disconnect it
    // with none.
    void connectSrc(SDFport *p);
    void connectDst(SDFport *p);

    // Reads a `channel` element and connects the channel in its graph.
    // Defined in sdfxml.cc.
    void readXML(CXmlNode *channelNode);
    std::ostream &print(std::ostream &out) const;

protected:
    // The name and initial tokens of other under no parent (parent null,
    // id 0), unconnected: the ports belong to the actors of other's graph.
    // For the copy constructors of derived channels.
    SDFchannel(const SDFchannel &other);

    // Connects the ends of ch, a copy in another graph, to the ports of
    // the same actor and port names there.
    void connectLike(SDFchannel *ch) const;
    // The lines of print up to the destination, without the closing line.
    void printConnection(std::ostream &out) const;

private:
    SDFport *srcPort;
    SDFport *dstPort;
    unsigned int initialTokens;
};

} // namespace SDF

#endif
