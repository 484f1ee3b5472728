// Compressed adjacency over node indices and the depth-first search that
// the component split and Karp's algorithm share. Nodes are indices 0 to
// n-1; the neighbours of node i are targets[first[i]] .. targets[first[i+1]-1],
// in the order in which they were added.
#ifndef RYVO_SDF_ANALYSIS_MCM_ADJACENCY_H
#define RYVO_SDF_ANALYSIS_MCM_ADJACENCY_H

#include <cstdint>
#include <utility>
#include <vector>

namespace SDF
{

class MCMgraph;
struct _MCMnode;
struct _MCMedge;

struct MCMadjacency
{
    std::vector<uint32_t> first;
    std::vector<uint32_t> targets;

    uint32_t nrNodes() const { return first.empty() ? 0 : static_cast<uint32_t>(first.size() - 1); }
};

// Builds an adjacency from (node, neighbour) pairs listed node after node:
// pairs of one node keep their order.
class MCMadjacencyBuilder
{
public:
    explicit MCMadjacencyBuilder(uint32_t n);
    // Counting pass, then filling pass, in the same order.
    void count(uint32_t node) { counts[node]++; }
    void startFilling();
    void add(uint32_t node, uint32_t neighbour) { adj.targets[fill[node]++] = neighbour; }
    MCMadjacency take() { return std::move(adj); }

private:
    std::vector<uint32_t> counts;
    std::vector<uint32_t> fill;
    MCMadjacency adj;
};

constexpr uint32_t MCM_NO_PARENT = UINT32_MAX;

// Depth-first search with an explicit stack. Roots are taken from `roots`
// in order (nodes visited already are skipped); a node's neighbours are
// visited in adjacency order. Fills discovery and finishing times (one
// clock over the whole search, from 1) and the parent of every node
// (MCM_NO_PARENT for a root).
void mcmDepthFirstSearch(const MCMadjacency &adj, const std::vector<uint32_t> &roots,
                         std::vector<int64_t> &discovery, std::vector<int64_t> &finish,
                         std::vector<uint32_t> &parent);

// Strongly connected components by two searches: forward with roots in
// `order`, then backward with roots in decreasing finishing time (ties in
// `order`). Returns the parent table of the backward search: each of its
// trees is one component.
std::vector<uint32_t> mcmComponentForest(const MCMadjacency &forward, const MCMadjacency &backward,
                                         const std::vector<uint32_t> &order);

// The root of each node's tree in a parent table: with the table of
// mcmComponentForest, the component of each node. Linear time.
std::vector<uint32_t> mcmTreeRoots(const std::vector<uint32_t> &parent);

// The component (as the index of a representative node) of each of the n
// nodes of the graph with the given arcs (from, to).
std::vector<uint32_t> mcmComponentsOf(uint32_t n, const std::vector<std::pair<uint32_t, uint32_t>> &arcs);

// The nodes of each component, grouped by the component's representative
// (members.targets[members.first[r]] .. of representative r, in id order),
// and each node's index within its component.
struct MCMcomponentMembers
{
    MCMadjacency members;
    std::vector<uint32_t> local;
};
// The members of the components given as by mcmComponentsOf.
MCMcomponentMembers mcmComponentMembers(const std::vector<uint32_t> &component);

// The nodes of g indexed by id; throws when the ids are not 0 to n-1 (n the
// number of nodes) or, with `allVisible`, when a node is hidden.
std::vector<_MCMnode *> mcmNodesById(const MCMgraph *g, bool allVisible);
// Throws when an end of e is not a node of the graph whose nodes by id are byId.
void mcmCheckEnds(const std::vector<_MCMnode *> &byId, const _MCMedge *e);

} // namespace SDF

#endif
