// Bounded self-timed execution against a plain model of it: the model
// below keeps every ongoing firing as its own remaining time, stores whole
// states in a list, and finds the storage dependencies by replaying one
// period of the recurrent cycle step by step with a dense table of waits.
// Random small graphs and sizes (deadlocks, partial and maximal
// throughputs) and a few hand-made graphs compare the throughput, the
// dependency flags and the state the run ends in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sdf/analysis/buffersizing/buffer.h"
#include "tests/sdf/analysis/sdf_oracle.h"

using namespace SDF;
using testsdf::buildGraph;
using testsdf::Channel;
using testsdf::GraphTable;

namespace
{

struct ModelState
{
    std::vector<std::vector<uint64_t>> actClk;
    std::vector<uint64_t> ch;
    std::vector<uint64_t> sp;
    uint64_t glbClk = 0;

    bool operator==(const ModelState &o) const
    {
        return glbClk == o.glbClk && ch == o.ch && sp == o.sp && actClk == o.actClk;
    }

    std::string print() const
    {
        std::ostringstream out;
        out << "### State ###\n";
        for (size_t i = 0; i < actClk.size(); i++)
        {
            out << "actClk[" << i << "] =";
            for (uint64_t t : actClk[i])
                out << " " << t << ", ";
            out << "\n";
        }
        for (size_t j = 0; j < ch.size(); j++)
            out << "ch[" << j << "] = " << ch[j] << "\n";
        for (size_t j = 0; j < sp.size(); j++)
            out << "sp[" << j << "] = " << sp[j] << "\n";
        out << "glbClk = " << glbClk << "\n";
        return out.str();
    }
};

// Which waits give the dependency cycles of a recurrent run: those of the
// replay of one period from the recurrent state (the execution's rule), or
// those of every start from the first step on, which only serves to show
// that a graph tells the two apart.
enum class Waits
{
    onePeriod,
    wholeRun,
};

// The bounded execution, step by step: end phase, start phase, clock step.
class BoundedModel
{
public:
    explicit BoundedModel(const GraphTable &t) : table(t), nA(t.execTimes.size()), nC(t.channels.size())
    {
        const std::vector<int64_t> q = testsdf::repetitionVector(t);
        refActor = 0;
        for (size_t a = 1; a < nA; a++)
            if (q[a] < q[refActor])
                refActor = a;
        refCount = uint64_t(q[refActor]);
    }

    double run(const std::vector<unsigned int> &sizes, std::vector<bool> &flags, Waits waits = Waits::onePeriod)
    {
        flags.assign(nC, false);
        cur = ModelState();
        cur.actClk.assign(nA, {});
        cur.sp.assign(nC, 0);
        for (const Channel &c : table.channels)
            cur.ch.push_back(c.tokens);
        for (size_t c = 0; c < nC; c++)
        {
            if (sizes[c] < table.channels[c].tokens)
            {
                flags[c] = true;
                last = cur;
                return 0;
            }
            cur.sp[c] = sizes[c] - table.channels[c].tokens;
        }
        stored.clear();
        uint64_t counter = 0;
        spaceLimited.assign(nC, false);
        candidate.assign(nA, true);
        maxCompletedAtOnce = 0;
        waitsOfStep.clear();
        for (;;)
        {
            prevCh = cur.ch;
            prevSp = cur.sp;
            completedNow = 0;
            for (size_t a = 0; a < nA; a++)
            {
                while (!cur.actClk[a].empty() && cur.actClk[a].front() == 0)
                {
                    if (a == refActor && ++counter == refCount)
                    {
                        completedNow++;
                        maxCompletedAtOnce = std::max(maxCompletedAtOnce, completedNow);
                        size_t i = 0;
                        while (i < stored.size() && !(stored[i] == cur))
                            i++;
                        if (i < stored.size())
                        {
                            last = cur;
                            uint64_t iterations = stored.size() - i, time = 0;
                            for (size_t k = i; k < stored.size(); k++)
                                time += stored[k].glbClk;
                            if (waits == Waits::onePeriod)
                                replay(flags);
                            else
                            {
                                Table d = emptyTable();
                                for (size_t s = 0; s < waitsOfStep.size(); s++)
                                    for (size_t x = 0; x < nA * nA; x++)
                                        d[x] = d[x] || waitsOfStep[s][x];
                                dependencyCycles(d, flags);
                            }
                            return ratio(iterations, time);
                        }
                        stored.push_back(cur);
                        cur.glbClk = 0;
                        counter = 0;
                    }
                    endFiring(a);
                }
            }
            waitsOfStep.push_back(emptyTable());
            startPhase(&waitsOfStep.back());
            if (!clockStep())
            {
                last = cur;
                Table d = emptyTable();
                for (const Channel &c : table.channels)
                {
                    const size_t id = &c - table.channels.data();
                    if (cur.ch[id] < c.dstRate)
                        d[c.dst * nA + c.src] = true;
                    if (cur.sp[id] < c.srcRate)
                        d[c.src * nA + c.dst] = true;
                }
                dependencyCycles(d, flags);
                return 0;
            }
        }
    }

