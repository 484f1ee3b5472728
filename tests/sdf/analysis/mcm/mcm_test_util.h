// Helpers of the maximum-cycle-mean tests: MCM graphs written as edge
// tables (built by the helper that the benchmarks share), and an
// independent maximum cycle mean by enumerating every simple cycle of a
// small graph.
#ifndef RYVO_TESTS_SDF_ANALYSIS_MCM_MCM_TEST_UTIL_H
#define RYVO_TESTS_SDF_ANALYSIS_MCM_MCM_TEST_UTIL_H

#include <cstdint>
#include <memory>
#include <vector>

#include "sdf/analysis/mcm/mcmgraph.h"
#include "tests/support/mcm_graphs.h"

namespace mcmtest
{

// An edge (src, dst, weight, delay 1 unless given), and the graph of nodes
// 0..n-1 and a table of them (ids = positions, visible).
using mcmgraphs::buildGraph;
using mcmgraphs::Edge;

// The edges of the graph as (src id, dst id, weight, delay), in edge order.
std::vector<Edge> edgesOf(const SDF::MCMgraph &g);

// The largest mean of truncated weights over all simple cycles (every edge
// one step); false when the graph has no cycle.
bool bruteForceMaximumCycleMean(unsigned int n, const std::vector<Edge> &edges, double &mcm);

// A random graph of n nodes and m edges with integer weights in [0, maxWeight].
std::vector<Edge> randomEdges(uint64_t &seed, unsigned int n, unsigned int m, unsigned int maxWeight);

} // namespace mcmtest

#endif
