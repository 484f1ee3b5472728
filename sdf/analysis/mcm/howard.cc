// Howard's policy iteration over flat index arrays, one strongly connected
// component at a time (every cycle lies inside one). A policy picks one
// out-edge per node; following it from any node ends on a cycle, whose
// mean p / q (reduced, q > 0) is the node's value eta. Each node's bias x
// is kept scaled by its q, as the integer X = q x: on the cycle's node of
// smallest index X = 0, and along the policy X(v) = q w(v) - p + X(succ v).
// A node switches to an out-edge towards a larger eta, or, when no node
// can, to an edge towards the same eta with q w - p + X(target) > X(v).
//
// Sizes: with n nodes, |weight| <= 2^61 / (n + 1) (Karp's own bound), so
// |p| <= 2^61, q <= n < 2^32 and |X| < n 2^62 < 2^94: the products compared
// below fit in 128 bits.
#include "sdf/analysis/mcm/howard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "sdf/analysis/mcm/adjacency.h"
#include "sdf/analysis/mcm/karp.h"
#include "sdf/analysis/mcm/mcmgraph.h"

namespace SDF
{

namespace
{
typedef __int128 Wide;

// A cycle mean p / q in lowest terms, q > 0.
struct Mean
{
    int64_t p = 0;
    int64_t q = 1;
};

// -1, 0 or 1 as a is below, equal to or above b.
int compare(const Mean &a, const Mean &b)
{
    const Wide l = static_cast<Wide>(a.p) * b.q;
    const Wide r = static_cast<Wide>(b.p) * a.q;
    return l < r ? -1 : (l > r ? 1 : 0);
}

Mean reduced(int64_t weight, int64_t length)
{
    const int64_t g = std::gcd(weight, length);
    return Mean{weight / g, length / g};
}

// One component over local indices 0..m-1: the edges leaving each node.
struct OutEdges
{
    std::vector<uint32_t> first{0};
    std::vector<uint32_t> dst;
    std::vector<int64_t> weight;

    uint32_t nrNodes() const { return static_cast<uint32_t>(first.size() - 1); }
};

class PolicyIteration
{
public:
    explicit PolicyIteration(const OutEdges &g)
        : g(g), m(g.nrNodes()), policy(m), eta(m), bias(m), mark(m), position(m)
    {
        // Start from the heaviest edge out of every node.
        for (uint32_t v = 0; v < m; v++)
        {
            uint32_t best = g.first[v];
            for (uint32_t e = g.first[v] + 1; e < g.first[v + 1]; e++)
                if (g.weight[e] > g.weight[best])
                    best = e;
            policy[v] = best;
        }
    }

    // The largest cycle mean, or false when settling the policy takes more
    // than `cap` improvements.
    bool solve(uint64_t cap, Mean &result)
    {
        for (uint64_t improvements = 0;; improvements++)
        {
            evaluate();
            if (!improve())
                break;
            if (improvements == cap)
                return false;
        }
        result = eta[0];
        for (uint32_t v = 1; v < m; v++)
            if (compare(eta[v], result) > 0)
                result = eta[v];
        return true;
    }

private:
    uint32_t succ(uint32_t v) const { return g.dst[policy[v]]; }

    // X(v) from X(succ v) under the mean of succ v.
    void follow(uint32_t v)
    {
        const uint32_t u = succ(v);
        eta[v] = eta[u];
        bias[v] = static_cast<Wide>(g.weight[policy[v]]) * eta[u].q - eta[u].p + bias[u];
        mark[v] = DONE;
    }

    // Means and biases of the current policy.
    void evaluate()
    {
        std::fill(mark.begin(), mark.end(), NEW);
        std::vector<uint32_t> path;
        for (uint32_t start = 0; start < m; start++)
        {
            path.clear();
            uint32_t u = start;
            while (mark[u] == NEW)
            {
                mark[u] = ON_PATH;
                position[u] = static_cast<uint32_t>(path.size());
                path.push_back(u);
                u = succ(u);
            }
            size_t rest = path.size();
            if (mark[u] == ON_PATH)
            {
                // A new cycle: path[j..] in policy order.
                const size_t j = position[u];
                const size_t length = path.size() - j;
                int64_t weight = 0;
                size_t anchor = j;
                for (size_t i = j; i < path.size(); i++)
                {
                    weight += g.weight[policy[path[i]]];
                    if (path[i] < path[anchor])
                        anchor = i;
                }
                const uint32_t s = path[anchor];
                eta[s] = reduced(weight, static_cast<int64_t>(length));
                bias[s] = 0;
                mark[s] = DONE;
                // The others backwards round the cycle from s.
                for (size_t k = length - 1; k >= 1; k--)
                    follow(path[j + (anchor - j + k) % length]);
                rest = j;
            }
            for (size_t i = rest; i-- > 0;)
                follow(path[i]);
        }
    }

    // One improvement step; false when no node gains.
    bool improve()
    {
        bool changed = false;
        for (uint32_t v = 0; v < m; v++)
        {
            uint32_t best = policy[v];
            for (uint32_t e = g.first[v]; e < g.first[v + 1]; e++)
                if (compare(eta[g.dst[e]], eta[g.dst[best]]) > 0)
                    best = e;
            if (best != policy[v])
            {
                policy[v] = best;
                changed = true;
            }
        }
        if (changed)
            return true;
        for (uint32_t v = 0; v < m; v++)
        {
            const Mean &own = eta[v];
            uint32_t best = policy[v];
            Wide bestValue = bias[v];
            for (uint32_t e = g.first[v]; e < g.first[v + 1]; e++)
            {
                const uint32_t u = g.dst[e];
                if (compare(eta[u], own) != 0)
                    continue;
                const Wide value = static_cast<Wide>(g.weight[e]) * own.q - own.p + bias[u];
                if (value > bestValue)
                {
                    best = e;
                    bestValue = value;
                }
            }
            if (best != policy[v])
            {
                policy[v] = best;
                changed = true;
            }
        }
        return changed;
    }

