// Storage/throughput trade-off exploration: bounds, the Pareto points of
// small graphs against an exhaustive search with the homogeneous-graph
// oracle (a bounded channel modelled by a reverse channel of free space),
// the stop rules, the incremental search and the graphs it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <map>
#include <sstream>

#include "sdf/analysis/buffersizing/buffer.h"
#include "sdf/analysis/throughput/statespace.h"
#include "tests/sdf/analysis/sdf_oracle.h"

using namespace SDF;
using testsdf::buildGraph;
using testsdf::Channel;
using testsdf::GraphTable;
using testsdf::messageOf;
using testsdf::ringWithSelfLoops;
using testsdf::withSelfLoops;

namespace
{
typedef SDFstateSpaceBufferAnalysis::DistributionSet DistributionSet;
typedef SDFstateSpaceBufferAnalysis::Distribution Distribution;

struct Point
{
    unsigned int size;
    double thr;
};

// The Pareto points with positive throughput of every distribution whose
// channels lie between their minimal size and `steps` steps above it
// (self-loops stay at their minimal size, as the exploration keeps them).
std::vector<Point> exhaustivePareto(const GraphTable &table, const std::vector<unsigned int> &minSz,
                                    const std::vector<unsigned int> &step, unsigned int steps)
{
    std::map<unsigned int, double> best;
    std::vector<unsigned int> sizes = minSz;
    std::function<void(size_t)> walk = [&](size_t c) {
        if (c == sizes.size())
        {
            unsigned int total = 0;
            for (unsigned int s : sizes)
                total += s;
            const double thr = testsdf::oracleThroughput(testsdf::withBuffers(table, sizes));
            best[total] = std::max(best[total], thr);
            return;
        }
        const Channel &ch = table.channels[c];
        const unsigned int last = ch.src == ch.dst ? 0 : steps;
        for (unsigned int k = 0; k <= last; k++)
        {
            sizes[c] = minSz[c] + k * step[c];
            walk(c + 1);
        }
        sizes[c] = minSz[c];
    };
    walk(0);
    std::vector<Point> front;
    double reached = 0;
    for (const auto &entry : best)
    {
        if (entry.second > reached * (1 + 1e-12))
        {
            front.push_back(Point{entry.first, entry.second});
            reached = entry.second;
        }
    }
    return front;
}

std::vector<const DistributionSet *> setsOf(const DistributionSet *first)
{
    std::vector<const DistributionSet *> sets;
    for (const DistributionSet *s = first; s != nullptr; s = s->next)
        sets.push_back(s);
    return sets;
}

std::vector<unsigned int> sizesOfFirst(const DistributionSet *s)
{
    return s->distributions->sp;
}

// One line a set: its size and throughput, then each distribution in list
// order with its throughput and sizes, the flagged channels starred.
struct SetText
{
    unsigned int sz;
    double thr;
    std::vector<const Distribution *> distributions;
};

std::string describe(const std::vector<SetText> &sets)
{
    std::ostringstream out;
    out.precision(17);
    for (const SetText &s : sets)
    {
        out << s.sz << " " << s.thr << ":";
        for (const Distribution *d : s.distributions)
        {
            out << " " << d->thr;
            for (size_t c = 0; c < d->sp.size(); c++)
                out << (c == 0 ? " [" : ",") << d->sp[c] << (d->dependencies[c] ? "*" : "");
            out << "]";
        }
        out << "\n";
    }
    return out.str();
}

// The sets from `first` on, up to `end` (excluded).
std::string describe(const DistributionSet *first, const DistributionSet *end = nullptr)
{
    std::vector<SetText> sets;
    for (const DistributionSet *s = first; s != end; s = s->next)
    {
        sets.push_back(SetText{s->sz, s->thr, {}});
        for (const Distribution *d = s->distributions; d != nullptr; d = d->next)
            sets.back().distributions.push_back(d);
    }
    return describe(sets);
}
} // namespace

