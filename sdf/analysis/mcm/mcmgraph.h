// sdf/analysis/mcm: maximum cycle mean of HSDF graphs: the weighted graph, Karp's and Howard's algorithms.
//
// MCMgraph: the weighted directed graph on which maximum cycle means are
// computed, its reductions (dominated edges, strongly connected parts,
// renumbering) and its construction from a homogeneous timed SDF graph.
//
// Invariant the analyses rely on: the node ids of a graph handed to
// splitMCMgraphComponents or to Karp's algorithm run 0 to n-1, every node
// visible. Graphs built with such ids, or renumbered with renumberMCMgraph,
// satisfy it; the analyses throw when it does not hold.
//
// Call order of a reduction: build the graph (addNode, addEdge; ids 0..n-1),
// optionally dropDominatedEdges (a new graph), splitMCMgraphComponents (hides
// what lies on no cycle; the component graphs belong to the caller), then
// renumberMCMgraph, then Karp's algorithm (karp.h). The graph owns every
// node and edge handed to it, also those that renumbering takes out.
//
// Contract of the maximum cycle mean of an HSDF graph (maximumCycleMean):
//  - needs a homogeneous (all rates 1), strongly connected timed SDF graph
//    whose channels without initial tokens form no cycle of positive time;
//  - returns the largest, over all cycles, of the cycle's summed execution
//    times over its initial tokens, as a double; owns nothing afterwards.
//  Use:
//      SDF::TimedSDFgraph *hsdf = ...;               // every rate 1
//      double mcm = SDF::maximumCycleMean(hsdf);     // throws on bad input
//      double throughput = 1.0 / mcm;
#ifndef RYVO_SDF_ANALYSIS_MCM_MCMGRAPH_H
#define RYVO_SDF_ANALYSIS_MCM_MCMGRAPH_H

#include <list>
#include <memory>
#include <vector>

namespace SDF
{

class SDFgraph;
class TimedSDFgraph;

struct _MCMedge;

// A node: its creator sets id and visible; the graph fills in and out.
struct _MCMnode
{
    unsigned int id = 0;
    bool visible = false;
    // Edges entering and leaving the node, in the order of adding; the
    // graph owns the edges.
    std::vector<_MCMedge *> in;
    std::vector<_MCMedge *> out;
};

// An edge: a plain record. A cycle's mean is its total weight over its
// total delay (tokens).
struct _MCMedge
{
    unsigned int id = 0;
    bool visible = false;
    _MCMnode *src = nullptr;
    _MCMnode *dst = nullptr;
    double weight = 0;
    double delay = 0;
};

class MCMgraph
{
public:
    typedef std::vector<_MCMnode *> Nodes;
    typedef std::vector<_MCMedge *> Edges;

    MCMgraph();
    ~MCMgraph();
    MCMgraph(const MCMgraph &) = delete;
    MCMgraph &operator=(const MCMgraph &) = delete;

    // Appends a node created with new; the graph owns it from then on.
    void addNode(_MCMnode *node);
    // Appends an edge created with new (src and dst set) to the edge list,
    // the out list of its src and the in list of its dst; the graph owns it.
    void addEdge(_MCMedge *edge);

    // The nodes and edges in the order of adding.
    const Nodes &getNodes() const { return nodes; }
    const Edges &getEdges() const { return edges; }

    unsigned int nrVisibleNodes() const;
    unsigned int nrVisibleEdges() const;

    // A new graph (the caller owns it) with a copy of every node and, per
    // pair of nodes, only the edges that no other edge dominates (an edge
    // dominates another when it has no more delay and no less weight; of
    // two equal edges the later one survives). This graph is unchanged.
    MCMgraph *dropDominatedEdges() const;

    // maximumCycleMeanKarp of this graph (see karp.h).
    double getMaximumCycleMean() const;

    // Takes the hidden nodes and edges out of the lists (renumberMCMgraph).
    // They stay allocated until the graph is destroyed, so that edges that
    // still refer to them never dangle.
    void removeHidden();

private:
    Nodes nodes;
    Edges edges;
    // Owns every node and edge ever added, listed or removed.
    std::vector<std::unique_ptr<_MCMnode>> ownedNodes;
    std::vector<std::unique_ptr<_MCMedge>> ownedEdges;
};

typedef std::list<MCMgraph *> MCMgraphs;

// Finds the strongly connected components over the visible edges, appends
// one new graph per component with a cycle (two or more nodes, or one node
// with a self-loop) to `components` (the caller owns them) and leaves
// visible only the nodes of such components and the edges between them.
// Needs every node visible and node ids 0 to n-1.
void splitMCMgraphComponents(MCMgraph *graph, MCMgraphs &components);

// Numbers the visible nodes and edges 0, 1, ... in list order and removes
// the hidden nodes and edges from every list.
void renumberMCMgraph(MCMgraph *graph);

// True when every port of every actor has rate 1.
bool isHomogeneous(const SDFgraph *g);

// A new graph (the caller owns it) with a node per actor (id = actor id)
// and an edge per channel (weight = execution time of the source actor,
// delay = initial tokens). With `unitDelays` the channels with tokens are
// split into chains of one-token edges and every path through channels
// without tokens is folded into an edge that starts with a token; then the
// visible edges are exactly those with a token.
MCMgraph *buildMCMgraphFromHSDF(const TimedSDFgraph *g, bool unitDelays);

// The maximum cycle mean of a homogeneous, strongly connected timed SDF
// graph (see the contract at the top).
double maximumCycleMean(const TimedSDFgraph *g);

} // namespace SDF

#endif