    enum Mark : uint8_t
    {
        NEW,
        ON_PATH,
        DONE
    };

    const OutEdges &g;
    const uint32_t m;
    std::vector<uint32_t> policy;
    std::vector<Mean> eta;
    std::vector<Wide> bias;
    std::vector<Mark> mark;
    std::vector<uint32_t> position;
};

// The value, or false where Karp's algorithm has to give it. Without a
// `cap` a component of m nodes may take 64 + m improvements. The weights
// fit Karp's bound (mcmWeightFits).
bool howardValue(const MCMinEdges &all, const uint64_t *cap, double &value)
{
    const uint32_t n = all.nrNodes();
    if (n == 0)
        return false;

    // Below 2^53 / (2n) every sum in Karp's table, and so each of its
    // divisions, is exact, so its value is the correctly rounded mean.
    const double exactLimit = std::ldexp(1.0, 53) / (2.0 * static_cast<double>(n));
    std::vector<std::pair<uint32_t, uint32_t>> arcs;
    arcs.reserve(all.src.size());
    const std::vector<int64_t> &weights = all.weight;
    for (uint32_t v = 0; v < n; v++)
        for (uint32_t e = all.first[v]; e < all.first[v + 1]; e++)
        {
            if (!(std::fabs(static_cast<double>(weights[e])) <= exactLimit))
                return false;
            arcs.emplace_back(all.src[e], v);
        }
    const std::vector<uint32_t> component = mcmComponentsOf(n, arcs);

    // The members of each component and the edges inside a component by
    // source.
    const MCMcomponentMembers grouped = mcmComponentMembers(component);
    const MCMadjacency &members = grouped.members;
    const std::vector<uint32_t> &local = grouped.local;
    MCMadjacencyBuilder inside(n);
    for (const std::pair<uint32_t, uint32_t> &a : arcs)
        if (component[a.first] == component[a.second])
            inside.count(a.first);
    inside.startFilling();
    for (uint32_t e = 0; e < arcs.size(); e++)
        if (component[arcs[e].first] == component[arcs[e].second])
            inside.add(arcs[e].first, e);
    const MCMadjacency outs = inside.take();

    bool anyCycle = false;
    Mean best;
    for (uint32_t r = 0; r < n; r++)
    {
        const uint32_t size = members.first[r + 1] - members.first[r];
        if (size == 0)
            continue;
        OutEdges sub;
        bool cycle = size > 1;
        for (uint32_t i = members.first[r]; i < members.first[r + 1]; i++)
        {
            const uint32_t v = members.targets[i];
            for (uint32_t k = outs.first[v]; k < outs.first[v + 1]; k++)
            {
                const uint32_t e = outs.targets[k];
                sub.dst.push_back(local[arcs[e].second]);
                sub.weight.push_back(weights[e]);
                cycle = cycle || arcs[e].second == v;
            }
            sub.first.push_back(static_cast<uint32_t>(sub.dst.size()));
        }
        if (!cycle)
            continue;
        Mean mean;
        PolicyIteration iteration(sub);
        if (!iteration.solve(cap != nullptr ? *cap : 64 + size, mean))
            return false;
        if (!anyCycle || compare(mean, best) > 0)
            best = mean;
        anyCycle = true;
    }
    if (!anyCycle)
        return false;
    value = static_cast<double>(best.p) / static_cast<double>(best.q);
    return true;
}

// The graph in flat arrays, or false where Karp's algorithm has to give
// the value (or its error): a node id or an edge end out of range, a weight
// beyond Karp's bound.
bool flatGraph(const MCMgraph *graph, MCMinEdges &all)
{
    const std::vector<_MCMnode *> byId = mcmNodesById(graph, false);
    const uint32_t n = static_cast<uint32_t>(byId.size());
    for (const _MCMnode *v : byId)
    {
        for (const _MCMedge *e : v->in)
        {
            mcmCheckEnds(byId, e);
            if (!mcmWeightFits(e->weight, n))
                return false;
            all.add(e->src->id, static_cast<int64_t>(e->weight));
        }
        all.endNode();
    }
    return true;
}
} // namespace

double maximumCycleMeanHoward(const MCMgraph *g, uint64_t iterationCap, bool *fellBack)
{
    double value = 0;
    MCMinEdges all;
    const bool howard = flatGraph(g, all) && howardValue(all, &iterationCap, value);
    if (fellBack != nullptr)
        *fellBack = !howard;
    return howard ? value : maximumCycleMeanKarp(g);
}

double maximumCycleMeanHoward(const MCMgraph *g)
{
    double value = 0;
    MCMinEdges all;
    return flatGraph(g, all) && howardValue(all, nullptr, value) ? value : maximumCycleMeanKarp(g);
}

double maximumCycleMeanHoward(const MCMinEdges &g)
{
    double value = 0;
    return howardValue(g, nullptr, value) ? value : maximumCycleMeanKarp(g);
}

} // namespace SDF