TEST(StateSpaceBuffer, BoundsPerChannel)
{
    struct Case
    {
        const char *what;
        Channel channel;
        unsigned int step;
        unsigned int minimal;
    } cases[] = {
        {"rates 2 and 3, no tokens", {0, 2, 1, 3, 0}, 1, 4},
        {"rates 2 and 4 with 3 tokens", {0, 2, 1, 4, 3}, 2, 5},
        {"many initial tokens", {0, 2, 1, 4, 9}, 2, 9},
        {"self-loop with one token", {0, 1, 0, 1, 1}, 1, 2},
        {"self-loop with more tokens than its rate", {0, 2, 0, 2, 3}, 2, 5},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphTable table{{1, 1}, {c.channel}};
        if (c.channel.src != c.channel.dst)
            table = withSelfLoops(table);
        std::unique_ptr<TimedSDFgraph> g = buildGraph(table);
        SDFstateSpaceBufferAnalysis analysis;
        analysis.initSearch(g.get());
        EXPECT_EQ(analysis.getSizeSteps()[0], c.step);
        EXPECT_EQ(analysis.getMinimalSizes()[0], c.minimal);
        unsigned int sum = 0;
        for (unsigned int s : analysis.getMinimalSizes())
            sum += s;
        EXPECT_EQ(analysis.getLowerBoundSize(), sum);
    }
}

TEST(StateSpaceBuffer, ParetoPointsMatchExhaustiveSearch)
{
    struct Case
    {
        const char *what;
        GraphTable table;
        bool reachesMaximum;
    } cases[] = {
        {"pipeline", withSelfLoops({{1, 1}, {{0, 1, 1, 1, 0}}}), true},
        {"multi-rate pipeline", withSelfLoops({{1, 2}, {{0, 2, 1, 3, 0}}}), true},
        {"chain of three with a slow middle", withSelfLoops({{1, 3, 1}, {{0, 3, 1, 2, 0}, {1, 1, 2, 2, 0}}}), true},
        {"cycle with a multi-rate back edge",
         withSelfLoops({{2, 1, 1}, {{0, 2, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 2, 3}}}), true},
        {"two-actor cycle, no self-loops", {{1, 2}, {{0, 2, 1, 3, 0}, {1, 3, 0, 2, 4}}}, true},
        {"fork and join",
         withSelfLoops({{1, 2, 1, 1}, {{0, 1, 1, 1, 0}, {0, 1, 2, 1, 0}, {1, 1, 3, 1, 0}, {2, 1, 3, 1, 0}}}), true},
        // Size 16 holds only distributions grown from poorer ones, reaching
        // less than size 15: a dominated point unless pruned.
        {"two producers of one consumer", withSelfLoops({{2, 3, 1}, {{0, 3, 1, 2, 2}, {2, 3, 1, 3, 0}}}), true},
        // The self-loop of a at its minimal size runs one firing at a time,
        // half the unbounded throughput; both channels to b are flagged
        // together, and growing the one that never fills went on for ever.
        {"parallel channels behind a self-loop with two tokens",
         {{4, 2}, {{0, 6, 1, 2, 2}, {0, 6, 1, 2, 7}, {0, 1, 0, 1, 2}}}, false},
        // Parts that no channel joins are explored on their own. Here the
        // first part fires 3 times per iteration of the graph (the second
        // part's rates 2:3), and the channels of the parts interleave.
        {"two unconnected pipelines", withSelfLoops({{1, 1, 1, 2}, {{0, 1, 1, 1, 0}, {2, 2, 3, 3, 0}}}), true},
        {"two unconnected cycles",
         {{1, 2, 2, 1, 1}, {{0, 2, 1, 3, 0}, {2, 1, 3, 1, 0}, {1, 3, 0, 2, 4}, {3, 1, 4, 1, 0}, {4, 1, 2, 1, 2}}},
         true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TimedSDFgraph> g = buildGraph(c.table);
        SDFstateSpaceBufferAnalysis analysis;
        std::unique_ptr<DistributionSet> result(analysis.analyze(g.get(), DBL_MAX));
        const std::vector<const DistributionSet *> sets = setsOf(result.get());
        ASSERT_FALSE(sets.empty());

        const double maxThr = SDFstateSpaceThroughputAnalysis().analyze(g.get());
        if (c.reachesMaximum)
        {
            EXPECT_EQ(sets.back()->thr, maxThr);
        }
        else
        {
            EXPECT_LT(sets.back()->thr, maxThr);
        }
        for (size_t i = 1; i < sets.size(); i++)
        {
            EXPECT_GT(sets[i]->sz, sets[i - 1]->sz);
            EXPECT_GT(sets[i]->thr, sets[i - 1]->thr) << "a dominated point";
        }

        // Every distribution no larger than the last point lies in the box
        // of `steps` steps per channel.
        unsigned int smallestStep = ~0u;
        for (unsigned int ch = 0; ch < g->nrChannels(); ch++)
            if (c.table.channels[ch].src != c.table.channels[ch].dst)
                smallestStep = std::min(smallestStep, analysis.getSizeSteps()[ch]);
        const unsigned int steps = (sets.back()->sz - analysis.getLowerBoundSize()) / smallestStep;
        ASSERT_LE(steps, 12u) << "too large for the exhaustive search";
        const std::vector<Point> front =
            exhaustivePareto(c.table, analysis.getMinimalSizes(), analysis.getSizeSteps(), steps);

        // The first set is the lower bound (reported as size 0 when it
        // deadlocks); the others are exactly the Pareto points.
        size_t k = 0;
        if (sets[0]->thr == 0)
        {
            EXPECT_EQ(sets[0]->sz, 0u);
            EXPECT_EQ(sizesOfFirst(sets[0]), std::vector<unsigned int>(g->nrChannels(), 0));
            k = 1;
        }
        else
        {
            EXPECT_EQ(sets[0]->sz, analysis.getLowerBoundSize());
        }
        ASSERT_EQ(sets.size() - k, front.size());
        for (size_t i = 0; i < front.size(); i++, k++)
        {
            SCOPED_TRACE(i);
            const DistributionSet *s = sets[k];
            EXPECT_EQ(s->sz, front[i].size);
            EXPECT_NEAR(s->thr, front[i].thr, front[i].thr * 1e-12);
            std::vector<std::vector<unsigned int>> seen;
            for (const Distribution *d = s->distributions; d != nullptr; d = d->next)
            {
                unsigned int total = 0;
                for (unsigned int sz : d->sp)
                    total += sz;
                EXPECT_EQ(d->sz, total);
                EXPECT_EQ(d->sz, s->sz);
                EXPECT_EQ(d->thr, s->thr);
                EXPECT_NEAR(testsdf::oracleThroughput(testsdf::withBuffers(c.table, d->sp)), d->thr, d->thr * 1e-12);
                for (unsigned int ch = 0; ch < g->nrChannels(); ch++)
                {
                    if (c.table.channels[ch].src == c.table.channels[ch].dst)
                    {
                        EXPECT_EQ(d->sp[ch], analysis.getMinimalSizes()[ch]) << "a self-loop was enlarged";
                    }
                }
                EXPECT_EQ(std::count(seen.begin(), seen.end(), d->sp), 0) << "duplicate distribution";
                seen.push_back(d->sp);
                if (d->next != nullptr)
                {
                    EXPECT_EQ(d->next->prev, d);
                }
            }
            EXPECT_EQ(s->prev, k == 0 ? nullptr : sets[k - 1]);
        }
    }
}

TEST(StateSpaceBuffer, PipelineTradeOff)
{
    // a -> b, both with self-loops (size 2 each): one token of space lets
    // a fire every other time unit, two let it fire every time unit.
    std::unique_ptr<TimedSDFgraph> g = buildGraph(withSelfLoops({{1, 1}, {{0, 1, 1, 1, 0}}}));
    SDFstateSpaceBufferAnalysis analysis;
    std::unique_ptr<DistributionSet> result(analysis.analyze(g.get(), DBL_MAX));
    const std::vector<const DistributionSet *> sets = setsOf(result.get());
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]->sz, 5u);
    EXPECT_EQ(sets[0]->thr, 0.5);
    EXPECT_EQ(sizesOfFirst(sets[0]), (std::vector<unsigned int>{1, 2, 2}));
    EXPECT_EQ(sets[1]->sz, 6u);
    EXPECT_EQ(sets[1]->thr, 1.0);
    EXPECT_EQ(sizesOfFirst(sets[1]), (std::vector<unsigned int>{2, 2, 2}));
    EXPECT_EQ(sets[1]->distributions->next, nullptr);
}

