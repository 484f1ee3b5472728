// MCMgraph and its reductions. The component split and the dominated-edge
// pruning index their tables by node position or id (flat vectors), never
// by pointer value, so that every numbering they produce is reproducible.
#include "sdf/analysis/mcm/mcmgraph.h"

#include <cstdint>
#include <unordered_map>

#include "base/exception/exception.h"
#include "sdf/analysis/mcm/adjacency.h"
#include "sdf/analysis/mcm/karp.h"
#include "sdf/base/algo/components.h"
#include "sdf/base/timed/graph.h"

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

bool isHomogeneous(const SDFgraph *g)
{
    for (auto a = g->actorsBegin(); a != g->actorsEnd(); ++a)
        for (auto p = (*a)->portsBegin(); p != (*a)->portsEnd(); ++p)
            if ((*p)->getRate() != 1)
                return false;
    return true;
}

namespace
{
// Replaces e (delay d > 1) by a chain of d one-token edges through d - 1
// new nodes; the chain's last edge is e itself and keeps its weight.
void splitIntoUnitDelays(MCMgraph *g, _MCMedge *e)
{
    while (e->delay > 1)
    {
        _MCMnode *n = newNode(static_cast<unsigned int>(g->getNodes().size()), true);
        g->addNode(n);
        _MCMedge *e2 = new _MCMedge;
        e2->id = static_cast<unsigned int>(g->getEdges().size());
        e2->visible = true;
        e2->src = e->src;
        e2->dst = n;
        e2->weight = 0;
        e2->delay = e->delay - 1;
        // addEdge appends e2 to the source's out list and to n's in list.
        g->addEdge(e2);
        std::vector<_MCMedge *> &out = e->src->out;
        for (auto it = out.begin(); it != out.end(); ++it)
            if ((*it)->id == e->id)
            {
                out.erase(it);
                break;
            }
        e->src = n;
        n->out.push_back(e);
        e->delay = 1;
        e = e2;
    }
}

int64_t truncated(double w)
{
    return static_cast<int64_t>(w);
}

// Throws when the edges without tokens form a cycle: no actor on it can
// ever fire, so the graph deadlocks, whatever the actors' execution times
// (with time on it the longest-path search below would not even end).
void checkTokenFreeCycles(const MCMgraph *g)
{
    const std::vector<_MCMnode *> byId = mcmNodesById(g, false);
    const uint32_t n = static_cast<uint32_t>(byId.size());
    std::vector<std::pair<uint32_t, uint32_t>> arcs;
    for (const _MCMedge *e : g->getEdges())
    {
        mcmCheckEnds(byId, e);
        if (e->delay == 0)
            arcs.emplace_back(e->src->id, e->dst->id);
    }
    const std::vector<uint32_t> component = mcmComponentsOf(n, arcs);
    for (const _MCMedge *e : g->getEdges())
        if (e->delay == 0 && component[e->src->id] == component[e->dst->id])
            throw CException(RYVO_SOURCE_LOCATION +
                             "Graph deadlocks: channels without initial tokens form a cycle.");
}

// Adds, for the edge e from u to x, an edge from u to every node n that a
// path of edges without tokens reaches from x, weighing e's weight plus the
// heaviest such path, with e's delay. The new edges are hidden. A node
// reached only by paths of weight 0 gets its edge too, so that cycles of
// zero execution time survive.
void addZeroDelayShortcuts(MCMgraph *g, _MCMedge *e)
{
    const size_t nrNodes = g->getNodes().size();
    std::vector<int64_t> dist(nrNodes, -1);
    std::vector<unsigned char> reached(nrNodes, 0);
    const unsigned int u = e->src->id;
    const unsigned int x = e->dst->id;
    dist[u] = 0;
    dist[x] = truncated(e->weight);
    reached[x] = 1;

    std::vector<_MCMnode *> queue(g->getNodes());
    std::vector<_MCMnode *> visited;
    if (x != u)
    {
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if ((*it)->id == u)
            {
                queue.erase(it);
                break;
            }
        visited.push_back(e->src);
    }
    while (true)
    {
        size_t pick = queue.size();
        for (size_t i = 0; i < queue.size(); i++)
            if (dist[queue[i]->id] > -1 && (pick == queue.size() || dist[queue[i]->id] > dist[queue[pick]->id]))
                pick = i;
        if (pick == queue.size())
            break;
        _MCMnode *w = queue[pick];
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(pick));
        visited.push_back(w);
        for (const _MCMedge *f : w->out)
        {
            if (f->delay != 0)
                continue;
            const unsigned int y = f->dst->id;
            if (!reached[y] || static_cast<double>(dist[w->id]) + f->weight > static_cast<double>(dist[y]))
            {
                if (dist[y] != -1)
                    queue.push_back(f->dst);
                dist[y] = truncated(f->weight) + dist[w->id];
                reached[y] = 1;
            }
        }
    }
    for (_MCMnode *n : visited)
    {
        if (!reached[n->id] || n->id == x)
            continue;
        _MCMedge *s = new _MCMedge;
        s->id = static_cast<unsigned int>(g->getEdges().size());
        s->visible = false;
        s->src = e->src;
        s->dst = n;
        s->weight = static_cast<double>(dist[n->id]);
        s->delay = e->delay;
        g->addEdge(s);
    }
}

