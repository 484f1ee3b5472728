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
// A number takes at most 10 bytes; room for several is made at once and
// they are written through a cursor, so the bytes go straight into the
// buffer without a check or a store of the length each.
class StateEncoder
{
public:
    void clear() { used = 0; }
    // Makes room for `count` more numbers after those committed; returns
    // where the next one goes.
    char *room(size_t count)
    {
        if (buffer.size() < used + 10 * count)
            buffer.resize(2 * (used + 10 * count));
        return buffer.data() + used;
    }
    // The numbers written up to `end` (from a pointer room() gave) belong to
    // the encoding.
    void commit(const char *end) { used = static_cast<size_t>(end - buffer.data()); }
    // Writes value at out, which has room for it; returns the position
    // after it.
    static char *write(char *out, uint64_t value)
    {
        while (value >= 0x80)
        {
            *out++ = static_cast<char>((value & 0x7f) | 0x80);
            value >>= 7;
        }
        *out++ = static_cast<char>(value);
        return out;
    }
    void put(uint64_t value) { commit(write(room(1), value)); }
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
