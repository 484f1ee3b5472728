// sdf/base: the SDF model and its XML; the timed model in timed/, graph algorithms in algo/.
//
// SDFgraph: an SDF graph that owns its actors and channels, each list in
// creation order with a name index beside it (CNamedList), so that lookups
// by name take constant time. The factories give a new actor or channel its position in
// the list as id, so ids run 0..n-1 in list order; the analyses rely on it.
#ifndef RYVO_SDF_BASE_GRAPH_H
#define RYVO_SDF_BASE_GRAPH_H

#include <memory>
#include <ostream>
#include <vector>

#include "sdf/base/actor.h"
#include "sdf/base/channel.h"
#include "sdf/base/component.h"
#include "sdf/base/port.h"

class CXmlNode;

namespace SDF
{

class SDFgraph : public SDFcomponent
{
public:
    typedef SDFlistIterator<SDFactor> ActorIterator;
    typedef SDFlistIterator<SDFchannel> ChannelIterator;

    // Parent none, id 0, empty name.
    SDFgraph();
    SDFgraph(const SDFcomponent &c);
    // Deletes the actors in list order, then the channels.
    virtual ~SDFgraph();

    // New graphs owned by the caller.
    virtual SDFgraph *create(const SDFcomponent &c) const;
    // Same class, this graph's name and type; no actors or channels.
    virtual SDFgraph *createCopy(const SDFcomponent &c) const;
    // Deep copy; actors and channels get ids 0..n-1 in list order.
    virtual SDFgraph *clone(const SDFcomponent &c) const;

    virtual SDFactor *createActor(const SDFcomponent &c);
    // Id = number of actors, name "_a" followed by id + 1.
    virtual SDFactor *createActor();
    virtual SDFchannel *createChannel(const SDFcomponent &c);
    // A channel "_ch<n>" with a new out port on src and a new in port on
    // dst (each "_p<number of ports of its actor>"), connected.
    SDFchannel *createChannel(SDFactor *src, unsigned int srcRate, SDFactor *dst,
                              unsigned int dstRate, unsigned int initialTokens);

    // By id: throws when absent. By name: none when absent.
    SDFactor *getActor(unsigned int id) const;
    SDFactor *getActor(const CString &name) const;
    SDFchannel *getChannel(unsigned int id) const;
    SDFchannel *getChannel(const CString &name) const;

    // Append; the graph owns the object from then on; ids are not touched.
    void addActor(SDFactor *a);
    void addChannel(SDFchannel *c);
    // Takes the first actor of that name out of the list and hands it to
    // the caller; throws when absent.
    [[nodiscard]] std::unique_ptr<SDFactor> removeActor(const CString &name);
    // Deletes the first channel of that name; its ports are detached from
    // it first. Throws when absent.
    void removeChannel(const CString &name);

    unsigned int nrActors() const { return static_cast<unsigned int>(actors.size()); }
    unsigned int nrChannels() const { return static_cast<unsigned int>(channels.size()); }
    ActorIterator actorsBegin() const { return ActorIterator(actors.begin()); }
    ActorIterator actorsEnd() const { return ActorIterator(actors.end()); }
    ChannelIterator channelsBegin() const { return ChannelIterator(channels.begin()); }
    ChannelIterator channelsEnd() const { return ChannelIterator(channels.end()); }

    CString getType() const { return type; }
    void setType(const CString &t) { type = t; }

    // Copies actors (with their ports) and the channels between them into
    // `target`, which must be empty. With `keep` null every actor is copied
    // and the copies are numbered by position; otherwise only the actors
    // whose entry (by list position) is set, keeping their ids, and only
    // the channels whose both ends are copied, keeping their ids too. Ports
    // are linked by object, so the copy is linear in the graph's size.
    void copyActorsAndChannels(SDFgraph *target, const std::vector<bool> *keep) const;

    // Reads an `sdf` element into this empty graph.
    // Defined in sdfxml.cc.
    void readXML(CXmlNode *sdfNode);
    std::ostream &print(std::ostream &out) const;

protected:
    // The header lines of print.
    void printHeader(std::ostream &out) const;

private:
    CString type;
    CNamedList<SDFactor> actors;
    CNamedList<SDFchannel> channels;
};

} // namespace SDF

#endif
