// MCMgraph and its reductions. The component split and the dominated-edge
// pruning index their tables by node position or id (flat vectors), never
// by pointer value, so that every numbering they produce is reproducible.
#include "sdf/analysis/mcm/mcmgraph.h"

#include <unordered_map>

#include "base/exception/exception.h"
#include "sdf/analysis/mcm/adjacency.h"
#include "sdf/analysis/mcm/karp.h"

namespace SDF
{

MCMgraph::MCMgraph() = default;

MCMgraph::~MCMgraph() = default;

void MCMgraph::addNode(_MCMnode *node)
{
    ownedNodes.emplace_back(node);
    nodes.push_back(node);
}

void MCMgraph::addEdge(_MCMedge *edge)
{
    ownedEdges.emplace_back(edge);
    edges.push_back(edge);
    edge->src->out.push_back(edge);
    edge->dst->in.push_back(edge);
}

unsigned int MCMgraph::nrVisibleNodes() const
{
    unsigned int n = 0;
    for (const _MCMnode *v : nodes)
        n += v->visible ? 1 : 0;
    return n;
}

unsigned int MCMgraph::nrVisibleEdges() const
{
    unsigned int n = 0;
    for (const _MCMedge *e : edges)
        n += e->visible ? 1 : 0;
    return n;
}

double MCMgraph::getMaximumCycleMean() const
{
    return maximumCycleMeanKarp(this);
}

namespace
{
_MCMnode *newNode(unsigned int id, bool visible)
{
    _MCMnode *v = new _MCMnode;
    v->id = id;
    v->visible = visible;
    return v;
}

_MCMedge *newEdge(const _MCMedge *like, _MCMnode *src, _MCMnode *dst)
{
    _MCMedge *e = new _MCMedge;
    e->id = like->id;
    e->visible = like->visible;
    e->src = src;
    e->dst = dst;
    e->weight = like->weight;
    e->delay = like->delay;
    return e;
}

// Positions of the nodes in the graph's list, for edges' ends.
std::unordered_map<const _MCMnode *, size_t> nodePositions(const MCMgraph &g)
{
    std::unordered_map<const _MCMnode *, size_t> pos;
    pos.reserve(g.getNodes().size());
    for (size_t i = 0; i < g.getNodes().size(); i++)
        pos.emplace(g.getNodes()[i], i);
    return pos;
}
} // namespace

MCMgraph *MCMgraph::dropDominatedEdges() const
{
    auto result = std::make_unique<MCMgraph>();
    for (const _MCMnode *v : nodes)
        result->addNode(newNode(v->id, v->visible));

    const std::unordered_map<const _MCMnode *, size_t> pos = nodePositions(*this);
    // Per source node: one candidate list per destination, in the order in
    // which destinations first occur; slot[position of dst] finds its list.
    std::vector<std::vector<const _MCMedge *>> lists;
    std::vector<size_t> destOfList;
    std::vector<size_t> slot(nodes.size(), SIZE_MAX);
    for (size_t vi = 0; vi < nodes.size(); vi++)
    {
        const _MCMnode *v = nodes[vi];
        lists.clear();
        destOfList.clear();
        for (const _MCMedge *e : v->out)
        {
            auto p = pos.find(e->dst);
            if (p == pos.end())
                throw CException(RYVO_SOURCE_LOCATION + "Edge " + CString(e->id) +
                                 " has an end outside the graph.");
            size_t &s = slot[p->second];
            if (s == SIZE_MAX)
            {
                s = lists.size();
                lists.emplace_back();
                destOfList.push_back(p->second);
            }
            std::vector<const _MCMedge *> &list = lists[s];
            bool dominated = false;
            for (auto x = list.begin(); x != list.end();)
            {
                if ((*x)->delay >= e->delay && (*x)->weight <= e->weight)
                    x = list.erase(x);
                else if (e->delay >= (*x)->delay && e->weight <= (*x)->weight)
                {
                    dominated = true;
                    break;
                }
                else
                    ++x;
            }
            if (!dominated)
                list.push_back(e);
        }
        for (size_t l = 0; l < lists.size(); l++)
        {
            for (const _MCMedge *e : lists[l])
            {
                _MCMedge *copy = newEdge(e, result->nodes[vi], result->nodes[destOfList[l]]);
                copy->visible = true;
                result->addEdge(copy);
            }
            slot[destOfList[l]] = SIZE_MAX;
        }
    }
    return result.release();
}

void MCMgraph::removeHidden()
{
    std::erase_if(nodes, [](const _MCMnode *v) { return !v->visible; });
    std::erase_if(edges, [](const _MCMedge *e) { return !e->visible; });
}

namespace
{
// Copies v into the component graph c: a new node with v's id, then the
// visible edges between v and the nodes already in c (inC maps an id to
// its first copy in c).
void copyNodeInto(const _MCMnode *v, MCMgraph *c, std::vector<_MCMnode *> &inC)
{
    _MCMnode *copy = newNode(v->id, true);
    c->addNode(copy);
    if (inC[v->id] == nullptr)
        inC[v->id] = copy;
    for (const _MCMedge *e : v->out)
        if (e->visible && inC[e->dst->id] != nullptr)
            c->addEdge(newEdge(e, copy, inC[e->dst->id]));
    for (const _MCMedge *e : v->in)
        if (e->visible && e->src->id != v->id && inC[e->src->id] != nullptr)
            c->addEdge(newEdge(e, inC[e->src->id], copy));
}
} // namespace

void splitMCMgraphComponents(MCMgraph *graph, MCMgraphs &components)
{
    const std::vector<_MCMnode *> byId = mcmNodesById(graph, true);
    const uint32_t n = static_cast<uint32_t>(byId.size());

    // Forward and backward adjacency over the visible edges.
    MCMadjacencyBuilder fwd(n), bwd(n);
    for (const _MCMnode *v : byId)
    {
        for (const _MCMedge *e : v->out)
            mcmCheckEnds(byId, e);
        for (const _MCMedge *e : v->in)
            mcmCheckEnds(byId, e);
        for (const _MCMedge *e : v->out)
            if (e->visible)
                fwd.count(v->id);
        for (const _MCMedge *e : v->in)
            if (e->visible)
                bwd.count(v->id);
    }
    fwd.startFilling();
    bwd.startFilling();
    for (const _MCMnode *v : byId)
    {
        for (const _MCMedge *e : v->out)
            if (e->visible)
                fwd.add(v->id, e->dst->id);
        for (const _MCMedge *e : v->in)
            if (e->visible)
                bwd.add(v->id, e->src->id);
    }
    std::vector<uint32_t> order;
    order.reserve(n);
    for (const _MCMnode *v : graph->getNodes())
        order.push_back(v->id);
    const std::vector<uint32_t> parent = mcmComponentForest(fwd.take(), bwd.take(), order);

    // Children of each node in the backward forest, in id order.
    MCMadjacencyBuilder kids(n);
    for (uint32_t i = 0; i < n; i++)
        if (parent[i] != MCM_NO_PARENT)
            kids.count(parent[i]);
    kids.startFilling();
    for (uint32_t i = 0; i < n; i++)
        if (parent[i] != MCM_NO_PARENT)
            kids.add(parent[i], i);
    const MCMadjacency children = kids.take();

    for (_MCMnode *v : graph->getNodes())
        v->visible = false;

    std::vector<_MCMnode *> inC(n, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> stack;
    for (_MCMnode *r : graph->getNodes())
    {
        if (parent[r->id] != MCM_NO_PARENT)
            continue;
        auto c = std::make_unique<MCMgraph>();
        // The tree below r in preorder, children in id order; r itself last.
        bool collected = false;
        stack.assign(1, {r->id, children.first[r->id]});
        while (!stack.empty())
        {
            auto &[u, next] = stack.back();
            if (next == children.first[u + 1])
            {
                stack.pop_back();
                continue;
            }
            const uint32_t i = children.targets[next++];
            _MCMnode *v = byId[i];
            v->visible = true;
            copyNodeInto(v, c.get(), inC);
            collected = true;
            stack.emplace_back(i, children.first[i]);
        }
        bool selfLoop = false;
        for (const _MCMedge *e : r->in)
            selfLoop = selfLoop || e->src->id == r->id;
        if (collected || selfLoop)
        {
            r->visible = true;
            copyNodeInto(r, c.get(), inC);
        }
        for (const _MCMnode *v : c->getNodes())
            inC[v->id] = nullptr;
        if (c->nrVisibleEdges() > 0)
            components.push_back(c.release());
    }

    for (_MCMedge *e : graph->getEdges())
        if (e->visible && (!e->src->visible || !e->dst->visible))
            e->visible = false;
}

void renumberMCMgraph(MCMgraph *graph)
{
    unsigned int id = 0;
    for (_MCMnode *v : graph->getNodes())
        if (v->visible)
            v->id = id++;
    id = 0;
    for (_MCMedge *e : graph->getEdges())
        if (e->visible)
            e->id = id++;
    for (_MCMnode *v : graph->getNodes())
    {
        if (!v->visible)
            continue;
        std::erase_if(v->in, [](const _MCMedge *e) { return !e->visible; });
        std::erase_if(v->out, [](const _MCMedge *e) { return !e->visible; });
    }
    graph->removeHidden();
}

} // namespace SDF
