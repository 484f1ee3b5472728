// Howard's policy iteration against Karp's algorithm, which stays the
// oracle: the same double (bit for bit) on hand cases, on random graphs of
// several components (zero-weight cycles, equal means of different
// lengths, parallel edges, negative and fractional weights) and on random
// graphs shaped like a max-plus automaton (FSM states x tokens, an edge per
// finite matrix entry); Karp's answer and errors where Howard hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sdf/analysis/mcm/howard.h"
#include "sdf/analysis/mcm/karp.h"
#include "sdf/analysis/mcm/mcmgraph.h"
#include "tests/sdf/analysis/mcm/mcm_test_util.h"
#include "tests/sdf/base/sdf_test_util.h"

namespace
{
using mcmtest::buildGraph;
using mcmtest::Edge;

class Random
{
public:
    explicit Random(uint64_t seed) : state(seed) {}
    unsigned int below(unsigned int bound)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned int>(state >> 33) % bound;
    }
    int between(int low, int high) { return low + static_cast<int>(below(static_cast<unsigned int>(high - low + 1))); }

private:
    uint64_t state;
};

// The edges in flat arrays, grouped by destination (table order within
// one), as a caller that builds its graph there hands them over.
SDF::MCMinEdges flatGraph(const std::vector<Edge> &edges, unsigned int n)
{
    SDF::MCMinEdges flat;
    for (unsigned int v = 0; v < n; v++)
    {
        for (const Edge &e : edges)
            if (e.dst == v)
                flat.add(e.src, SDF::mcmTruncatedWeight(e.weight, n, 0));
        flat.endNode();
    }
    return flat;
}

// Howard's value equals Karp's bit for bit, also on the flat arrays (Karp's
// there too), and Howard found it itself unless `handsOver`.
void expectSameAsKarp(const std::vector<Edge> &edges, unsigned int n, const std::string &what, bool handsOver = false)
{
    auto g = buildGraph(n, edges);
    const double karp = SDF::maximumCycleMeanKarp(g.get());
    const SDF::MCMinEdges flat = flatGraph(edges, n);
    EXPECT_EQ(SDF::maximumCycleMeanKarp(flat), karp) << what;
    const double flatHoward = SDF::maximumCycleMeanHoward(flat);
    EXPECT_EQ(flatHoward, karp) << what;
    EXPECT_EQ(std::signbit(flatHoward), std::signbit(karp)) << what;
    bool fellBack = false;
    const double howard = SDF::maximumCycleMeanHoward(g.get(), 64 + n, &fellBack);
    EXPECT_EQ(howard, karp) << what;
    EXPECT_EQ(std::signbit(howard), std::signbit(karp)) << what;
    EXPECT_EQ(fellBack, handsOver) << what;
    EXPECT_EQ(SDF::maximumCycleMeanHoward(g.get()), karp) << what;
}

TEST(HowardTest, HandCases)
{
    struct Case
    {
        const char *what;
        unsigned int nodes;
        std::vector<Edge> edges;
        bool handsOver;
    };
    const Case cases[] = {
        {"two-node cycle", 2, {{0, 1, 3}, {1, 0, 5}}, false},
        {"self-loop", 1, {{0, 0, 7}}, false},
        {"parallel self-loops", 1, {{0, 0, 2}, {0, 0, 7}, {0, 0, 7}}, false},
        {"weights truncated toward zero", 2, {{0, 1, 2.7}, {1, 0, -1.9}}, false},
        {"node feeding a cycle", 3, {{2, 0, 100}, {0, 1, 3}, {1, 0, 5}}, false},
        {"best of two components", 4, {{0, 1, 1}, {1, 0, 1}, {2, 3, 6}, {3, 2, 2}, {1, 2, 50}}, false},
        {"negative weights", 2, {{0, 1, -3}, {1, 0, -5}}, false},
        {"zero-weight cycles", 3, {{0, 1, 0}, {1, 0, 0}, {1, 2, 0}, {2, 1, 0}}, false},
        {"equal means of different lengths", 3, {{0, 0, 2}, {0, 1, 1}, {1, 2, 3}, {2, 0, 2}}, false},
        {"a mean of one third", 3, {{0, 1, 1}, {1, 2, 0}, {2, 0, 0}}, false},
        {"one node without edges", 1, {}, true},
        {"a single edge", 2, {{0, 1, 5}}, true},
        {"no nodes", 0, {}, true},
        {"sums beyond 32 bits", 3, {{0, 1, 2e9}, {1, 2, 2e9}, {2, 0, 2.5e9}, {1, 1, 1e9}}, false},
        // Sums beyond 2^53 may round in Karp's divisions: Karp gives it.
        {"weights near Karp's bound", 2, {{0, 1, 1e17}, {1, 0, 3}}, true},
    };
    for (const Case &c : cases)
        expectSameAsKarp(c.edges, c.nodes, c.what, c.handsOver);
}

