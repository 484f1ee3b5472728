// Dependency graph of a bounded execution and its cycles (see the header).
#include "sdf/analysis/throughput/dependencies.h"

#include <algorithm>

namespace SDF
{

StorageDependencies::StorageDependencies(const SelfTimedGraph &g) : graph(g)
{
    const uint32_t n = graph.nrActors();
    const uint32_t m = graph.nrChannels();
    std::vector<std::vector<uint32_t>> neighbours(n);
    for (uint32_t c = 0; c < m; c++)
    {
        neighbours[graph.srcActor[c]].push_back(graph.dstActor[c]);
        neighbours[graph.dstActor[c]].push_back(graph.srcActor[c]);
    }
    adjBegin.assign(1, 0);
    adjNode.clear();
    for (std::vector<uint32_t> &list : neighbours)
    {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        adjNode.insert(adjNode.end(), list.begin(), list.end());
        adjBegin.push_back(static_cast<uint32_t>(adjNode.size()));
    }
    adjMirror.resize(adjNode.size());
    for (uint32_t a = 0; a < n; a++)
        for (uint32_t e = adjBegin[a]; e < adjBegin[a + 1]; e++)
            adjMirror[e] = findEntry(adjNode[e], a);

    entrySrcToDst.resize(m);
    entryDstToSrc.resize(m);
    adjChBegin.assign(adjNode.size() + 1, 0);
    for (uint32_t c = 0; c < m; c++)
    {
        entrySrcToDst[c] = findEntry(graph.srcActor[c], graph.dstActor[c]);
        entryDstToSrc[c] = findEntry(graph.dstActor[c], graph.srcActor[c]);
        adjChBegin[entrySrcToDst[c] + 1]++;
    }
    for (size_t e = 0; e < adjNode.size(); e++)
        adjChBegin[e + 1] += adjChBegin[e];
    adjCh.resize(m);
    std::vector<uint32_t> fill(adjChBegin.begin(), adjChBegin.end() - 1);
    for (uint32_t c = 0; c < m; c++)
        adjCh[fill[entrySrcToDst[c]]++] = c;
    dep.assign(adjNode.size(), 0);
}

void StorageDependencies::clear()
{
    std::fill(dep.begin(), dep.end(), 0);
}

bool StorageDependencies::isConnected() const
{
    const uint32_t n = graph.nrActors();
    std::vector<uint8_t> seen(n, 0);
    std::vector<uint32_t> todo(1, 0);
    seen[0] = 1;
    uint32_t reached = 1;
    while (!todo.empty())
    {
        const uint32_t a = todo.back();
        todo.pop_back();
        for (uint32_t e = adjBegin[a]; e < adjBegin[a + 1]; e++)
        {
            if (!seen[adjNode[e]])
            {
                seen[adjNode[e]] = 1;
                reached++;
                todo.push_back(adjNode[e]);
            }
        }
    }
    return reached == n;
}

uint32_t StorageDependencies::findEntry(uint32_t a, uint32_t b) const
{
    const auto first = adjNode.begin() + adjBegin[a];
    const auto last = adjNode.begin() + adjBegin[a + 1];
    return static_cast<uint32_t>(std::lower_bound(first, last, b) - adjNode.begin());
}

void StorageDependencies::flagEntry(uint32_t e, std::vector<bool> &flags) const
{
    for (uint32_t k = adjChBegin[e]; k < adjChBegin[e + 1]; k++)
        flags[adjCh[k]] = true;
}

void StorageDependencies::findCycles(const std::vector<uint8_t> &spaceLimited, std::vector<bool> &flags)
{
    // Depth-first search over the dependency edges from every actor in id
    // order, neighbours in id order. An edge back to an actor on the search
    // path closes a cycle, whose edges flag the channels they run along. A
    // finished actor's row and column are cleared, so no later search
    // enters it again.
    const uint32_t n = graph.nrActors();
    flags.assign(graph.nrChannels(), false);
    std::vector<uint8_t> onPath(n, 0);
    std::vector<uint32_t> parent(n, 0);
    std::vector<uint32_t> parentEntry(n, 0);
    struct Frame
    {
        uint32_t actor;
        uint32_t next;
    };
    std::vector<Frame> stack;
    for (uint32_t root = 0; root < n; root++)
    {
        parent[root] = root;
        onPath[root] = 1;
        stack.push_back(Frame{root, adjBegin[root]});
        while (!stack.empty())
        {
            const uint32_t v = stack.back().actor;
            const uint32_t end = adjBegin[v + 1];
            uint32_t e = stack.back().next;
            while (e < end && dep[e] == 0)
                e++;
            if (e == end)
            {
                for (uint32_t k = adjBegin[v]; k < end; k++)
                {
                    dep[k] = 0;
                    dep[adjMirror[k]] = 0;
                }
                onPath[v] = 0;
                stack.pop_back();
                continue;
            }
            stack.back().next = e + 1;
            const uint32_t u = adjNode[e];
            if (onPath[u])
            {
                flagEntry(e, flags);
                for (uint32_t x = v; x != u; x = parent[x])
                    flagEntry(parentEntry[x], flags);
            }
            else
            {
                parent[u] = v;
                parentEntry[u] = e;
                onPath[u] = 1;
                stack.push_back(Frame{u, adjBegin[u]});
            }
        }
    }

    // A channel whose space never decided how many firings its producer
    // started runs the same with any larger size: enlarging it would only
    // repeat this execution, and the exploration would grow it for ever
    // (parallel channels are flagged together, for instance).
    for (uint32_t c = 0; c < graph.nrChannels(); c++)
        if (!spaceLimited[c])
            flags[c] = false;
}

} // namespace SDF
