// The self-timed engine's event queue, in both its layouts (the calendar
// for small steps, the radix queue for any): items of equal time come out
// together, items pushed at the clock's time are the next ones due, and
// random monotone use gives what an ordered multimap gives, also with
// times that differ in high bits and with calendars that wrap round.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "sdf/analysis/throughput/eventqueue.h"

using SDF::EventQueue;

namespace
{
// The actors due at the next time, sorted, after moving the clock there.
std::vector<uint32_t> takeNext(EventQueue &q, uint64_t &time)
{
    time = q.nextTime();
    std::vector<uint32_t> actors;
    q.takeDue([&actors](uint32_t a) { actors.push_back(a); });
    std::sort(actors.begin(), actors.end());
    return actors;
}
} // namespace

TEST(EventQueue, EqualTimesComeOutTogether)
{
    // Largest step 7: a calendar of 64 buckets, and the radix queue.
    for (const uint64_t maxStep : {uint64_t(7), ~uint64_t(0)})
    {
        SCOPED_TRACE(maxStep);
        EventQueue q;
        q.reset(10, maxStep);
        q.push(7, 3);
        q.push(5, 1);
        q.push(7, 0);
        q.push(5, 2);
        uint64_t t = 0;
        EXPECT_EQ(takeNext(q, t), (std::vector<uint32_t>{1, 2}));
        EXPECT_EQ(t, 5u);
        // Pushed at the clock (an execution time of 0): due next, before 7.
        q.push(5, 4);
        EXPECT_EQ(takeNext(q, t), (std::vector<uint32_t>{4}));
        EXPECT_EQ(t, 5u);
        EXPECT_EQ(takeNext(q, t), (std::vector<uint32_t>{0, 3}));
        EXPECT_EQ(t, 7u);
        EXPECT_TRUE(q.empty());
        // Past the calendar's width: buckets are reused round the circle.
        q.push(12, 5);
        EXPECT_EQ(takeNext(q, t), (std::vector<uint32_t>{5}));
        EXPECT_EQ(t, 12u);
        q.push(63, 6);
        q.push(66, 7);
        EXPECT_EQ(takeNext(q, t), (std::vector<uint32_t>{6}));
        EXPECT_EQ(t, 63u);
        EXPECT_EQ(takeNext(q, t), (std::vector<uint32_t>{7}));
        EXPECT_EQ(t, 66u);
        q.reset(10, maxStep);
        q.push(0, 9);
        EXPECT_EQ(takeNext(q, t), (std::vector<uint32_t>{9}));
        EXPECT_EQ(t, 0u);
    }
}

TEST(EventQueue, RandomMonotoneUseMatchesAnOrderedMap)
{
    // Small steps (execution times 0 to 40) in a calendar and in the radix
    // queue; steps up to the largest a calendar takes (1023, 16 words of
    // bits) and up to one below its smallest width (63, one word); and
    // steps of up to 2^40 with the largest finite remaining time among them.
    struct Case
    {
        uint64_t range;
        uint64_t maxStep;
    } cases[] = {
        {41, 40}, {41, ~uint64_t(0)}, {1024, 1023}, {64, 63}, {uint64_t(1) << 40, ~uint64_t(0)},
    };
    for (const Case &c : cases)
    {
        const uint64_t range = c.range;
        SCOPED_TRACE(range);
        SCOPED_TRACE(c.maxStep);
        std::mt19937_64 random(range);
        // Each actor holds at most one item, as in the engine: an actor
        // is pushed again only after its item came out.
        const uint32_t nrActors = 60;
        EventQueue q;
        q.reset(nrActors, c.maxStep);
        std::vector<uint32_t> idle;
        for (uint32_t a = 0; a < nrActors; a++)
            idle.push_back(a);
        std::multimap<uint64_t, uint32_t> reference;
        uint64_t now = 0;
        for (int round = 0; round < 3000; round++)
        {
            const int pushes = static_cast<int>(random() % 4);
            for (int k = 0; k < pushes && !idle.empty(); k++)
            {
                uint64_t step = random() % range;
                if (range > EventQueue::maxCalendarWidth && k == 0)
                    step = 0xfffffffeULL;
                const size_t pick = random() % idle.size();
                const uint32_t actor = idle[pick];
                idle.erase(idle.begin() + static_cast<std::ptrdiff_t>(pick));
                q.push(now + step, actor);
                reference.emplace(now + step, actor);
            }
            ASSERT_EQ(q.size(), reference.size());
            if (reference.empty())
                continue;
            uint64_t t = 0;
            const std::vector<uint32_t> got = takeNext(q, t);
            ASSERT_EQ(t, reference.begin()->first);
            std::vector<uint32_t> expected;
            while (!reference.empty() && reference.begin()->first == t)
            {
                expected.push_back(reference.begin()->second);
                reference.erase(reference.begin());
            }
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(got, expected);
            idle.insert(idle.end(), got.begin(), got.end());
            now = t;
        }
    }
}