// Up to four components (node ids shuffled) joined by edges from earlier to
// later ones only; each a cycle through its nodes plus random edges inside,
// some of them parallel copies, with weights of one kind per component.
// `cycle` tells whether any component holds a cycle.
std::vector<Edge> componentsGraph(Random &random, unsigned int &n, bool &cycle)
{
    cycle = false;
    const unsigned int components = 1 + random.below(4);
    std::vector<unsigned int> start{0};
    for (unsigned int c = 0; c < components; c++)
        start.push_back(start.back() + 1 + random.below(12));
    n = start.back();
    std::vector<unsigned int> id(n);
    for (unsigned int i = 0; i < n; i++)
        id[i] = i;
    for (unsigned int i = n; i > 1; i--)
        std::swap(id[i - 1], id[random.below(i)]);

    std::vector<Edge> edges;
    for (unsigned int c = 0; c < components; c++)
    {
        const unsigned int kind = random.below(4);
        auto weight = [&]() -> double {
            switch (kind)
            {
            case 0:
                return 0; // every cycle weighs nothing
            case 1:
                return random.between(-3, 3); // many equal means
            case 2:
                return random.between(-1000, 1000);
            default:
                return random.between(0, 50) + random.below(10) / 10.0; // truncated
            }
        };
        const unsigned int size = start[c + 1] - start[c];
        const size_t before = edges.size();
        for (unsigned int i = 0; i < size; i++)
            if (size > 1 || random.below(3) > 0)
                edges.push_back({id[start[c] + i], id[start[c] + (i + 1) % size], weight()});
        const unsigned int extra = random.below(2 * size + 1);
        for (unsigned int k = 0; k < extra; k++)
        {
            const unsigned int src = id[start[c] + random.below(size)];
            const unsigned int dst = id[start[c] + random.below(size)];
            edges.push_back({src, dst, weight()});
            if (random.below(4) == 0)
                edges.push_back({src, dst, weight()}); // a parallel edge
        }
        // Inside a component of one node every edge is a self-loop.
        cycle = cycle || size > 1 || edges.size() > before;
        if (c + 1 < components && random.below(2) == 0)
            edges.push_back({id[start[c] + random.below(size)], id[start[c + 1] + random.below(start[c + 2] - start[c + 1])],
                             weight()});
    }
    for (unsigned int i = static_cast<unsigned int>(edges.size()); i > 1; i--)
        std::swap(edges[i - 1], edges[random.below(i)]);
    return edges;
}

TEST(HowardTest, RandomGraphsOfSeveralComponents)
{
    Random random(20261227);
    for (int round = 0; round < 1000; round++)
    {
        unsigned int n = 0;
        bool cycle = false;
        const std::vector<Edge> edges = componentsGraph(random, n, cycle);
        expectSameAsKarp(edges, n, "round " + std::to_string(round), !cycle);
    }
}

