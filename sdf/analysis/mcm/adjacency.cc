// Compressed adjacency, depth-first search and component forest over node
// indices (see the header). The search keeps its own stack, so that long
// paths do not exhaust the call stack.
#include "sdf/analysis/mcm/adjacency.h"

#include <algorithm>

#include "base/exception/exception.h"
#include "sdf/analysis/mcm/mcmgraph.h"

namespace SDF
{

// Use goes in a fixed order: count every arc by its source, call startFilling, add the same arcs
// again, then take the result. The two passes must agree, since the counts fix how much room each
// node gets.
MCMadjacencyBuilder::MCMadjacencyBuilder(uint32_t n) : counts(n, 0)
{
}

void MCMadjacencyBuilder::startFilling()
{
    const size_t n = counts.size();
    adj.first.assign(n + 1, 0);
    // Prefix sums: counts 2, 0, 1 give first = 0, 2, 2, 3, so node u owns the targets from
    // first[u] up to but not including first[u + 1]. The extra last entry closes the range of the
    // last node.
    for (size_t i = 0; i < n; i++)
        adj.first[i + 1] = adj.first[i] + counts[i];
    adj.targets.assign(adj.first[n], 0);
    // One write position per node, starting where its range starts; the closing entry belongs to
    // no node and is left out.
    fill.assign(adj.first.begin(), adj.first.end() - 1);
}

// Roots are tried in the given order and those already reached are skipped. The clock starts at 1,
// so a node that no root reaches is left with both times 0 and no parent. For a single arc from 0
// to 1 and root 0, discovery is 1, 2 and finish is 4, 3.
void mcmDepthFirstSearch(const MCMadjacency &adj, const std::vector<uint32_t> &roots,
                         std::vector<int64_t> &discovery, std::vector<int64_t> &finish,
                         std::vector<uint32_t> &parent)
{
    const uint32_t n = adj.nrNodes();
    discovery.assign(n, 0);
    finish.assign(n, 0);
    parent.assign(n, MCM_NO_PARENT);
    std::vector<unsigned char> seen(n, 0);
    int64_t clock = 0;

    // Each frame: a node and the position of its next neighbour.
    std::vector<std::pair<uint32_t, uint32_t>> stack;
    for (uint32_t root : roots)
    {
        if (seen[root])
            continue;
        seen[root] = 1;
        discovery[root] = ++clock;
        stack.emplace_back(root, adj.first[root]);
        while (!stack.empty())
        {
            // These are references into the stack, so advancing next is remembered in the frame.
            // The push at the end of the loop body may move the stack, so neither may be used
            // after it.
            auto &[u, next] = stack.back();
            if (next == adj.first[u + 1])
            {
                finish[u] = ++clock;
                stack.pop_back();
                continue;
            }
            const uint32_t w = adj.targets[next++];
            if (seen[w])
                continue;
            // Marked when pushed, not when finished, so a node enters the stack once even with
            // parallel arcs or cycles.
            seen[w] = 1;
            parent[w] = u;
            discovery[w] = ++clock;
            stack.emplace_back(w, adj.first[w]);
        }
    }
}

// Two-pass search for strongly connected components: the trees of the second search are the
// components. With arcs 0 to 1, 1 to 0 and 1 to 2, the first search finishes 2, 1, 0; searching
// backward from 0 then reaches 1 but not 2, giving trees {0, 1} and {2}. The order must name every
// node.
std::vector<uint32_t> mcmComponentForest(const MCMadjacency &forward, const MCMadjacency &backward,
                                         const std::vector<uint32_t> &order)
{
    std::vector<int64_t> discovery, finish;
    std::vector<uint32_t> parent;
    mcmDepthFirstSearch(forward, order, discovery, finish, parent);

    std::vector<uint32_t> roots(order);
    // Latest finish first is what keeps a backward tree from running into another component. The
    // sort must be complete before the second search, which overwrites finish.
    std::stable_sort(roots.begin(), roots.end(),
                     [&](uint32_t a, uint32_t b) { return finish[a] > finish[b]; });
    mcmDepthFirstSearch(backward, roots, discovery, finish, parent);
    return parent;
}

std::vector<uint32_t> mcmTreeRoots(const std::vector<uint32_t> &parent)
{
    const uint32_t n = static_cast<uint32_t>(parent.size());
    std::vector<uint32_t> root(n, MCM_NO_PARENT);
    std::vector<uint32_t> path;
    for (uint32_t v = 0; v < n; v++)
    {
        // Climb until a root or a node whose root is known, then label the path.
        uint32_t r = v;
        path.clear();
        // Stopping at a node already labelled keeps the total work linear, as each node joins a
        // path at most once. The parents must form a forest; a cycle would never end.
        while (root[r] == MCM_NO_PARENT && parent[r] != MCM_NO_PARENT)
        {
            path.push_back(r);
            r = parent[r];
        }
        if (root[r] == MCM_NO_PARENT)
            root[r] = r;
        for (uint32_t u : path)
            root[u] = root[r];
    }
    return root;
}

// Groups nodes by component label, which must be below n. Labels 0, 0, 2 give group 0 with two
// nodes, an empty group 1 and group 2 with node 2. The local array holds the position of each node
// within its own group.
MCMcomponentMembers mcmComponentMembers(const std::vector<uint32_t> &component)
{
    const uint32_t n = static_cast<uint32_t>(component.size());
    MCMadjacencyBuilder groups(n);
    for (uint32_t v = 0; v < n; v++)
        groups.count(component[v]);
    groups.startFilling();
    for (uint32_t v = 0; v < n; v++)
        groups.add(component[v], v);
    MCMcomponentMembers result{groups.take(), std::vector<uint32_t>(n)};
    const MCMadjacency &members = result.members;
    for (uint32_t r = 0; r < n; r++)
        for (uint32_t i = members.first[r]; i < members.first[r + 1]; i++)
            result.local[members.targets[i]] = i - members.first[r];
    return result;
}

// Each node is labelled with the root of its component's tree, so two nodes share a component
// exactly when their labels are equal. Labels are node indices and need not be consecutive.
std::vector<uint32_t> mcmComponentsOf(uint32_t n, const std::vector<std::pair<uint32_t, uint32_t>> &arcs)
{
    MCMadjacencyBuilder fwd(n), bwd(n);
    for (const auto &[from, to] : arcs)
    {
        fwd.count(from);
        bwd.count(to);
    }
    fwd.startFilling();
    bwd.startFilling();
    for (const auto &[from, to] : arcs)
    {
        fwd.add(from, to);
        bwd.add(to, from);
    }
    // Offering every node as a root lets the search reach isolated nodes too, each becoming its
    // own component.
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; i++)
        order[i] = i;
    return mcmTreeRoots(mcmComponentForest(fwd.take(), bwd.take(), order));
}

