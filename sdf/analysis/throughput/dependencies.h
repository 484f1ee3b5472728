// StorageDependencies: the dependency graph between the actors of a
// bounded self-timed execution, and its cycles. An edge (a, b) says that a
// started a firing only because b released space or tokens at that moment
// (or, in a deadlocked state, that a waits for b). The channels along the
// edges of the cycles are the ones whose size limits the execution.
//
// The table is sparse: one entry per ordered pair of actors joined by a
// channel (either direction), sorted by neighbour id, each with its mirror
// entry and the channels that run from the first actor to the second.
// Cycles are found in a fixed order (actors and neighbours by id), so the
// flags depend only on the edges, never on how they were set.
#ifndef RYVO_SDF_ANALYSIS_THROUGHPUT_DEPENDENCIES_H
#define RYVO_SDF_ANALYSIS_THROUGHPUT_DEPENDENCIES_H

#include <cstdint>
#include <vector>

#include "sdf/analysis/throughput/flatgraph.h"

namespace SDF
{

class StorageDependencies
{
public:
    // Builds the table of g's channels; linear in the size of g, up to the
    // sorting of each actor's neighbours.
    explicit StorageDependencies(const SelfTimedGraph &g);

    // Removes every edge.
    void clear();
    // The producer of channel c waited for its space: edge (source,
    // destination).
    void waitForSpace(uint32_t c) { dep[entrySrcToDst[c]] = 1; }
    // The consumer of channel c waited for its tokens: edge (destination,
    // source).
    void waitForTokens(uint32_t c) { dep[entryDstToSrc[c]] = 1; }

    // Whether every actor is joined to actor 0 by channels, ignoring their
    // direction.
    bool isConnected() const;

    // Sets flags[c] (sized to the channels, all others false) for every
    // channel c that runs along an edge of a cycle and whose space decided,
    // at some start, how many firings its producer started
    // (spaceLimited[c]). Consumes the edges.
    void findCycles(const std::vector<uint8_t> &spaceLimited, std::vector<bool> &flags);

private:
    uint32_t findEntry(uint32_t a, uint32_t b) const;
    void flagEntry(uint32_t e, std::vector<bool> &flags) const;

    const SelfTimedGraph &graph;
    std::vector<uint32_t> adjBegin;
    std::vector<uint32_t> adjNode;
    std::vector<uint32_t> adjMirror;
    std::vector<uint32_t> adjChBegin;
    std::vector<uint32_t> adjCh;
    std::vector<uint32_t> entrySrcToDst;
    std::vector<uint32_t> entryDstToSrc;
    std::vector<uint8_t> dep;
};

} // namespace SDF

#endif