TEST(StateSpaceBuffer, ThroughputBoundStopsTheWalk)
{
    const GraphTable table = withSelfLoops({{1, 3, 1}, {{0, 3, 1, 2, 0}, {1, 1, 2, 2, 0}}});
    std::unique_ptr<TimedSDFgraph> g = buildGraph(table);
    SDFstateSpaceBufferAnalysis analysis;
    std::unique_ptr<DistributionSet> all(analysis.analyze(g.get(), DBL_MAX));
    const std::vector<const DistributionSet *> sets = setsOf(all.get());
    ASSERT_GE(sets.size(), 3u);
    const size_t firstPositive = sets[0]->thr > 0 ? 0 : 1;

    // Bound 0: the first set with a throughput above 0.
    std::unique_ptr<DistributionSet> zero(analysis.analyze(g.get(), 0));
    ASSERT_EQ(setsOf(zero.get()).size(), firstPositive + 1);
    EXPECT_EQ(setsOf(zero.get()).back()->thr, sets[firstPositive]->thr);

    // A bound between two points: the first set that reaches it.
    const size_t target = sets.size() - 1;
    const double bound = (sets[target - 1]->thr + sets[target]->thr) / 2;
    std::unique_ptr<DistributionSet> some(analysis.analyze(g.get(), bound));
    ASSERT_EQ(setsOf(some.get()).size(), target + 1);
    EXPECT_EQ(setsOf(some.get()).back()->sz, sets[target]->sz);

    // A bound equal to the throughput of a point before the last: the
    // front ends at that point.
    for (size_t at = firstPositive; at + 1 < sets.size(); at++)
    {
        SCOPED_TRACE(at);
        std::unique_ptr<DistributionSet> exact(analysis.analyze(g.get(), sets[at]->thr));
        const std::vector<const DistributionSet *> front = setsOf(exact.get());
        ASSERT_EQ(front.size(), at + 1);
        EXPECT_EQ(front.back()->sz, sets[at]->sz);
        EXPECT_EQ(front.back()->thr, sets[at]->thr);
    }
}

