// EventQueue: the pending ends of firings of a self-timed execution, a
// monotone radix queue on integer times. Times never run backwards: every
// time pushed is at least the last time the queue moved to (the clock), so
// an item is kept in the bucket of the highest bit in which its time
// differs from the clock, and moving the clock to the smallest time only
// spreads the items of one bucket over the lower ones. Each item moves down
// at most 64 times, in practice a few, and no comparison of two items
// decides a branch, which a binary heap does at every level.
//
// Items of equal time come out together, in no particular order: the
// engine's end phase orders them itself where order matters.
#ifndef RYVO_SDF_ANALYSIS_THROUGHPUT_EVENTQUEUE_H
#define RYVO_SDF_ANALYSIS_THROUGHPUT_EVENTQUEUE_H

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace SDF
{

class EventQueue
{
public:
    struct Item
    {
        uint64_t time;
        uint32_t actor;
    };

    // Empties the queue and sets the clock to 0.
    void clear()
    {
        for (std::vector<Item> &b : buckets)
            b.clear();
        nonEmpty = 0;
        count = 0;
        clock = 0;
    }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }

    // Adds an item; its time must not be below the clock.
    void push(uint64_t time, uint32_t actor)
    {
        const unsigned b = bucketOf(time);
        buckets[b].push_back(Item{time, actor});
        if (b != 0)
            nonEmpty |= uint64_t(1) << (b - 1);
        count++;
    }

    // The smallest time held (the queue must not be empty); moves the clock
    // there, so that due() holds every item of that time.
    uint64_t nextTime()
    {
        if (buckets[0].empty())
            spreadLowestBucket();
        return clock;
    }

    // The items whose time is the clock; take() empties them. Items pushed
    // afterwards at the clock's time are the next ones due.
    const std::vector<Item> &due() const { return buckets[0]; }
    void take()
    {
        count -= buckets[0].size();
        buckets[0].clear();
    }

private:
    // Bucket 0 holds the items at the clock, bucket b > 0 those whose
    // highest bit different from the clock is bit b - 1.
    unsigned bucketOf(uint64_t time) const
    {
        const uint64_t x = time ^ clock;
        return x == 0 ? 0 : 64 - static_cast<unsigned>(std::countl_zero(x));
    }

    void spreadLowestBucket()
    {
        const unsigned b = static_cast<unsigned>(std::countr_zero(nonEmpty)) + 1;
        std::vector<Item> &from = buckets[b];
        uint64_t smallest = from[0].time;
        for (const Item &item : from)
            smallest = item.time < smallest ? item.time : smallest;
        clock = smallest;
        // Every item of the bucket lands in a lower one: they all share
        // the clock's bits above bit b - 1, and the new clock is one of them.
        for (const Item &item : from)
        {
            const unsigned to = bucketOf(item.time);
            buckets[to].push_back(item);
            if (to != 0)
                nonEmpty |= uint64_t(1) << (to - 1);
        }
        from.clear();
        nonEmpty &= ~(uint64_t(1) << (b - 1));
    }

    std::array<std::vector<Item>, 65> buckets;
    // Bit b - 1 set: bucket b > 0 holds items.
    uint64_t nonEmpty = 0;
    size_t count = 0;
    uint64_t clock = 0;
};

} // namespace SDF

#endif
