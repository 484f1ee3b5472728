// Generated inputs of the whole-flow and state-space measurements at scale:
// application documents (a single-rate ring; a random multi-rate ring with
// chords), architecture documents (a mesh; fully connected tiles of
// distinct processor types), flow settings, and the same random multi-rate
// topology as a timed SDF graph. The same arguments and seed give the same
// text on every machine (a fixed generator, no library distributions).
#ifndef RYVO_BENCH_FLOW_INPUTS_H
#define RYVO_BENCH_FLOW_INPUTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdf/base/timed/graph.h"

namespace ryvobench
{

// n actors a0 -> a1 -> ... -> a(n-1) -> a0 with n/4 + 1 tokens on the
// closing channel, in `scenarios` scenarios s0, s1, ... that share the
// scenario graph (execution times of their own); every scenario may follow
// every other one. One processor type "cpu"; throughput constraint 1e-5.
// With multiRate (n even) every even actor takes and gives 2 tokens per
// firing, so that every odd actor fires twice per iteration.
std::string ringApplication(unsigned int n, unsigned int scenarios, bool multiRate = false);

// w x h tiles with one "cpu" processor each and a connection each way
// between horizontal and vertical neighbours.
std::string meshArchitecture(unsigned int w, unsigned int h);

// A random strongly connected multi-rate graph: the ring a0 -> ... ->
// a(n-1) -> a0 plus `chords` channels between random actors. Every actor
// gets a repetition entry 1 to 3 and every channel the rates that keep the
// graph consistent (q[src] * srcRate = q[dst] * dstRate). The ring is cut
// into `blocks` runs of consecutive actors (block 0 holds both ends, so
// that the closing channel lies inside it). Channels that run forward (src
// < dst) start empty; the others (the closing channel, chords back or onto
// the same actor) hold one iteration's worth of tokens, so the graph runs,
// and join two actors of one block; then `extraTokens` single tokens go to
// random channels inside a block. (A binding that keeps each block on one
// tile then has no initial tokens on a channel between tiles.)
struct ChordRing
{
    struct Channel
    {
        unsigned int src = 0;
        unsigned int dst = 0;
        unsigned int srcRate = 1;
        unsigned int dstRate = 1;
        unsigned int tokens = 0;
    };
    std::vector<unsigned int> repetitions;
    std::vector<unsigned int> block;
    std::vector<Channel> channels;
    // Per scenario, per actor: execution times 5 to 40.
    std::vector<std::vector<unsigned int>> execTimes;
};
ChordRing makeChordRing(unsigned int n, unsigned int chords, unsigned int extraTokens, unsigned int scenarios,
                        unsigned int blocks, uint64_t seed);

// The chord ring as an FSM-SADF application of its scenarios (one shared
// scenario graph, an FSM in which every scenario may follow every other)
// for an architecture whose processor types are "p0", "p1", ... (one per
// block): actor i runs only on the type of its block, so that every
// binding spreads the blocks over the tiles.
// Every token has size `tokenSize`; throughput constraint `constraint`.
std::string chordRingApplication(const ChordRing &ring, unsigned int tokenSize, double constraint);

// The throughput constraint of the measured chord rings.
constexpr double chordRingConstraint = 1e-6;

// `tiles` tiles t0, t1, ..., tile i with one processor of type "pi", the
// four memory kinds and a connection each way between every two tiles.
std::string fullyConnectedArchitecture(unsigned int tiles);

// A settings document for one flow: platform type ("Virtual" or "Varnel"),
// architecture and application file names as they are to be written.
std::string flowSettings(const std::string &platformType, const std::string &architectureFile,
                         const std::string &applicationFile, unsigned int maxNrBindings);

// The first scenario of the chord ring as a timed SDF graph, every actor on
// one processor "proc" and firing one at a time (a self-loop with one
// token).
std::unique_ptr<SDF::TimedSDFgraph> chordRingSdf(const ChordRing &ring);

} // namespace ryvobench

#endif