TEST(StateSpaceBuffer, BudgetOfZeroStillEvaluatesOneDistribution)
{
    std::unique_ptr<TimedSDFgraph> g = buildGraph(ringWithSelfLoops(6));
    SDFstateSpaceBufferAnalysis analysis;
    analysis.setEvaluationBudget(0);
    testing::internal::CaptureStderr();
    std::unique_ptr<DistributionSet> result(analysis.analyze(g.get(), DBL_MAX));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[WARNING] The storage exploration of graph 'g' stopped after 1 evaluated distributions, its budget; "
              "the Pareto points found so far are kept.\n");
    EXPECT_EQ(analysis.nrEvaluations(), 1u);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->sz, analysis.getLowerBoundSize());
    ASSERT_NE(result->distributions, nullptr);
}

TEST(StateSpaceBuffer, GraphThatAlwaysDeadlocksEndsWithOneEmptySet)
{
    // A cycle without tokens: every distribution deadlocks, with the
    // largest finite bound and with bound 0 alike.
    const GraphTable table = withSelfLoops({{1, 1}, {{0, 1, 1, 1, 0}, {1, 1, 0, 1, 0}}});
    std::unique_ptr<TimedSDFgraph> g = buildGraph(table);
    for (double bound : {DBL_MAX, 0.0})
    {
        SCOPED_TRACE(bound);
        SDFstateSpaceBufferAnalysis analysis;
        std::unique_ptr<DistributionSet> result(analysis.analyze(g.get(), bound));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->next, nullptr);
        EXPECT_EQ(result->thr, 0.0);
        EXPECT_EQ(result->sz, 0u);
        ASSERT_NE(result->distributions, nullptr);
        EXPECT_EQ(result->distributions->sz, 0u);
        EXPECT_EQ(result->distributions->sp, std::vector<unsigned int>(g->nrChannels(), 0));
    }
    SDFstateSpaceBufferAnalysis incremental;
    incremental.initSearch(g.get());
    const DistributionSet *first = incremental.findNextDistributionSet();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->thr, 0.0);
    EXPECT_EQ(incremental.findNextDistributionSet(), nullptr);
}

TEST(StateSpaceBuffer, SourceFeedingALoopReachesTheMaximalThroughput)
{
    // Not strongly connected: the maximal throughput is the loop's, scaled
    // by 15. The bounded runs reach exactly that value, so the walk stops.
    std::unique_ptr<TimedSDFgraph> g =
        buildGraph(withSelfLoops({{1, 1, 2}, {{0, 15, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 1, 1, 1}}}));
    SDFstateSpaceBufferAnalysis analysis;
    std::unique_ptr<DistributionSet> result(analysis.analyze(g.get(), DBL_MAX));
    const std::vector<const DistributionSet *> sets = setsOf(result.get());
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(analysis.getMaxThroughput(), 1.0 / 45.0);
    EXPECT_EQ(sets.back()->thr, 1.0 / 45.0);
    for (size_t i = 1; i < sets.size(); i++)
        EXPECT_GT(sets[i]->thr, sets[i - 1]->thr);
}

