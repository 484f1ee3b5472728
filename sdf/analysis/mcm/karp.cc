// Karp's algorithm over flat index arrays. D[k][v], the largest weight of a
// walk of exactly k edges that ends in v (starting anywhere), is computed
// row by row keeping two rows: a first pass yields D[n], a second pass
// recomputes the rows 0..n-1 and folds each into the per-node minimum of
// (D[n][v] - D[k][v]) / (n - k). Sums are 64-bit, so heavy walks do not
// overflow. Each strongly connected component with a cycle is solved on
// its own (every cycle lies inside one, and inside one every node has a
// walk of every length, so no start value takes part in a sum).
#include "sdf/analysis/mcm/karp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/exception/exception.h"
#include "sdf/analysis/mcm/adjacency.h"
#include "sdf/analysis/mcm/mcmgraph.h"

namespace SDF
{

namespace
{
// The start value of the rows k >= 1 on a graph without any cycle, and the
// result when no node takes part: the smallest 32-bit integer plus one.
constexpr int64_t NO_WALK = -2147483647;

typedef MCMinEdges InEdges;

// One row: next[v] = max(start, max over in-edges (prev[src] + weight)).
void nextRow(const InEdges &g, int64_t start, const std::vector<int64_t> &prev,
             std::vector<int64_t> &next)
{
    const uint32_t n = g.nrNodes();
    const uint32_t *first = g.first.data();
    const uint32_t *src = g.src.data();
    const int64_t *weight = g.weight.data();
    const int64_t *p = prev.data();
    int64_t *out = next.data();
    for (uint32_t v = 0; v < n; v++)
    {
        int64_t best = start;
        for (uint32_t e = first[v]; e < first[v + 1]; e++)
            best = std::max(best, p[src[e]] + weight[e]);
        out[v] = best;
    }
}

// Karp's value of the graph: the largest over v of the smallest over k of
// (D[n][v] - D[k][v]) / (n - k), starting from `result`.
double karpTwoPass(const InEdges &g, int64_t start, double result)
{
    const uint32_t n = g.nrNodes();
    std::vector<int64_t> prev(n, 0), next(n);
    for (uint32_t k = 1; k <= n; k++)
    {
        nextRow(g, start, prev, next);
        prev.swap(next);
    }
    const std::vector<int64_t> last(prev);

    std::vector<double> smallest(n, std::numeric_limits<double>::infinity());
    prev.assign(n, 0);
    for (uint32_t k = 0; k < n; k++)
    {
        const double steps = static_cast<double>(n - k);
        for (uint32_t v = 0; v < n; v++)
            smallest[v] = std::min(smallest[v], static_cast<double>(last[v] - prev[v]) / steps);
        if (k + 1 < n)
        {
            nextRow(g, start, prev, next);
            prev.swap(next);
        }
    }
    for (double m : smallest)
        result = std::max(result, m);
    return result;
}

} // namespace

double mcmWeightLimit(uint32_t n)
{
    return std::ldexp(1.0, 61) / (static_cast<double>(n) + 1.0);
}

bool mcmWeightFits(double weight, uint32_t n)
{
    return std::fabs(weight) <= mcmWeightLimit(n);
}

int64_t mcmTruncatedWeight(double weight, uint32_t n, unsigned int edgeId)
{
    if (!mcmWeightFits(weight, n))
        throw CException(RYVO_SOURCE_LOCATION + "Edge " + CString(edgeId) +
                         " has a weight too large for the maximum cycle mean.");
    return static_cast<int64_t>(weight);
}

double maximumCycleMeanKarp(const MCMgraph *g)
{
    const std::vector<_MCMnode *> byId = mcmNodesById(g, false);
    const uint32_t n = static_cast<uint32_t>(byId.size());
    if (n == 0)
        return static_cast<double>(NO_WALK);

    // The whole graph's in-edges by node id.
    InEdges all;
    for (const _MCMnode *v : byId)
    {
        for (const _MCMedge *e : v->in)
        {
            mcmCheckEnds(byId, e);
            all.add(e->src->id, mcmTruncatedWeight(e->weight, n, e->id));
        }
        all.endNode();
    }
    return maximumCycleMeanKarp(all);
}

double maximumCycleMeanKarp(const MCMinEdges &all)
{
    const uint32_t n = all.nrNodes();
    if (n == 0)
        return static_cast<double>(NO_WALK);
    std::vector<std::pair<uint32_t, uint32_t>> arcs;
    arcs.reserve(all.src.size());
    for (uint32_t v = 0; v < n; v++)
        for (uint32_t e = all.first[v]; e < all.first[v + 1]; e++)
            arcs.emplace_back(all.src[e], v);
    const std::vector<uint32_t> component = mcmComponentsOf(n, arcs);
    arcs = {};

    const MCMcomponentMembers grouped = mcmComponentMembers(component);
    const MCMadjacency &members = grouped.members;
    const std::vector<uint32_t> &local = grouped.local;

    bool anyCycle = false;
    double result = -std::numeric_limits<double>::infinity();
    for (uint32_t r = 0; r < n; r++)
    {
        const uint32_t size = members.first[r + 1] - members.first[r];
        if (size == 0)
            continue;
        InEdges sub;
        bool cycle = size > 1;
        for (uint32_t i = members.first[r]; i < members.first[r + 1]; i++)
        {
            const uint32_t v = members.targets[i];
            for (uint32_t e = all.first[v]; e < all.first[v + 1]; e++)
            {
                const uint32_t u = all.src[e];
                if (component[u] != r)
                    continue;
                cycle = cycle || u == v;
                sub.add(local[u], all.weight[e]);
            }
            sub.endNode();
        }
        if (!cycle)
            continue;
        anyCycle = true;
        // Every node of the component has an in-edge inside it, so the
        // start value never survives a row; it only has to be harmless.
        result = karpTwoPass(sub, std::numeric_limits<int64_t>::min() / 4, result);
    }
    if (anyCycle)
        return result;
    // Without any cycle the value of the whole table is the answer, start
    // values included: far below any cycle mean.
    return karpTwoPass(all, NO_WALK, static_cast<double>(NO_WALK));
}

} // namespace SDF
