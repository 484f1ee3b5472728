// SDFgraph: owned lists of actors and channels, factories and deep copies.
#include "sdf/base/graph.h"

#include <unordered_map>

#include "base/exception/exception.h"

namespace SDF
{

SDFgraph::SDFgraph() : SDFcomponent(nullptr, 0)
{
}

SDFgraph::SDFgraph(const SDFcomponent &c) : SDFcomponent(c)
{
}

// The actors go first, and their ports with them, while the channels those ports refer to still
// exist. The channels can follow because their destructor does not touch the ports.
SDFgraph::~SDFgraph()
{
    actors.clear();
    channels.clear();
}

SDFgraph *SDFgraph::create(const SDFcomponent &c) const
{
    return new SDFgraph(c);
}

SDFgraph *SDFgraph::createCopy(const SDFcomponent &c) const
{
    SDFgraph *g = create(c);
    g->setName(getName());
    g->setType(type);
    return g;
}

SDFgraph *SDFgraph::clone(const SDFcomponent &c) const
{
    std::unique_ptr<SDFgraph> g(createCopy(c));
    copyActorsAndChannels(g.get(), nullptr);
    return g.release();
}

// Works in two modes. Without keep, everything is copied and ids are renumbered by position in the
// target. With keep, which is indexed by list position and not by id, only marked actors and the
// channels between them are copied, under their old ids: keep = {true, false, true} on ids 0, 1, 2
// gives a target with ids 0 and 2. Positions beyond the end of keep count as not marked.
void SDFgraph::copyActorsAndChannels(SDFgraph *target, const std::vector<bool> *keep) const
{
    // Old port -> its copy. Linking the copied channels through this map
    // instead of looking actors and ports up by name keeps the copy linear.
    std::unordered_map<const SDFport *, SDFport *> portCopy;
    std::unordered_map<const SDFactor *, bool> copied;
    const bool renumber = keep == nullptr;
    auto isCopied = [&](const SDFactor *a) { return a != nullptr && copied.count(a) != 0; };

    for (size_t i = 0; i < actors.size(); i++)
        if (renumber || (i < keep->size() && (*keep)[i]))
            copied[actors[i]] = true;

    // A channel with a free end is copied in the full mode but dropped in the selective one, since
    // a missing actor never counts as copied.
    auto channelKept = [&](const SDFchannel *c) {
        if (renumber)
            return true;
        return isCopied(c->getSrcActor()) && isCopied(c->getDstActor());
    };

    for (size_t i = 0; i < actors.size(); i++)
    {
        const SDFactor *a = actors[i];
        if (!isCopied(a))
            continue;
        unsigned int id = renumber ? target->nrActors() : a->getId();
        // createCopy is used rather than clone because clone would bring along every port,
        // including those to be dropped, and would not fill portCopy.
        SDFactor *copy = a->createCopy(SDFcomponent(target, id));
        target->addActor(copy);
        // Advances over skipped ports too, so in selective mode a port's id is its position in the
        // original actor. If the middle one of three ports is dropped, the copies have ids 0 and
        // 2.
        unsigned int position = 0;
        for (auto p = a->portsBegin(); p != a->portsEnd(); ++p, ++position)
        {
            // A port whose channel is not copied goes with its channel.
            if ((*p)->getChannel() != nullptr && !channelKept((*p)->getChannel()))
                continue;
            SDFport *pc = (*p)->clone(SDFcomponent(copy, renumber ? copy->nrPorts() : position));
            copy->addPort(pc);
            portCopy[*p] = pc;
        }
    }

    // Runs after all actors are done, since either end of a channel may belong to an actor late in
    // the list.
    for (const auto &c : channels)
    {
        if (!channelKept(c.get()))
            continue;
        unsigned int id = renumber ? target->nrChannels() : c->getId();
        SDFchannel *copy = c->createCopy(SDFcomponent(target, id));
        target->addChannel(copy);
        // A free end is a null port, which is not in the map, so the copy's end stays free as
        // well.
        auto src = portCopy.find(c->getSrcPort());
        if (src != portCopy.end())
            copy->connectSrc(src->second);
        auto dst = portCopy.find(c->getDstPort());
        if (dst != portCopy.end())
            copy->connectDst(dst->second);
        copy->setInitialTokens(c->getInitialTokens());
    }
}

SDFactor *SDFgraph::createActor(const SDFcomponent &c)
{
    SDFactor *a = new SDFactor(c);
    actors.push_back(a);
    return a;
}

SDFactor *SDFgraph::createActor()
{
    // The count before the append is the new actor's position. In a graph with two actors the
    // third gets id 2 and the name "_a3".
    unsigned int id = nrActors();
    return createActor(SDFcomponent(this, id, "_a" + CString(id + 1)));
}

SDFchannel *SDFgraph::createChannel(const SDFcomponent &c)
{
    SDFchannel *ch = new SDFchannel(c);
    channels.push_back(ch);
    return ch;
}

// Ids count from 0 and names from 1, because each name is built after its object was appended: the
// first channel has id 0 and is called "_ch1". When src and dst are the same actor, the out port
// is created and named first, so a self-loop on an actor without ports gets "_p1" and "_p2".
SDFchannel *SDFgraph::createChannel(SDFactor *src, unsigned int srcRate, SDFactor *dst,
                                    unsigned int dstRate, unsigned int initialTokens)
{
    SDFchannel *ch = createChannel(SDFcomponent(this, nrChannels()));
    ch->setName("_ch" + CString(nrChannels()));
    SDFport *out = src->createPort(SDFport::Out, srcRate);
    out->setName("_p" + CString(src->nrPorts()));
    SDFport *in = dst->createPort(SDFport::In, dstRate);
    in->setName("_p" + CString(dst->nrPorts()));
    ch->connectSrc(out);
    ch->connectDst(in);
    ch->setInitialTokens(initialTokens);
    return ch;
}


SDFactor *SDFgraph::getActor(unsigned int id) const
{
    if (SDFactor *a = actors.findById(id))
        return a;
    throw CException("Graph '" + getName() + "' has no actor with id '" + CString(id) + "'.");
}

// An unknown name gives null instead of an exception, unlike the lookup by id;
// SDFchannel::connectLike relies on this.
SDFactor *SDFgraph::getActor(const CString &name) const
{
    return actors.find(name);
}

SDFchannel *SDFgraph::getChannel(unsigned int id) const
{
    if (SDFchannel *c = channels.findById(id))
        return c;
    throw CException("Graph '" + getName() + "' has no channel with id '" + CString(id) + "'.");
}

SDFchannel *SDFgraph::getChannel(const CString &name) const
{
    return channels.find(name);
}

// Takes ownership but sets neither parent nor id, so the caller must have built the actor with
// this graph as parent and the right id.
void SDFgraph::addActor(SDFactor *a)
{
    actors.push_back(a);
}

void SDFgraph::addChannel(SDFchannel *c)
{
    channels.push_back(c);
}

// Ownership passes to the caller. Channels attached to the actor's ports are not disconnected
// here.
std::unique_ptr<SDFactor> SDFgraph::removeActor(const CString &name)
{
    if (SDFactor *a = actors.find(name))
        return actors.takeOut(a);
    throw CException("Graph '" + getName() + "' has no actor '" + name + "'.");
}

void SDFgraph::removeChannel(const CString &name)
{
    SDFchannel *c = channels.find(name);
    if (c == nullptr)
        throw CException("Graph '" + getName() + "' has no channel '" + name + "'.");
    // Detach the ports so that none keeps a pointer to the deleted channel.
    c->connectSrc(nullptr);
    c->connectDst(nullptr);
    // The returned owner is discarded, which deletes the channel, so c is invalid after this line.
    // The ports remain with their actors, unconnected, and connectedChannel throws for them.
    channels.takeOut(c);
}

void SDFgraph::printHeader(std::ostream &out) const
{
    out << "Graph (" << getName() << ")" << std::endl;
    out << "id:        " << getId() << std::endl;
    out << "type:      " << type << std::endl;
    out << std::endl;
}

std::ostream &SDFgraph::print(std::ostream &out) const
{
    printHeader(out);
    for (const auto &a : actors)
        a->print(out);
    for (const auto &c : channels)
        c->print(out);
    out << std::endl;
    return out;
}

} // namespace SDF