    // The state the last run ended in: the recurrent state, the deadlocked
    // state, or the initial state after a size below the initial tokens.
    const ModelState &finalState() const { return last; }
    size_t referenceActor() const { return refActor; }
    uint64_t referenceCount() const { return refCount; }
    // The most iterations the last run completed at one moment.
    unsigned maxIterationsAtOnce() const { return maxCompletedAtOnce; }

private:
    typedef std::vector<bool> Table; // D[a][b] at a * nA + b

    Table emptyTable() const { return Table(nA * nA, false); }

    static double ratio(uint64_t iterations, uint64_t time)
    {
        const uint64_t g = std::gcd(iterations, time);
        return double(iterations / g) / double(time / g);
    }

    void endFiring(size_t a)
    {
        for (size_t c = 0; c < nC; c++)
        {
            const Channel &ch = table.channels[c];
            if (ch.src == a)
            {
                cur.ch[c] += ch.srcRate;
                candidate[ch.dst] = true;
            }
            if (ch.dst == a)
            {
                cur.sp[c] += ch.dstRate;
                candidate[ch.src] = true;
            }
        }
        cur.actClk[a].erase(cur.actClk[a].begin());
    }

    // Every ready actor starts as many firings as fit; `d`, when given,
    // gets what each start waited for (what the state before this
    // moment's ends lacked). Notes the channels whose space decided how
    // many firings their producer started, or held a candidate back.
    void startPhase(Table *d)
    {
        for (size_t a = 0; a < nA; a++)
        {
            uint64_t byTokens = UINT64_MAX, bySpace = UINT64_MAX;
            for (size_t c = 0; c < nC; c++)
            {
                const Channel &ch = table.channels[c];
                if (ch.dst == a)
                    byTokens = std::min(byTokens, cur.ch[c] / ch.dstRate);
                if (ch.src == a)
                    bySpace = std::min(bySpace, cur.sp[c] / ch.srcRate);
            }
            const uint64_t n = std::min(byTokens, bySpace);
            if (n == 0)
            {
                if (candidate[a])
                    for (size_t c = 0; c < nC; c++)
                        if (table.channels[c].src == a && cur.sp[c] < table.channels[c].srcRate)
                            spaceLimited[c] = true;
                continue;
            }
            for (size_t c = 0; c < nC; c++)
            {
                const Channel &ch = table.channels[c];
                if (ch.src == a)
                {
                    if (d != nullptr && ch.srcRate > prevSp[c])
                        (*d)[a * nA + ch.dst] = true;
                    if (bySpace <= byTokens && cur.sp[c] / ch.srcRate == bySpace)
                        spaceLimited[c] = true;
                }
                if (ch.dst == a && d != nullptr && ch.dstRate > prevCh[c])
                    (*d)[a * nA + ch.src] = true;
            }
            for (size_t c = 0; c < nC; c++)
            {
                const Channel &ch = table.channels[c];
                if (ch.src == a)
                    cur.sp[c] -= n * ch.srcRate;
                if (ch.dst == a)
                    cur.ch[c] -= n * ch.dstRate;
            }
            cur.actClk[a].insert(cur.actClk[a].end(), n, uint64_t(table.execTimes[a]));
        }
        candidate.assign(nA, false);
    }

    // False when no firing is ongoing (deadlock).
    bool clockStep()
    {
        uint64_t m = UINT64_MAX;
        for (const auto &l : cur.actClk)
            if (!l.empty())
                m = std::min(m, l.front());
        if (m == UINT64_MAX)
            return false;
        for (auto &l : cur.actClk)
            for (uint64_t &t : l)
                t -= m;
        cur.glbClk += m;
        return true;
    }