// Folds the graph into one whose visible edges each carry one token.
void transformToUnitDelays(MCMgraph *g)
{
    for (size_t i = 0; i < g->getEdges().size(); i++)
        if (g->getEdges()[i]->delay > 1)
            splitIntoUnitDelays(g, g->getEdges()[i]);
    checkTokenFreeCycles(g);
    for (size_t i = 0; i < g->getEdges().size(); i++)
    {
        _MCMedge *e = g->getEdges()[i];
        if (e->delay != 0 && e->visible)
        {
            addZeroDelayShortcuts(g, e);
            e->visible = false;
        }
    }
    for (_MCMedge *e : g->getEdges())
        e->visible = e->delay != 0;
}
} // namespace

MCMgraph *buildMCMgraphFromHSDF(const TimedSDFgraph *g, bool unitDelays)
{
    auto result = std::make_unique<MCMgraph>();
    if (!isHomogeneous(g))
        throw CException("Graph is not an HSDF graph.");
    for (auto a = g->actorsBegin(); a != g->actorsEnd(); ++a)
        result->addNode(newNode((*a)->getId(), true));

    // The first node with each id.
    std::unordered_map<unsigned int, _MCMnode *> nodeWithId;
    for (_MCMnode *v : result->getNodes())
        nodeWithId.emplace(v->id, v);
    for (auto c = g->channelsBegin(); c != g->channelsEnd(); ++c)
    {
        const SDFactor *srcActor = (*c)->getSrcActor();
        const SDFactor *dstActor = (*c)->getDstActor();
        auto src = srcActor != nullptr ? nodeWithId.find(srcActor->getId()) : nodeWithId.end();
        auto dst = dstActor != nullptr ? nodeWithId.find(dstActor->getId()) : nodeWithId.end();
        if (dst == nodeWithId.end())
            throw CException(RYVO_SOURCE_LOCATION + "No dst node found.");
        if (src == nodeWithId.end())
            throw CException(RYVO_SOURCE_LOCATION + "No src node found.");
        const TimedSDFactor *timed = dynamic_cast<const TimedSDFactor *>(srcActor);
        if (timed == nullptr)
            throw CException("Actor '" + srcActor->getName() + "' has no execution time.");

        _MCMedge *e = new _MCMedge;
        e->id = (*c)->getId();
        e->visible = true;
        e->src = src->second;
        e->dst = dst->second;
        e->delay = static_cast<double>((*c)->getInitialTokens());
        // An execution time of -1 (none given) reads as all bits set.
        e->weight = static_cast<double>(static_cast<uint32_t>(timed->getExecutionTime()));
        result->addEdge(e);
    }
    if (unitDelays)
        transformToUnitDelays(result.get());
    return result.release();
}

double maximumCycleMean(const TimedSDFgraph *g)
{
    if (!isHomogeneous(g))
        throw CException("Graph is not an HSDF graph.");
    if (!isStronglyConnected(g))
        throw CException("Graph is not strongly connected.");
    std::unique_ptr<MCMgraph> G(buildMCMgraphFromHSDF(g, true));
    MCMgraphs components;
    splitMCMgraphComponents(G.get(), components);
    for (MCMgraph *c : components)
        delete c;
    renumberMCMgraph(G.get());
    return maximumCycleMeanKarp(G.get());
}

} // namespace SDF