TEST(StateSpaceBuffer, IncrementalSearchGivesTheSamePoints)
{
    // The same sets with the same distributions in order. The lower bound
    // of the three-actor cycle deadlocks, so its first set is reported with
    // sizes 0 by the first step, while a set grown from it (its channels
    // have steps 2 and 1) is still to be explored.
    for (const GraphTable &table :
         {withSelfLoops({{2, 1, 1}, {{0, 2, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 2, 3}}}),
          withSelfLoops({{1, 1, 1, 2}, {{0, 1, 1, 1, 0}, {2, 2, 3, 3, 0}}}),
          withSelfLoops({{1, 3, 1}, {{0, 2, 1, 2, 3}, {1, 2, 2, 2, 3}, {2, 1, 0, 1, 2}}})})
    {
        SCOPED_TRACE(table.execTimes.size());
        std::unique_ptr<TimedSDFgraph> g = buildGraph(table);
        SDFstateSpaceBufferAnalysis analysis;
        std::unique_ptr<DistributionSet> all(analysis.analyze(g.get(), DBL_MAX));
        std::vector<std::string> expected;
        for (const DistributionSet *s : setsOf(all.get()))
            if (s->thr > 0)
                expected.push_back(describe(s, s->next));
        ASSERT_GE(expected.size(), 1u);

        analysis.initSearch(g.get());
        std::vector<std::string> found;
        for (const DistributionSet *s = analysis.findNextDistributionSet(); s != nullptr;
             s = analysis.findNextDistributionSet())
        {
            found.push_back(describe(s, s->next));
            ASSERT_LE(found.size(), expected.size() + 1);
        }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(analysis.findNextDistributionSet(), nullptr);
    }
}

TEST(StateSpaceBuffer, TransitionSystemFlagsWhatLimitsTheExecution)
{
    // Pipeline a -> b with self-loops. Size 1 on a -> b: a waits for space
    // that b frees, b for tokens from a: the channel is on the cycle.
    std::unique_ptr<TimedSDFgraph> g = buildGraph(withSelfLoops({{1, 1}, {{0, 1, 1, 1, 0}}}));
    SDFstateSpaceBufferAnalysis::TransitionSystem ts(g.get());
    std::vector<bool> flags;
    EXPECT_EQ(ts.runUntilRecurrence({1, 2, 2}, flags), 0.5);
    EXPECT_EQ(flags, (std::vector<bool>{true, false, false}));

    // Enough space for the maximal throughput.
    EXPECT_EQ(ts.runUntilRecurrence({2, 2, 2}, flags), 1.0);

    // A size below the initial tokens flags only that channel.
    EXPECT_EQ(ts.runUntilRecurrence({1, 2, 0}, flags), 0.0);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, true}));

    // Deadlock: the self-loop of a has no room for a's output.
    EXPECT_EQ(ts.runUntilRecurrence({1, 1, 2}, flags), 0.0);
    EXPECT_EQ(flags, (std::vector<bool>{false, true, false}));

    std::ostringstream out;
    ts.runUntilRecurrence({1, 2, 2}, flags);
    ts.getCurrentState().print(out);
    EXPECT_EQ(out.str(), "### State ###\n"
                         "actClk[0] = 0, \n"
                         "actClk[1] =\n"
                         "ch[0] = 0\n"
                         "ch[1] = 0\n"
                         "ch[2] = 1\n"
                         "sp[0] = 0\n"
                         "sp[1] = 0\n"
                         "sp[2] = 1\n"
                         "glbClk = 2\n");
}

