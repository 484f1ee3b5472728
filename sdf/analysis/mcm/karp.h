// Maximum cycle mean by Karp's algorithm: the largest, over all cycles, of
// the cycle's total edge weight over its number of edges. Every edge counts
// as one step (delays are not read); weights are truncated toward zero.
//
// Contract:
//  - needs an MCMgraph whose node ids run 0 to n-1 (n = number of nodes);
//    it reads every node and every edge of the nodes' in lists, visible or
//    not, and throws when the ids do not hold or a weight is too large for
//    64-bit sums over n edges;
//  - runs per strongly connected component (a cycle lies inside one), in
//    O(V) memory beyond the graph and O(V·E) time;
//  - returns the maximum cycle mean as a double; a graph without a cycle
//    gives a value far below any cycle mean (-2147483647 for one node
//    without edges); the graph is unchanged and nothing is left to free.
//  Use:
//      SDF::MCMgraph g;  /* addNode / addEdge, ids 0..n-1 */
//      double mcm = SDF::maximumCycleMeanKarp(&g);
//      double throughput = 1.0 / mcm;
//
// The same on a graph already in flat arrays (MCMinEdges, below), for
// callers that build their graph there directly: sources are node indices
// below n, and weights are truncated and checked beforehand with
// mcmTruncatedWeight (or mcmWeightFits), which gives Karp's error.
#ifndef RYVO_SDF_ANALYSIS_MCM_KARP_H
#define RYVO_SDF_ANALYSIS_MCM_KARP_H

#include <cstdint>
#include <vector>

namespace SDF
{

class MCMgraph;

// A graph over nodes 0..n-1 as the edges entering each node: those of node
// v are first[v] .. first[v+1]-1, with their source node and their weight
// truncated toward zero. Nodes are closed in order with endNode.
struct MCMinEdges
{
    std::vector<uint32_t> first{0};
    std::vector<uint32_t> src;
    std::vector<int64_t> weight;

    uint32_t nrNodes() const { return static_cast<uint32_t>(first.size() - 1); }
    void add(uint32_t from, int64_t w)
    {
        src.push_back(from);
        weight.push_back(w);
    }
    void endNode() { first.push_back(static_cast<uint32_t>(src.size())); }
};

// Whether a weight is small enough for the cycle means of a graph of n
// nodes: sums of n truncated weights (and the start value) stay within 64
// bits. False for NaN.
bool mcmWeightFits(double weight, uint32_t n);
// The bound itself: a weight fits when its magnitude is at most this.
double mcmWeightLimit(uint32_t n);

// The weight truncated toward zero; throws Karp's error naming the edge
// `edgeId` when it does not fit a graph of n nodes.
int64_t mcmTruncatedWeight(double weight, uint32_t n, unsigned int edgeId);

double maximumCycleMeanKarp(const MCMgraph *g);
double maximumCycleMeanKarp(const MCMinEdges &g);

} // namespace SDF

#endif