    // One period from the recurrent state, at the moment the reference
    // firing that completes an iteration is due, until that state recurs.
    void replay(std::vector<bool> &flags)
    {
        const ModelState r = cur;
        Table d = emptyTable();
        cur.glbClk = 0;
        int64_t counter = -1;
        for (size_t a = 0; a < nA; a++)
            while (!cur.actClk[a].empty() && cur.actClk[a].front() == 0)
            {
                if (a == refActor && uint64_t(++counter) == refCount)
                {
                    cur.glbClk = 0;
                    counter = 0;
                }
                endFiring(a);
            }
        for (;;)
        {
            startPhase(&d);
            clockStep();
            prevCh = cur.ch;
            prevSp = cur.sp;
            for (size_t a = 0; a < nA; a++)
                while (!cur.actClk[a].empty() && cur.actClk[a].front() == 0)
                {
                    if (a == refActor && uint64_t(++counter) == refCount)
                    {
                        if (cur == r)
                        {
                            dependencyCycles(d, flags);
                            return;
                        }
                        cur.glbClk = 0;
                        counter = 0;
                    }
                    endFiring(a);
                }
        }
    }

    // Flags the channels on the cycles of the waits found by a depth-first
    // search from every actor in id order; then keeps only the flags of
    // channels whose space limited the run.
    void dependencyCycles(Table d, std::vector<bool> &flags)
    {
        flags.assign(nC, false);
        std::vector<bool> onPath(nA, false);
        std::vector<size_t> parent(nA);
        auto flagPair = [&](size_t x, size_t y) {
            for (size_t c = 0; c < nC; c++)
                if (table.channels[c].src == x && table.channels[c].dst == y)
                    flags[c] = true;
        };
        std::function<void(size_t)> visit = [&](size_t v) {
            onPath[v] = true;
            for (size_t u = 0; u < nA; u++)
            {
                if (!d[v * nA + u])
                    continue;
                if (onPath[u])
                {
                    flagPair(v, u);
                    for (size_t x = v; x != u; x = parent[x])
                        flagPair(parent[x], x);
                }
                else
                {
                    parent[u] = v;
                    visit(u);
                }
            }
            for (size_t x = 0; x < nA; x++)
                d[v * nA + x] = d[x * nA + v] = false;
            onPath[v] = false;
        };
        for (size_t v = 0; v < nA; v++)
        {
            parent[v] = v;
            visit(v);
        }
        for (size_t c = 0; c < nC; c++)
            flags[c] = flags[c] && spaceLimited[c];
    }