TEST(StateSpaceBuffer, GraphsThatCannotBeExploredGiveClearErrors)
{
    struct Case
    {
        const char *what;
        GraphTable table;
        std::string message;
    } cases[] = {
        {"inconsistent rates",
         {{1, 1}, {{0, 1, 1, 1, 0}, {1, 2, 0, 1, 1}}},
         "Graph 'g' is inconsistent (its repetition vector is all zeros); it has no periodic execution, so its "
         "throughput cannot be computed."},
        {"no actors", {{}, {}}, "Graph 'g' has no actors; its throughput cannot be computed."},
        {"actor without channels",
         {{1}, {}},
         "Actor 'a' of graph 'g' has no input channel; exploring the storage needs one on every actor (a "
         "self-loop will do)."},
        {"source actor",
         {{1, 1}, {{0, 1, 1, 2, 0}, {1, 1, 1, 1, 1}}},
         "Actor 'a' of graph 'g' has no input channel; exploring the storage needs one on every actor (a "
         "self-loop will do)."},
        {"execution time never given",
         withSelfLoops({{1, -1}, {{0, 1, 1, 1, 0}}}),
         "Actor 'b' of graph 'g' has no execution time for its processor type 'p'; its throughput cannot be "
         "computed."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TimedSDFgraph> g = buildGraph(c.table);
        SDFstateSpaceBufferAnalysis analysis;
        EXPECT_EQ(messageOf([&] { delete analysis.analyze(g.get(), DBL_MAX); }), c.message);
    }
}

TEST(StateSpaceBuffer, ReadsGraphFromXml)
{
    // The source-and-loop graph as an SDF document.
    std::unique_ptr<TimedSDFgraph> g = testsdf::readGraphFile("statespace/source-loop.xml");
    EXPECT_EQ(SDFstateSpaceThroughputAnalysis().analyze(g.get()), 1.0 / 45.0);
    SDFstateSpaceBufferAnalysis analysis;
    std::unique_ptr<DistributionSet> result(analysis.analyze(g.get(), DBL_MAX));
    const DistributionSet *last = result.get();
    while (last->next != nullptr)
        last = last->next;
    EXPECT_EQ(last->thr, 1.0 / 45.0);
}
TEST(StateSpaceBuffer, BudgetStopsTheSearchAndKeepsThePointsFound)
{
    const GraphTable table = ringWithSelfLoops(16);
    std::unique_ptr<TimedSDFgraph> g = buildGraph(table);
    SDFstateSpaceBufferAnalysis full;
    std::unique_ptr<DistributionSet> all(full.analyze(g.get(), DBL_MAX));
    EXPECT_FALSE(full.budgetSpent());
    const std::vector<const DistributionSet *> allSets = setsOf(all.get());
    ASSERT_GT(full.nrEvaluations(), 12u);

    for (uint64_t budget : {1u, 2u, 5u, 12u, 40u})
    {
        SCOPED_TRACE(budget);
        SDFstateSpaceBufferAnalysis analysis;
        analysis.setEvaluationBudget(budget);
        testing::internal::CaptureStderr();
        std::unique_ptr<DistributionSet> result(analysis.analyze(g.get(), DBL_MAX));
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(warning, "[WARNING] The storage exploration of graph 'g' stopped after " + std::to_string(budget) +
                               " evaluated distributions, its budget; the Pareto points found so far are kept.\n");
        EXPECT_TRUE(analysis.budgetSpent());
        EXPECT_EQ(analysis.nrEvaluations(), budget);

        // The sets explored in full are the first points of the whole
        // front; the last one may have been cut short, and then reaches at
        // most what its size reaches. Every distribution kept was evaluated.
        const std::vector<const DistributionSet *> sets = setsOf(result.get());
        ASSERT_FALSE(sets.empty());
        ASSERT_LE(sets.size(), allSets.size());
        for (size_t i = 0; i < sets.size(); i++)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(sets[i]->sz, allSets[i]->sz);
            if (i + 1 < sets.size())
            {
                EXPECT_EQ(sets[i]->thr, allSets[i]->thr);
            }
            else
            {
                EXPECT_LE(sets[i]->thr, allSets[i]->thr);
            }
            for (const Distribution *d = sets[i]->distributions; d != nullptr; d = d->next)
            {
                if (sets[i]->thr > 0)
                {
                    EXPECT_NEAR(testsdf::oracleThroughput(testsdf::withBuffers(table, d->sp)), d->thr, d->thr * 1e-12);
                }
            }
        }
    }

    // The incremental search shares the budget over its steps.
    SDFstateSpaceBufferAnalysis incremental;
    incremental.setEvaluationBudget(3);
    testing::internal::CaptureStderr();
    incremental.initSearch(g.get());
    unsigned int steps = 0;
    while (incremental.findNextDistributionSet() != nullptr)
        ASSERT_LE(++steps, allSets.size());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("graph 'g' stopped after 3 evaluated"), std::string::npos);
    EXPECT_EQ(incremental.nrEvaluations(), 3u);
    EXPECT_LT(steps, allSets.size());

    // A search within its budget says nothing.
    SDFstateSpaceBufferAnalysis enough;
    enough.setEvaluationBudget(full.nrEvaluations());
    testing::internal::CaptureStderr();
    std::unique_ptr<DistributionSet> same(enough.analyze(g.get(), DBL_MAX));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(enough.budgetSpent());
    EXPECT_EQ(setsOf(same.get()).size(), allSets.size());
}

