// EventQueue: the pending ends of firings of a self-timed execution, on
// integer times that never run backwards: every time pushed is at least
// the last time the queue moved to (the clock). Two layouts, chosen by
// reset() from the largest step between the clock and a pushed time:
//
// - A calendar when that step is small (every execution time below
//   maxCalendarWidth): one bucket per time modulo a power-of-two width
//   above the largest step, and a bit per bucket that says whether it holds
//   actors. All pending times lie within one width of the clock, so a
//   bucket holds a single time, a push is a few instructions and the next
//   time is found by scanning the bits from the clock on (usually within
//   one word).
// - A monotone radix queue otherwise: an item is kept in the bucket of the
//   highest bit in which its time differs from the clock, and moving the
//   clock to the smallest time only spreads the items of one bucket over
//   the lower ones. Each item moves down at most 64 times, in practice a
//   few, and no comparison of two items decides a branch, which a binary
//   heap does at every level.
//
// Every actor has at most one item (the end of its oldest ongoing firing),
// so the buckets are lists linked through the actors and the queue takes
// memory for the actors (and the calendar's buckets) only. Items of equal
// time come out together, in no particular order: the engine's end phase
// orders them itself where order matters.
#ifndef RYVO_SDF_ANALYSIS_THROUGHPUT_EVENTQUEUE_H
#define RYVO_SDF_ANALYSIS_THROUGHPUT_EVENTQUEUE_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace SDF
{

class EventQueue
{
public:
    // Steps up to this width - 1 use the calendar: its scan for the next
    // time visits at most width / 64 words.
    static constexpr uint64_t maxCalendarWidth = 1024;

    // Empties the queue for actors 0 .. nrActors - 1 and sets the clock to
    // 0. Every time pushed afterwards must lie within maxStep of the clock.
    void reset(uint32_t nrActors, uint64_t maxStep = ~uint64_t(0))
    {
        next.assign(nrActors, none);
        timeOf.assign(nrActors, 0);
        heads.fill(none);
        nonEmpty = 0;
        count = 0;
        clock = 0;
        calendar = maxStep < maxCalendarWidth;
        if (calendar)
        {
            const uint64_t width = std::max<uint64_t>(64, std::bit_ceil(maxStep + 1));
            mask = width - 1;
            calendarHeads.assign(width, none);
            calendarBits.assign(width / 64, 0);
        }
    }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }

    // Adds the end of a firing of an actor that has none in the queue; its
    // time must not be below the clock.
    void push(uint64_t time, uint32_t actor)
    {
        count++;
        if (calendar)
        {
            const uint64_t b = time & mask;
            next[actor] = calendarHeads[b];
            calendarHeads[b] = actor;
            calendarBits[b >> 6] |= uint64_t(1) << (b & 63);
            return;
        }
        const unsigned b = bucketOf(time);
        timeOf[actor] = time;
        next[actor] = heads[b];
        heads[b] = actor;
        if (b != 0)
            nonEmpty |= uint64_t(1) << (b - 1);
    }

    // The smallest time held (the queue must not be empty); moves the clock
    // there, so that takeDue() gives every actor of that time.
    uint64_t nextTime()
    {
        if (calendar)
        {
            if (calendarHeads[clock & mask] == none)
                advanceCalendar();
        }
        else if (heads[0] == none)
            spreadLowestBucket();
        return clock;
    }

    // Calls f(actor) for every actor whose time is the clock and takes
    // them out. Actors that f or later calls push at the clock's time are
    // the next ones due; f may push actors at later times.
    template <class F> void takeDue(F f)
    {
        uint32_t a;
        if (calendar)
        {
            const uint64_t b = clock & mask;
            a = calendarHeads[b];
            calendarHeads[b] = none;
            calendarBits[b >> 6] &= ~(uint64_t(1) << (b & 63));
        }
        else
        {
            a = heads[0];
            heads[0] = none;
        }
        while (a != none)
        {
            const uint32_t following = next[a];
            count--;
            f(a);
            a = following;
        }
    }

private:
    static constexpr uint32_t none = ~uint32_t(0);

    // Moves the clock to the first bucket after it that holds actors; the
    // words are scanned round the calendar from the clock's word on, so a
    // bucket before the clock's in its word is reached last (a time one
    // width on).
    void advanceCalendar()
    {
        const uint64_t from = clock & mask;
        const uint64_t nrWords = calendarBits.size();
        uint64_t w = from >> 6;
        uint64_t bits = calendarBits[w] & (~uint64_t(0) << (from & 63));
        while (bits == 0)
        {
            w = (w + 1) & (nrWords - 1);
            bits = calendarBits[w];
        }
        const uint64_t to = (w << 6) | static_cast<uint64_t>(std::countr_zero(bits));
        clock += (to - from) & mask;
    }

    // Bucket 0 holds the actors at the clock, bucket b > 0 those whose
    // time's highest bit different from the clock is bit b - 1.
    unsigned bucketOf(uint64_t time) const
    {
        const uint64_t x = time ^ clock;
        return x == 0 ? 0 : 64 - static_cast<unsigned>(std::countl_zero(x));
    }

    void spreadLowestBucket()
    {
        const unsigned b = static_cast<unsigned>(std::countr_zero(nonEmpty)) + 1;
        uint32_t a = heads[b];
        heads[b] = none;
        nonEmpty &= ~(uint64_t(1) << (b - 1));
        uint64_t smallest = timeOf[a];
        for (uint32_t k = a; k != none; k = next[k])
            smallest = timeOf[k] < smallest ? timeOf[k] : smallest;
        clock = smallest;
        // Every actor of the bucket lands in a lower one: they all share
        // the clock's bits above bit b - 1, and the new clock is one of them.
        while (a != none)
        {
            const uint32_t following = next[a];
            const unsigned to = bucketOf(timeOf[a]);
            next[a] = heads[to];
            heads[to] = a;
            if (to != 0)
                nonEmpty |= uint64_t(1) << (to - 1);
            a = following;
        }
    }

    // Per actor: the next actor in its bucket's list, and (radix) its time.
    std::vector<uint32_t> next;
    std::vector<uint64_t> timeOf;
    std::array<uint32_t, 65> heads{};
    // Bit b - 1 set: bucket b > 0 holds actors.
    uint64_t nonEmpty = 0;
    // Calendar: the list of each time modulo the width (mask + 1), and a
    // bit per bucket that holds actors.
    bool calendar = false;
    uint64_t mask = 0;
    std::vector<uint32_t> calendarHeads;
    std::vector<uint64_t> calendarBits;
    size_t count = 0;
    uint64_t clock = 0;
};

} // namespace SDF

#endif
