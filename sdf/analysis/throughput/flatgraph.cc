// Flattening of a timed SDF graph for the self-timed engine (see the header).
#include "sdf/analysis/throughput/flatgraph.h"

#include <limits>

#include "base/exception/exception.h"
#include "sdf/base/algo/repetition_vector.h"
#include "sdf/base/timed/graph.h"

namespace SDF
{

// Turns the pointer-based graph into parallel arrays indexed by channel and actor id, so that the
// engine can run on plain numbers. flattenGraph makes one pass over the channels and one over the
// actors with their ports, then adds the repetition vector, and throws at the first rule that is
// broken. partGraphs cuts such a flat graph into smaller ones with the same layout; it checks
// nothing itself and relies on the ids, rates and repetition entries flattenGraph has already
// accepted.
SelfTimedGraph flattenGraph(const TimedSDFgraph *g)
{
    const CString graphName = quoted(g->getName());
    // Later steps count on at least one actor: q[0] is read below.
    if (g->nrActors() == 0)
        throw CException("Graph " + graphName + " has no actors; its throughput cannot be computed.");

    SelfTimedGraph f;
    f.name = g->getName();
    const uint32_t n = g->nrActors();
    const uint32_t m = g->nrChannels();

    uint32_t pos = 0;
    for (auto it = g->channelsBegin(); it != g->channelsEnd(); ++it, ++pos)
    {
        const SDFchannel *c = *it;
        // The arrays are filled by push_back, so a channel lands at its list position. Ports refer
        // to it by id, and with any other numbering they would read another channel's rates and
        // tokens.
        if (c->getId() != pos)
            throw CException("Graph " + graphName + " does not number its channels 0 to " +
                             CString(m - 1) + " in list order.");
        // Must precede the lines below, which dereference the port and actor at both ends.
        if (!c->isConnected())
            throw CException("Channel " + quoted(c->getName()) + " of graph " + graphName +
                             " is not connected at both ends.");
        const uint32_t srcRate = c->getSrcPort()->getRate();
        const uint32_t dstRate = c->getDstPort()->getRate();
        // The engine divides token counts by these rates.
        if (srcRate == 0 || dstRate == 0)
            throw CException("Channel " + quoted(c->getName()) + " of graph " + graphName +
                             " has a rate of 0; every rate must be positive.");
        f.srcActor.push_back(c->getSrcActor()->getId());
        f.dstActor.push_back(c->getDstActor()->getId());
        f.srcRate.push_back(srcRate);
        f.dstRate.push_back(dstRate);
        f.initialTokens.push_back(c->getInitialTokens());
    }

    pos = 0;
    // The leading 0 makes entry a the start and entry a + 1 the end of actor a's ports. Two actors
    // with 2 and 1 in ports give 0, 2, 3, so actor 1 owns inPorts[2] alone.
    f.inBegin.push_back(0);
    f.outBegin.push_back(0);
    for (auto it = g->actorsBegin(); it != g->actorsEnd(); ++it, ++pos)
    {
        const SDFactor *a = *it;
        // The channel pass has already stored actor ids as indices; this check confirms that they
        // match the positions filled here.
        if (a->getId() != pos)
            throw CException("Graph " + graphName + " does not number its actors 0 to " + CString(n - 1) +
                             " in list order.");
        const TimedSDFactor *ta = dynamic_cast<const TimedSDFactor *>(a);
        if (ta == nullptr)
            throw CException("Actor " + quoted(a->getName()) + " of graph " + graphName + " is not a timed actor.");
        f.actorNames.push_back(a->getName());
        // -1 marks an execution time that was never given. Taken as an
        // unsigned time it would be the largest remaining time, which the
        // clock step reads as no firing at all: a silent deadlock.
        const int execTime = ta->getExecutionTime();
        if (execTime == -1)
            throw CException("Actor " + quoted(a->getName()) + " of graph " + graphName +
                             " has no execution time for its processor type " +
                             quoted(ta->getDefaultProcessor()) + "; its throughput cannot be computed.");
        f.execTime.push_back(static_cast<uint32_t>(execTime));
        for (auto p = a->portsBegin(); p != a->portsEnd(); ++p)
        {
            const SDFchannel *c = (*p)->getChannel();
            // The channel pass cannot find this case, since a port without a channel belongs to
            // none of the channels it visits.
            if (c == nullptr)
                throw CException("Port " + quoted(a->getName() + "." + (*p)->getName()) + " of graph " +
                                 graphName + " is not connected to a channel.");
            const SelfTimedGraph::Port port{c->getId(), (*p)->getRate()};
            if ((*p)->getType() == SDFport::In)
                f.inPorts.push_back(port);
            else if ((*p)->getType() == SDFport::Out)
                f.outPorts.push_back(port);
        }
        // Pushed even for an actor without ports, whose range is then empty.
        f.inBegin.push_back(static_cast<uint32_t>(f.inPorts.size()));
        f.outBegin.push_back(static_cast<uint32_t>(f.outPorts.size()));
    }

    const RepetitionVector q = computeRepetitionVector(g);
    // The size is compared first, so q[0] exists when it is read.
    if (q.size() != n || q[0] == 0)
        throw CException("Graph " + graphName +
                         " is inconsistent (its repetition vector is all zeros); it has no periodic "
                         "execution, so its throughput cannot be computed.");
    for (int entry : q)
        f.repetitions.push_back(static_cast<uint64_t>(entry));
    return f;
}

std::vector<SelfTimedGraph> partGraphs(const SelfTimedGraph &g, const std::vector<std::vector<uint32_t>> &parts,
                                       std::vector<uint64_t> &scales)
{
    const uint32_t none = std::numeric_limits<uint32_t>::max();
    // Position of every actor in its part and of every channel among the
    // channels inside its part (none for a channel between parts).
    std::vector<uint32_t> partOf(g.nrActors(), none);
    std::vector<uint32_t> newActor(g.nrActors(), none);
    for (uint32_t k = 0; k < parts.size(); k++)
        for (uint32_t i = 0; i < parts[k].size(); i++)
        {
            // With parts {0, 2} and {1, 3}, actor 2 becomes actor 1 of part 0 and actor 3 becomes
            // actor 1 of part 1.
            partOf[parts[k][i]] = k;
            newActor[parts[k][i]] = i;
        }

    std::vector<SelfTimedGraph> graphs(parts.size());
    std::vector<uint32_t> newChannel(g.nrChannels(), none);
    for (uint32_t c = 0; c < g.nrChannels(); c++)
    {
        const uint32_t k = partOf[g.srcActor[c]];
        if (k != partOf[g.dstActor[c]])
            continue;
        // The parts must cover every actor: for a channel between two uncovered ones, k would be
        // none and index past the end of graphs.
        SelfTimedGraph &s = graphs[k];
        // Read before the push to srcActor, whose size is what nrChannels() returns.
        newChannel[c] = s.nrChannels();
        s.srcActor.push_back(newActor[g.srcActor[c]]);
        s.dstActor.push_back(newActor[g.dstActor[c]]);
        s.srcRate.push_back(g.srcRate[c]);
        s.dstRate.push_back(g.dstRate[c]);
        s.initialTokens.push_back(g.initialTokens[c]);
    }

    // Starting from 0 works because gcdOf(0, b) is b.
    scales.assign(parts.size(), 0);
    for (uint32_t k = 0; k < parts.size(); k++)
    {
        SelfTimedGraph &s = graphs[k];
        s.name = g.name;
        s.inBegin.push_back(0);
        s.outBegin.push_back(0);
        for (uint32_t a : parts[k])
        {
            s.actorNames.push_back(g.actorNames[a]);
            s.execTime.push_back(g.execTime[a]);
            s.repetitions.push_back(g.repetitions[a]);
            // Entries 4 and 6 give 4, then 2, and are divided down to 2 and 3 below.
            scales[k] = gcdOf(scales[k], g.repetitions[a]);
            // Needs newChannel complete, hence the separate channel loop above. Ports on channels
            // between parts are dropped, which can leave an actor without inputs.
            for (uint32_t i = g.inBegin[a]; i < g.inBegin[a + 1]; i++)
                if (newChannel[g.inPorts[i].channel] != none)
                    s.inPorts.push_back({newChannel[g.inPorts[i].channel], g.inPorts[i].rate});
            for (uint32_t i = g.outBegin[a]; i < g.outBegin[a + 1]; i++)
                if (newChannel[g.outPorts[i].channel] != none)
                    s.outPorts.push_back({newChannel[g.outPorts[i].channel], g.outPorts[i].rate});
            s.inBegin.push_back(static_cast<uint32_t>(s.inPorts.size()));
            s.outBegin.push_back(static_cast<uint32_t>(s.outPorts.size()));
        }
        // Waits until the gcd covers the whole part. An empty part keeps scale 0, but has no
        // entries to divide.
        for (uint64_t &r : s.repetitions)
            r /= scales[k];
    }
    return graphs;
}

} // namespace SDF
