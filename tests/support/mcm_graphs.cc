// Maximum-cycle-mean graphs built from edges (see the header).
#include "tests/support/mcm_graphs.h"

namespace mcmgraphs
{

Builder::Builder(unsigned int n) : graph(std::make_unique<SDF::MCMgraph>())
{
    for (unsigned int i = 0; i < n; i++)
    {
        auto *v = new SDF::_MCMnode;
        // The id equals the node's position, which edge() relies on when it indexes the node list
        // by id.
        v->id = i;
        v->visible = true;
        graph->addNode(v);
    }
}

void Builder::edge(unsigned int src, unsigned int dst, double weight, double delay)
{
    auto *e = new SDF::_MCMedge;
    e->id = nextEdgeId++;
    e->visible = true;
    // No range check is made here, so src and dst must both be below the n given to the
    // constructor.
    e->src = graph->getNodes()[src];
    e->dst = graph->getNodes()[dst];
    e->weight = weight;
    e->delay = delay;
    graph->addEdge(e);
}

std::unique_ptr<SDF::MCMgraph> Builder::take()
{
    // Moving leaves the pointer null, so edge() must not be called after take().
    return std::move(graph);
}

std::unique_ptr<SDF::MCMgraph> buildGraph(unsigned int n, const std::vector<Edge> &edges)
{
    Builder b(n);
    for (const Edge &e : edges)
        b.edge(e.src, e.dst, e.weight, e.delay);
    return b.take();
}

} // namespace mcmgraphs