    const GraphTable table;
    const size_t nA;
    const size_t nC;
    size_t refActor;
    uint64_t refCount;
    ModelState cur;
    ModelState last;
    std::vector<uint64_t> prevCh;
    std::vector<uint64_t> prevSp;
    std::vector<ModelState> stored;
    std::vector<bool> spaceLimited;
    std::vector<bool> candidate;
    std::vector<Table> waitsOfStep;
    unsigned completedNow = 0;
    unsigned maxCompletedAtOnce = 0;
};

std::string printed(const SDFstateSpaceBufferAnalysis::TransitionSystem &ts)
{
    std::ostringstream out;
    ts.getCurrentState().print(out);
    return out.str();
}

std::string describe(const GraphTable &t, const std::vector<unsigned int> &sizes)
{
    std::ostringstream out;
    out << "exec times";
    for (int e : t.execTimes)
        out << " " << e;
    out << "; channels (src:rate -> dst:rate, tokens, size):";
    for (size_t c = 0; c < t.channels.size(); c++)
    {
        const Channel &ch = t.channels[c];
        out << " [" << c << "] " << ch.src << ":" << ch.srcRate << "->" << ch.dst << ":" << ch.dstRate << " d"
            << ch.tokens << " s" << sizes[c];
    }
    return out.str();
}

std::string flagText(const std::vector<bool> &flags)
{
    std::string s;
    for (bool f : flags)
        s += f ? '1' : '0';
    return s;
}

// Runs the engine (the same transition system for every size vector) and
// the model on each size vector and compares throughput, flags and the
// state the run ends in. Returns the model's results for further checks.
struct Outcome
{
    double thr;
    std::vector<bool> flags;
};

std::vector<Outcome> compare(const GraphTable &t, const std::vector<std::vector<unsigned int>> &sizeVectors)
{
    std::unique_ptr<TimedSDFgraph> g = buildGraph(t);
    SDFstateSpaceBufferAnalysis::TransitionSystem ts(g.get());
    BoundedModel model(t);
    std::vector<Outcome> outcomes;
    for (const std::vector<unsigned int> &sizes : sizeVectors)
    {
        std::vector<bool> engineFlags, modelFlags;
        const double engineThr = ts.runUntilRecurrence(sizes, engineFlags);
        const double modelThr = model.run(sizes, modelFlags);
        const std::string what = describe(t, sizes);
        EXPECT_EQ(engineThr, modelThr) << what;
        EXPECT_EQ(flagText(engineFlags), flagText(modelFlags)) << what;
        EXPECT_EQ(printed(ts), model.finalState().print()) << what;
        outcomes.push_back(Outcome{modelThr, modelFlags});
    }
    return outcomes;
}

// A random consistent graph: a ring of 2 to 6 actors with a few chords,
// rates from a repetition vector chosen first, a full iteration of tokens
// on the channels that run against the ring order (so the graph is live
// when the channels are large enough), and a self-loop on every actor.
GraphTable randomGraph(std::mt19937 &rng)
{
    auto pick = [&](unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(rng); };
    const unsigned n = pick(2, 6);
    std::vector<unsigned> q(n);
    for (unsigned &x : q)
        x = pick(1, 3);
    GraphTable t;
    for (unsigned a = 0; a < n; a++)
        t.execTimes.push_back(int(pick(1, 5)));
    auto addChannel = [&](unsigned src, unsigned dst) {
        const unsigned g = std::gcd(q[src], q[dst]);
        unsigned p = q[dst] / g, c = q[src] / g;
        if (std::max(p, c) == 1 && pick(0, 3) == 0)
        {
            const unsigned k = pick(2, 3);
            p *= k;
            c *= k;
        }
        unsigned tokens = 0;
        const unsigned perIteration = q[src] * p;
        if (src >= dst)
            tokens = pick(0, 4) == 0 ? pick(0, perIteration) : perIteration;
        else if (pick(0, 4) == 0)
            tokens = pick(1, c);
        t.channels.push_back(Channel{src, p, dst, c, tokens});
    };
    for (unsigned a = 0; a < n; a++)
        addChannel(a, (a + 1) % n);
    const unsigned chords = n > 2 ? pick(0, 2) : pick(0, 1);
    for (unsigned k = 0; k < chords; k++)
    {
        unsigned a = pick(0, n - 1), b = pick(0, n - 1);
        if (a == b)
            b = (a + 1) % n;
        addChannel(a, b);
    }
    for (unsigned a = 0; a < n; a++)
        t.channels.push_back(Channel{a, 1, a, 1, pick(0, 3) == 0 ? 2u : 1u});
    return t;
}

// Sizes from below the initial tokens (rarely) through below the lower
// bound of a live execution up to a few steps above it.
std::vector<unsigned int> randomSizes(const GraphTable &t, std::mt19937 &rng)
{
    auto pick = [&](unsigned lo, unsigned hi) { return std::uniform_int_distribution<unsigned>(lo, hi)(rng); };
    std::vector<unsigned int> sizes;
    for (const Channel &c : t.channels)
    {
        const unsigned s = std::gcd(c.srcRate, c.dstRate);
        const unsigned lower =
            c.src == c.dst ? c.srcRate + std::max(c.dstRate, c.tokens)
                           : std::max(c.tokens, c.srcRate + c.dstRate - s + c.tokens % s);
        const unsigned r = pick(0, 39);
        unsigned size;
        if (r == 0 && c.tokens > 0)
            size = c.tokens - 1;
        else if (r < 2)
            size = pick(c.tokens, lower);
        else
            size = lower + s * pick(0, c.src == c.dst ? 1 : 4 * std::max(c.srcRate, c.dstRate));
        sizes.push_back(size);
    }
    return sizes;
}

TEST(StateSpaceBufferBoundedExecution, EngineMatchesStepByStepModelOnRandomGraphs)
{
    std::mt19937 rng(20261227);
    unsigned deadlocks = 0, live = 0, belowTokens = 0;
    for (unsigned graph = 0; graph < 300; graph++)
    {
        const GraphTable t = randomGraph(rng);
        std::vector<std::vector<unsigned int>> sizeVectors;
        for (unsigned k = 0; k < 8; k++)
            sizeVectors.push_back(randomSizes(t, rng));
        const std::vector<Outcome> outcomes = compare(t, sizeVectors);
        for (size_t k = 0; k < outcomes.size(); k++)
        {
            bool below = false;
            for (size_t c = 0; c < t.channels.size(); c++)
                below = below || sizeVectors[k][c] < t.channels[c].tokens;
            if (below)
            {
                belowTokens++;
                continue;
            }
            (outcomes[k].thr == 0 ? deadlocks : live)++;
            // The model's throughput against the maximum cycle ratio of
            // the graph with a reverse channel of free space per channel.
            const double expected = testsdf::oracleThroughput(testsdf::withBuffers(t, sizeVectors[k]));
            EXPECT_NEAR(outcomes[k].thr, expected, 1e-12 * expected) << describe(t, sizeVectors[k]);
        }
        if (HasFailure())
            return;
    }
    // The sizes reach every kind of run.
    EXPECT_GT(deadlocks, 50u);
    EXPECT_GT(live, 500u);
    EXPECT_GT(belowTokens, 5u);
}

// Graphs whose transient waits for other things than its periodic phase
// does: the flags come from the waits of one period only, so flags taken
// from the whole run would differ (the model shows they do).
TEST(StateSpaceBufferBoundedExecution, FlagsComeFromThePeriodicPhaseOnly)
{
    struct Case
    {
        const char *what;
        GraphTable table;
        std::vector<unsigned int> sizes;
        double thr;
        std::string flags;
    } cases[] = {
        // b, one firing at a time, takes 15 time units an iteration: the
        // maximal throughput.
        {"nothing limits the period",
         {{2, 5}, {{0, 3, 1, 2, 2}, {1, 2, 0, 3, 6}, {0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}}},
         {12, 6, 2, 3},
         1.0 / 15,
         "0000"},
        // The space of b -> a holds b back in the period (1/7 against the
        // maximal 1/6).
        {"one channel limits the period",
         {{1, 3}, {{0, 2, 1, 3, 2}, {1, 3, 0, 2, 6}, {0, 1, 0, 1, 2}, {1, 1, 1, 1, 1}}},
         {11, 6, 4, 3},
         1.0 / 7,
         "0100"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<Outcome> outcomes = compare(c.table, {c.sizes});
        EXPECT_EQ(outcomes[0].thr, c.thr);
        EXPECT_EQ(flagText(outcomes[0].flags), c.flags);
        EXPECT_NEAR(testsdf::oracleThroughput(testsdf::withBuffers(c.table, c.sizes)), c.thr, 1e-12);
        BoundedModel model(c.table);
        std::vector<bool> wholeRun;
        model.run(c.sizes, wholeRun, Waits::wholeRun);
        EXPECT_NE(flagText(wholeRun), c.flags);
    }
}

// Reference count 1 and two firings of the reference actor that end at the
// same moment: each completes an iteration, so two states are stored (the
// second 0 time units after the first) and the cycle counts both.
TEST(StateSpaceBufferBoundedExecution, SeveralIterationsCompleteAtOneMoment)
{
    // a (repetition entry 1) fires twice at once: two iterations of tokens
    // on b -> a and two tokens on its self-loop.
    const GraphTable t{{3, 1}, {{0, 2, 1, 1, 0}, {1, 1, 0, 2, 4}, {0, 1, 0, 1, 2}, {1, 1, 1, 1, 1}}};
    // Room for both firings at once, more room, one firing at a time (a's
    // self-loop), a deadlock, and a size below the initial tokens last.
    const std::vector<std::vector<unsigned int>> sizeVectors = {
        {4, 4, 4, 2}, {4, 4, 4, 3}, {8, 4, 4, 2}, {4, 4, 3, 2}, {2, 4, 4, 2}, {4, 3, 4, 2}};
    const std::vector<Outcome> outcomes = compare(t, sizeVectors);
    BoundedModel model(t);
    ASSERT_EQ(model.referenceActor(), 0u);
    ASSERT_EQ(model.referenceCount(), 1u);
    std::vector<bool> flags;
    model.run(sizeVectors[0], flags);
    EXPECT_EQ(model.maxIterationsAtOnce(), 2u);
    for (size_t k = 0; k + 1 < sizeVectors.size(); k++)
        EXPECT_NEAR(outcomes[k].thr, testsdf::oracleThroughput(testsdf::withBuffers(t, sizeVectors[k])), 1e-12)
            << describe(t, sizeVectors[k]);
}

} // namespace