TEST(StateSpaceBuffer, BudgetLeavesEveryPartAPoint)
{
    // Two unconnected rings: the first spends the budget but one
    // evaluation, which gives the second its lower bound.
    const GraphTable a = ringWithSelfLoops(6);
    GraphTable table = a;
    const unsigned int offset = static_cast<unsigned int>(a.execTimes.size());
    for (const Channel &c : ringWithSelfLoops(4).channels)
        table.channels.push_back(Channel{c.src + offset, c.srcRate, c.dst + offset, c.dstRate, c.tokens});
    table.execTimes.insert(table.execTimes.end(), {1, 2, 3, 1});
    std::unique_ptr<TimedSDFgraph> g = buildGraph(table);
    SDFstateSpaceBufferAnalysis analysis;
    analysis.setEvaluationBudget(4);
    testing::internal::CaptureStderr();
    std::unique_ptr<DistributionSet> result(analysis.analyze(g.get(), DBL_MAX));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("stopped after 4 evaluated"), std::string::npos);
    EXPECT_EQ(analysis.nrEvaluations(), 4u);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->sz, analysis.getLowerBoundSize());
    EXPECT_NEAR(testsdf::oracleThroughput(testsdf::withBuffers(table, result->distributions->sp)), result->thr,
                result->thr * 1e-12);
}

TEST(StateSpaceBuffer, ParallelSearchIsDeterministic)
{
    // The same sets, distributions (in order), flags and figures with one
    // worker as with several, on graphs whose sets hold many distributions;
    // the ring of 36 expands thousands of distributions per set, so that
    // the duplicate look-up runs shard by shard on many threads.
    GraphTable parts = ringWithSelfLoops(10);
    for (const Channel &c : ringWithSelfLoops(6).channels)
        parts.channels.push_back(Channel{c.src + 10, c.srcRate, c.dst + 10, c.dstRate, c.tokens});
    parts.execTimes.insert(parts.execTimes.end(), {2, 1, 1, 3, 1, 2});
    for (const GraphTable &table : {ringWithSelfLoops(24), parts, ringWithSelfLoops(36)})
    {
        std::unique_ptr<TimedSDFgraph> g = buildGraph(table);
        std::vector<std::string> runs;
        for (unsigned int workers : {1u, 4u, 3u, 16u})
        {
            SDFstateSpaceBufferAnalysis analysis;
            analysis.setWorkers(workers);
            std::unique_ptr<DistributionSet> result(analysis.analyze(g.get(), DBL_MAX));
            runs.push_back(std::to_string(analysis.nrEvaluations()) + " " +
                           std::to_string(analysis.nrStoredStates()) + "\n" + describe(result.get()));
        }
        EXPECT_GT(runs[0].size(), 200u) << runs[0];
        EXPECT_EQ(runs[1], runs[0]);
        EXPECT_EQ(runs[2], runs[0]);
        EXPECT_EQ(runs[3], runs[0]);
    }
}

namespace
{
// The search of a connected graph written out plainly: the sets by size in
// a map, each set's distributions in a vector, newest first, a duplicate
// refused by comparing all sizes; every step as the exploration takes it
// (evaluate in list order while the budget lasts, then expand, prune, stop
// at the maximal throughput or the budget). Returns the evaluations made,
// whether the budget ran out, and the sets kept.
std::string plainSearch(TimedSDFgraph *g, const SDFstateSpaceBufferAnalysis &bounds, uint64_t budget)
{
    const std::vector<unsigned int> &step = bounds.getSizeSteps();
    std::vector<bool> selfLoop;
    for (unsigned int c = 0; c < g->nrChannels(); c++)
        selfLoop.push_back(g->getChannel(c)->getSrcActor() == g->getChannel(c)->getDstActor());
    SDFstateSpaceBufferAnalysis::TransitionSystem ts(g);
    std::map<unsigned int, std::vector<std::unique_ptr<Distribution>>> unexplored;
    auto first = std::make_unique<Distribution>();
    first->sp = bounds.getMinimalSizes();
    first->sz = bounds.getLowerBoundSize();
    unexplored[first->sz].push_back(std::move(first));

    std::vector<std::vector<std::unique_ptr<Distribution>>> kept;
    std::vector<SetText> sets;
    uint64_t evaluations = 0;
    bool spent = false;
    while (!unexplored.empty())
    {
        const unsigned int sz = unexplored.begin()->first;
        std::vector<std::unique_ptr<Distribution>> list = std::move(unexplored.begin()->second);
        unexplored.erase(unexplored.begin());
        size_t k = 0;
        for (; k < list.size() && evaluations < budget; k++, evaluations++)
            list[k]->thr = ts.runUntilRecurrence(list[k]->sp, list[k]->dependencies);
        spent = k < list.size();
        list.resize(k);
        double thr = 0;
        for (const auto &d : list)
            thr = std::max(thr, d->thr);
        for (const auto &d : list)
        {
            for (unsigned int c = 0; c < d->sp.size() && !spent; c++)
            {
                if (!d->dependencies[c] || selfLoop[c])
                    continue;
                auto larger = std::make_unique<Distribution>();
                larger->sz = sz + step[c];
                larger->sp = d->sp;
                larger->sp[c] += step[c];
                std::vector<std::unique_ptr<Distribution>> &into = unexplored[larger->sz];
                if (std::none_of(into.begin(), into.end(), [&](const auto &e) { return e->sp == larger->sp; }))
                    into.insert(into.begin(), std::move(larger));
            }
        }
        if (!sets.empty() && sets.back().thr >= thr)
            list.clear();
        else
            list.erase(std::remove_if(list.begin(), list.end(), [&](const auto &d) { return d->thr < thr; }),
                       list.end());
        const bool stop = thr == bounds.getMaxThroughput();
        if (!list.empty() || stop)
        {
            sets.push_back(SetText{sz, thr, {}});
            for (const auto &d : list)
                sets.back().distributions.push_back(d.get());
            kept.push_back(std::move(list));
        }
        if (stop || spent)
            break;
    }
    if (!sets.empty() && sets[0].thr == 0)
    {
        sets[0].sz = 0;
        Distribution *d = kept[0].front().get();
        d->sz = 0;
        std::fill(d->sp.begin(), d->sp.end(), 0);
    }
    return std::to_string(evaluations) + (spent ? " spent\n" : "\n") + describe(sets);
}
} // namespace

