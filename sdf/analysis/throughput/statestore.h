// StateStore: the states that a self-timed state-space exploration keeps,
// one per completed iteration, in storing order. Each state is a compact
// byte string (unsigned LEB128 numbers, built with StateEncoder) appended to
// one arena behind its length; an open-addressing table of arena offsets
// finds an equal state by hashing in constant expected time.
//
// Invariants: no two stored states have equal encodings, and the first
// number of every encoding is the state's time since the state stored
// before it, so a cycle of stored states can be measured from the arena.
#ifndef RYVO_SDF_ANALYSIS_THROUGHPUT_STATESTORE_H
#define RYVO_SDF_ANALYSIS_THROUGHPUT_STATESTORE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SDF
{

// Builds one encoding in a buffer that keeps its capacity between states.
// A number takes at most 10 bytes; the room for it (or for several) is made
// before it is written, so the bytes go straight into the buffer.
class StateEncoder
{
public:
    void clear() { used = 0; }
    // Makes room for `count` more numbers, so that putReserved() can write
    // them without a check each.
    void reserve(size_t count)
    {
        if (buffer.size() < used + 10 * count)
            buffer.resize(2 * (used + 10 * count));
    }
    void put(uint64_t value)
    {
        reserve(1);
        putReserved(value);
    }
    void putReserved(uint64_t value)
    {
        char *out = buffer.data() + used;
        while (value >= 0x80)
        {
            *out++ = static_cast<char>((value & 0x7f) | 0x80);
            value >>= 7;
        }
        *out++ = static_cast<char>(value);
        used = static_cast<size_t>(out - buffer.data());
    }
    // Bytes written so far, and a way back to such a mark: keepIf(0, mark)
    // drops what was written since, keepIf(~0, mark) keeps it, without a
    // branch.
    size_t size() const { return used; }
    void keepIf(uint64_t keepMask, size_t mark) { used = mark + ((used - mark) & keepMask); }
    std::string_view bytes() const { return std::string_view(buffer.data(), used); }

private:
    std::vector<char> buffer;
    size_t used = 0;
};

// Reads back the numbers of an encoding; `pos` moves past what is read.
uint64_t decodeNumber(std::string_view bytes, size_t &pos);

class StateStore
{
public:
    StateStore();

    // Position of the stored state whose encoding equals `state`; when there
    // is none the state is stored and the result is `npos`.
    static constexpr uint64_t npos = ~uint64_t(0);
    uint64_t findOrStore(std::string_view state);

    // The number of states stored from position `from` on (one per
    // iteration) and the sum of their times: the cycle that closes when the
    // current state equals the one at `from`.
    void measureCycle(uint64_t from, uint64_t &states, uint64_t &time) const;

    void clear();
    uint64_t size() const { return count; }

private:
    std::string_view stateAt(uint64_t offset, uint64_t &next) const;
    void grow();

    // Each slot is 0 (empty) or (arena offset + 1) in the low 40 bits with
    // the high 24 bits of the state's hash as a tag.
    std::vector<uint64_t> table;
    std::string arena;
    uint64_t count;
};

} // namespace SDF

#endif
