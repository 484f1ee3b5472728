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
#ifndef RYVO_SDF_ANALYSIS_MCM_KARP_H
#define RYVO_SDF_ANALYSIS_MCM_KARP_H

namespace SDF
{

class MCMgraph;

double maximumCycleMeanKarp(const MCMgraph *g);

} // namespace SDF

#endif
