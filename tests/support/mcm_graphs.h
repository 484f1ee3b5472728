// Maximum-cycle-mean graphs built from edges, as the tests and the
// benchmarks of the cycle-mean analyses write them: nodes 0..n-1 with ids
// equal to their positions, edges with ids in the order they are added,
// everything visible, so that a built graph meets the invariant that the
// analyses need (sdf/analysis/mcm/mcmgraph.h) without renumbering.
#ifndef RYVO_TESTS_SUPPORT_MCM_GRAPHS_H
#define RYVO_TESTS_SUPPORT_MCM_GRAPHS_H

#include <memory>
#include <vector>

#include "sdf/analysis/mcm/mcmgraph.h"

namespace mcmgraphs
{

struct Edge
{
    unsigned int src;
    unsigned int dst;
    double weight;
    double delay = 1;
};

// Builds one graph edge by edge, for generators that make their edges on
// the fly and need no table of them.
class Builder
{
public:
    // The graph with nodes 0..n-1 and no edges yet.
    explicit Builder(unsigned int n);

    // Appends the edge src -> dst (node ids below n).
    void edge(unsigned int src, unsigned int dst, double weight, double delay = 1);
    // The graph; the builder holds none afterwards.
    std::unique_ptr<SDF::MCMgraph> take();

private:
    std::unique_ptr<SDF::MCMgraph> graph;
    unsigned int nextEdgeId = 0;
};

// The graph of nodes 0..n-1 and the edges in table order.
std::unique_ptr<SDF::MCMgraph> buildGraph(unsigned int n, const std::vector<Edge> &edges);

} // namespace mcmgraphs

#endif