std::vector<_MCMnode *> mcmNodesById(const MCMgraph *g, bool allVisible)
{
    const MCMgraph::Nodes &nodes = g->getNodes();
    std::vector<_MCMnode *> byId(nodes.size(), nullptr);
    for (_MCMnode *v : nodes)
    {
        // With n nodes, ids below n and none taken twice, every slot gets filled: ids 0, 1, 3 fail
        // on the range and 0, 1, 1 on the repeat. The range test must come first, as it guards the
        // index.
        if (v->id >= byId.size() || byId[v->id] != nullptr || (allVisible && !v->visible))
            throw CException(RYVO_SOURCE_LOCATION +
                             "Node ids must run from 0 to n-1 (n = " +
                             CString(static_cast<unsigned int>(nodes.size())) + ")" +
                             (allVisible ? ", every node visible." : "."));
        byId[v->id] = v;
    }
    return byId;
}

void mcmCheckEnds(const std::vector<_MCMnode *> &byId, const _MCMedge *e)
{
    // Comparing pointers, not just ids, also rejects a node of another graph that happens to have
    // a valid id.
    for (const _MCMnode *end : {e->src, e->dst})
        if (end == nullptr || end->id >= byId.size() || byId[end->id] != end)
            throw CException(RYVO_SOURCE_LOCATION + "Edge " + CString(e->id) +
                             " has an end outside the graph.");
}

} // namespace SDF