TEST(StateSpaceBuffer, EveryBudgetGivesWhatThePlainSearchGives)
{
    // The exploration keeps the sets it has not reached yet in a compact
    // form and makes their distributions only as far as the budget goes;
    // with every budget, the sets, the distributions in order and their
    // flags are those of the plain search. The rings grow sets of hundreds
    // of distributions of one step each, expanded on several threads (the
    // ring of 36 in chunks of its sets); the multi-rate graphs have steps of 1 to 3, so a
    // distribution grows into sets of different sizes; the cycle's lower
    // bound deadlocks.
    struct Case
    {
        const char *what;
        GraphTable table;
        std::vector<uint64_t> budgets;
    } cases[] = {
        {"ring of 12", ringWithSelfLoops(12), {}},
        {"ring of 30", ringWithSelfLoops(30), {1, 2, 100, 500, 900, 1000, 1022, 1023, 1024, 2000}},
        {"ring of 36", ringWithSelfLoops(36), {2000, 3000, 5000}},
        {"cycle with a multi-rate back edge",
         withSelfLoops({{2, 1, 1}, {{0, 2, 1, 1, 0}, {1, 1, 2, 1, 0}, {2, 1, 0, 2, 3}}}),
         {}},
        {"two producers of one consumer", withSelfLoops({{2, 3, 1}, {{0, 3, 1, 2, 2}, {2, 3, 1, 3, 0}}}), {}},
        {"steps of 2 and 3",
         withSelfLoops({{1, 2, 1, 3}, {{0, 4, 1, 6, 0}, {1, 6, 2, 3, 0}, {2, 2, 3, 4, 0}, {3, 3, 0, 2, 12}}}),
         {}},
        {"two-actor cycle, no self-loops", {{1, 2}, {{0, 2, 1, 3, 0}, {1, 3, 0, 2, 4}}}, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TimedSDFgraph> g = buildGraph(c.table);
        SDFstateSpaceBufferAnalysis full;
        full.setWorkers(4);
        std::unique_ptr<DistributionSet> all(full.analyze(g.get(), DBL_MAX));
        std::vector<uint64_t> budgets = c.budgets;
        if (budgets.empty())
            for (uint64_t b = 1; b <= full.nrEvaluations() + 1; b++)
                budgets.push_back(b);
        for (uint64_t budget : budgets)
        {
            SCOPED_TRACE(budget);
            SDFstateSpaceBufferAnalysis analysis;
            analysis.setWorkers(4);
            analysis.setEvaluationBudget(budget);
            testing::internal::CaptureStderr();
            std::unique_ptr<DistributionSet> result(analysis.analyze(g.get(), DBL_MAX));
            testing::internal::GetCapturedStderr();
            const std::string found = std::to_string(analysis.nrEvaluations()) +
                                      (analysis.budgetSpent() ? " spent\n" : "\n") + describe(result.get());
            ASSERT_EQ(found, plainSearch(g.get(), full, budget));
        }
    }
}
