// SelfTimedGraph: a timed SDF graph flattened to ids for the self-timed
// engine: per actor its execution time and its in and out ports (channel
// id, rate), per channel its ends, rates and initial tokens, and the
// repetition vector. Actor and channel ids are list positions, and a
// flattened graph always has at least one actor, positive rates and a
// repetition vector without zeros.
#ifndef RYVO_SDF_ANALYSIS_THROUGHPUT_FLATGRAPH_H
#define RYVO_SDF_ANALYSIS_THROUGHPUT_FLATGRAPH_H

#include <cstdint>
#include <vector>

#include "base/string/cstring.h"

namespace SDF
{

class TimedSDFgraph;

struct SelfTimedGraph
{
    struct Port
    {
        uint32_t channel;
        uint32_t rate;
    };

    CString name;
    std::vector<CString> actorNames;
    std::vector<uint32_t> execTime;
    std::vector<uint64_t> repetitions;
    // The ports of actor a are inPorts[inBegin[a] .. inBegin[a + 1]) and
    // likewise for out ports, in the actor's port order.
    std::vector<uint32_t> inBegin;
    std::vector<Port> inPorts;
    std::vector<uint32_t> outBegin;
    std::vector<Port> outPorts;
    std::vector<uint32_t> srcActor;
    std::vector<uint32_t> dstActor;
    std::vector<uint32_t> srcRate;
    std::vector<uint32_t> dstRate;
    std::vector<uint32_t> initialTokens;

    uint32_t nrActors() const { return static_cast<uint32_t>(execTime.size()); }
    uint32_t nrChannels() const { return static_cast<uint32_t>(srcActor.size()); }
    bool isSelfLoop(uint32_t c) const { return srcActor[c] == dstActor[c]; }
};

// Flattens g and computes its repetition vector. Throws CException naming
// the graph when it cannot be executed: no actors, ids that are not list
// positions, an actor that is not timed or has no execution time (-1), a
// port without channel or with rate 0, or inconsistent rates (all-zero
// repetition vector).
SelfTimedGraph flattenGraph(const TimedSDFgraph *g);

// One graph per part of a partition of g's actors (each part in ascending
// ids): the part's actors and the channels between them, renumbered 0.. in
// order. Its repetition vector is g's restricted to the part and divided
// by their gcd, which is stored in scales. Linear in the size of g.
std::vector<SelfTimedGraph> partGraphs(const SelfTimedGraph &g, const std::vector<std::vector<uint32_t>> &parts,
                                       std::vector<uint64_t> &scales);

// A name in single quotes, as the messages of the analyses show names.
inline CString quoted(const CString &name)
{
    return "'" + name + "'";
}

// The gcd of two unsigned numbers of any width (repetition entries,
// 128-bit throughput ratios); gcdOf(0, b) is b.
template <class T> T gcdOf(T a, T b)
{
    while (b != 0)
    {
        T t = a % b;
        a = b;
        b = t;
    }
    return a;
}

} // namespace SDF

#endif
