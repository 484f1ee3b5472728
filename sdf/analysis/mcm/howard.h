// Maximum cycle mean by Howard's policy iteration: the same value as
// Karp's algorithm (karp.h) on every graph, usually in a few passes over
// the edges instead of Karp's V·E.
//
// Contract (the same as maximumCycleMeanKarp's, whose value it returns):
//  - needs an MCMgraph whose node ids run 0 to n-1; it reads every node and
//    every edge of the nodes' in lists, visible or not; every edge counts as
//    one step and weights are truncated toward zero;
//  - per strongly connected component with a cycle, a policy (one edge out
//    of every node) is improved until no node gains: first on the mean of
//    the cycle it leads to, then, among equal means, on its bias. Means and
//    biases are exact (integers and ratios of 64-bit integers compared in
//    128 bits, no tolerance), and an edge replaces the policy's only when it
//    gains strictly, so no policy is visited twice;
//  - the result is the largest cycle mean W / L given by one division of
//    doubles, which is what Karp's table gives; where Karp's own divisions
//    might round differently (sums beyond 2^53), on a graph without a
//    cycle, on a weight too large (Karp's error) or when a component needs
//    more policy improvements than its cap, the value is Karp's;
//  - the graph is unchanged and nothing is left to free.
//  Use:
//      SDF::MCMgraph g;  /* addNode / addEdge, ids 0..n-1 */
//      double mcm = SDF::maximumCycleMeanHoward(&g);
#ifndef RYVO_SDF_ANALYSIS_MCM_HOWARD_H
#define RYVO_SDF_ANALYSIS_MCM_HOWARD_H

#include <cstdint>

namespace SDF
{

class MCMgraph;
struct MCMinEdges;

// A component of m nodes may take 64 + m policy improvements, so that the
// iterations cost about what Karp's algorithm would at the most.
double maximumCycleMeanHoward(const MCMgraph *g);

// The same with a cap of `iterationCap` policy improvements per component
// (0: only the first policy is evaluated); `fellBack` (when not null) is
// set to whether Karp's algorithm gave the value.
double maximumCycleMeanHoward(const MCMgraph *g, uint64_t iterationCap, bool *fellBack);

// The same on a graph in flat arrays whose weights were truncated and
// checked with mcmTruncatedWeight (karp.h); Karp's algorithm on the same
// arrays where Howard's hands over.
double maximumCycleMeanHoward(const MCMinEdges &g);

} // namespace SDF

#endif