// FSM states x tokens as nodes; for every FSM edge q -> q' a random matrix
// whose finite entries (often multiples of 10, so that ties abound) become
// edges (q, i) -> (q', j).
TEST(HowardTest, RandomAutomatonShapedGraphs)
{
    Random random(4213);
    for (int round = 0; round < 300; round++)
    {
        const unsigned int states = 1 + random.below(4);
        const unsigned int tokens = 1 + random.below(8);
        std::vector<Edge> edges;
        for (unsigned int q = 0; q < states; q++)
        {
            const unsigned int successors = 1 + random.below(3);
            for (unsigned int k = 0; k < successors; k++)
            {
                const unsigned int r = random.below(states);
                for (unsigned int i = 0; i < tokens; i++)
                    for (unsigned int j = 0; j < tokens; j++)
                        if (i == j || random.below(5) < 2)
                            edges.push_back({q * tokens + i, r * tokens + j,
                                             random.below(2) == 0 ? 10.0 * random.below(20) : random.below(200)});
            }
        }
        expectSameAsKarp(edges, states * tokens, "round " + std::to_string(round));
    }
}

TEST(HowardTest, LargeRingWithChords)
{
    // 2000 nodes on a ring of weight 1 with chords; one short heavy cycle.
    const unsigned int n = 2000;
    Random random(7);
    std::vector<Edge> edges;
    for (unsigned int i = 0; i < n; i++)
        edges.push_back({i, (i + 1) % n, 1});
    for (unsigned int k = 0; k < n; k++)
        edges.push_back({random.below(n), random.below(n), static_cast<double>(random.below(3))});
    edges.push_back({10, 5, 300});
    expectSameAsKarp(edges, n, "ring with chords");
}

TEST(HowardTest, CapHandsOverToKarp)
{
    // The heaviest edge out of node 0 leads into the worse cycle, so the
    // first policy is not optimal.
    auto g = buildGraph(3, {{0, 1, 10}, {1, 0, 0}, {0, 2, 9}, {2, 0, 9}});
    bool fellBack = false;
    EXPECT_EQ(SDF::maximumCycleMeanHoward(g.get(), 0, &fellBack), 9);
    EXPECT_TRUE(fellBack);
    EXPECT_EQ(SDF::maximumCycleMeanHoward(g.get(), 1, &fellBack), 9);
    EXPECT_FALSE(fellBack);
}

TEST(HowardTest, KarpsErrors)
{
    auto huge = buildGraph(2, {{0, 1, 1e30}, {1, 0, 1}});
    const std::string tooLarge = sdftest::messageOf([&] { SDF::maximumCycleMeanKarp(huge.get()); });
    EXPECT_NE(tooLarge.find("Edge 0 has a weight too large for the maximum cycle mean."), std::string::npos);
    // The check of the flat arrays gives the same error; the bound is 2^61
    // over n + 1.
    EXPECT_EQ(sdftest::messageOf([&] { SDF::mcmTruncatedWeight(1e30, 2, 0); }), tooLarge);
    EXPECT_TRUE(SDF::mcmWeightFits(std::ldexp(1.0, 61) / 3, 2));
    EXPECT_FALSE(SDF::mcmWeightFits(std::ldexp(1.0, 61) / 2.9, 2));
    EXPECT_FALSE(SDF::mcmWeightFits(std::nan(""), 2));
    EXPECT_EQ(SDF::mcmTruncatedWeight(-2.7, 2, 0), -2);
    EXPECT_EQ(sdftest::messageOf([&] { SDF::maximumCycleMeanHoward(huge.get()); }), tooLarge);
    auto nan = buildGraph(2, {{0, 1, std::nan("")}, {1, 0, 1}});
    EXPECT_EQ(sdftest::messageOf([&] { SDF::maximumCycleMeanHoward(nan.get()); }),
              sdftest::messageOf([&] { SDF::maximumCycleMeanKarp(nan.get()); }));

    auto bad = buildGraph(2, {{0, 1, 1}, {1, 0, 1}});
    bad->getNodes()[0]->id = 1;
    const std::string badIds = sdftest::messageOf([&] { SDF::maximumCycleMeanKarp(bad.get()); });
    EXPECT_NE(badIds.find("Node ids must run from 0 to n-1"), std::string::npos);
    EXPECT_EQ(sdftest::messageOf([&] { SDF::maximumCycleMeanHoward(bad.get()); }), badIds);
}
} // namespace
