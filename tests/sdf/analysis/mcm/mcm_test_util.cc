// Helpers of the maximum-cycle-mean tests (see the header).
#include "tests/sdf/analysis/mcm/mcm_test_util.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mcmtest
{

// Ids are read through each edge's end pointers, so after a renumbering they are the new ones.
// Hidden edges are listed too, since visible is not tested.
std::vector<Edge> edgesOf(const SDF::MCMgraph &g)
{
    std::vector<Edge> r;
    for (const SDF::_MCMedge *e : g.getEdges())
        r.push_back({e->src->id, e->dst->id, e->weight, e->delay});
    return r;
}

bool bruteForceMaximumCycleMean(unsigned int n, const std::vector<Edge> &edges, double &mcm)
{
    // Every simple cycle is found once from its smallest node.
    bool found = false;
    std::vector<bool> onPath(n, false);
    std::function<void(unsigned int, unsigned int, double, unsigned int)> extend =
        [&](unsigned int start, unsigned int at, double weight, unsigned int length) {
            for (const Edge &e : edges)
            {
                // A cycle through a node below start was already found from that node: 0 -> 1 -> 0
                // counts from 0, and from 1 the edge back to 0 is skipped.
                if (e.src != at || e.dst < start)
                    continue;
                const double w = weight + std::trunc(e.weight);
                if (e.dst == start)
                {
                    const double mean = w / (length + 1);
                    // The first mean replaces whatever the caller passed in, so mcm needs no start
                    // value and stays untouched without a cycle. Weights 3 and 5 give 8 / 2 = 4.
                    mcm = found ? std::max(mcm, mean) : mean;
                    found = true;
                }
                else if (!onPath[e.dst])
                {
                    onPath[e.dst] = true;
                    extend(start, e.dst, w, length + 1);
                    onPath[e.dst] = false;
                }
            }
        };
    for (unsigned int s = 0; s < n; s++)
    {
        onPath[s] = true;
        extend(s, s, 0, 0);
        onPath[s] = false;
    }
    return found;
}

std::vector<Edge> randomEdges(uint64_t &seed, unsigned int n, unsigned int m, unsigned int maxWeight)
{
    // Advances the caller's seed modulo 2^64, so a later call continues the sequence. The shift
    // keeps the upper 31 bits, as the low bits of such a generator repeat quickly.
    auto next = [&seed]() {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned int>(seed >> 33);
    };
    std::vector<Edge> r;
    for (unsigned int i = 0; i < m; i++)
    {
        const unsigned int src = next() % n;
        const unsigned int dst = next() % n;
        r.push_back({src, dst, static_cast<double>(next() % (maxWeight + 1))});
    }
    return r;
}

} // namespace mcmtest
