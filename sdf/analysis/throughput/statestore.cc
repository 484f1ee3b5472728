// StateStore: hashing store of encoded states in an arena (see the header).
#include "sdf/analysis/throughput/statestore.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "base/exception/exception.h"

namespace SDF
{

namespace
{
// Appends each new state to one byte arena behind its length and remembers its position in a hash
// table that is probed linearly. A lookup compares tags first and bytes only when these agree; it
// returns the earlier position or stores the state. Records lie in storing order, so measureCycle
// can walk from a returned position to the end of the arena.
constexpr unsigned offsetBits = 40;
constexpr uint64_t offsetMask = (uint64_t(1) << offsetBits) - 1;
constexpr size_t initialSlots = 64;

uint64_t hashOf(std::string_view bytes)
{
    return std::hash<std::string_view>()(bytes);
}

uint64_t tagOf(uint64_t hash)
{
    return hash >> offsetBits;
}
} // namespace

uint64_t decodeNumber(std::string_view bytes, size_t &pos)
{
    uint64_t value = 0;
    unsigned shift = 0;
    while (pos < bytes.size())
    {
        const uint8_t b = static_cast<uint8_t>(bytes[pos++]);
        value |= uint64_t(b & 0x7f) << shift;
        if ((b & 0x80) == 0)
            break;
        shift += 7;
    }
    return value;
}

StateStore::StateStore() : table(initialSlots, 0), count(0)
{
}

void StateStore::clear()
{
    arena.clear();
    count = 0;
    if (table.size() > initialSlots)
        table.assign(initialSlots, 0);
    else
        std::fill(table.begin(), table.end(), 0);
}

std::string_view StateStore::stateAt(uint64_t offset, uint64_t &next) const
{
    const std::string_view all(arena);
    size_t pos = offset;
    const uint64_t length = decodeNumber(all, pos);
    next = pos + length;
    return all.substr(pos, length);
}

uint64_t StateStore::findOrStore(std::string_view state)
{
    const uint64_t hash = hashOf(state);
    const uint64_t tag = tagOf(hash);
    // Works as a modulo because the table starts at 64 slots and only doubles, so its size stays a
    // power of two.
    const size_t mask = table.size() - 1;
    size_t i = hash & mask;
    while (table[i] != 0)
    {
        const uint64_t slot = table[i];
        if ((slot >> offsetBits) == tag)
        {
            const uint64_t offset = (slot & offsetMask) - 1;
            uint64_t next;
            const std::string_view stored = stateAt(offset, next);
            if (stored.size() == state.size() && std::memcmp(stored.data(), state.data(), state.size()) == 0)
                return offset;
        }
        i = (i + 1) & mask;
    }

    const uint64_t offset = arena.size();
    // The position plus 1 has to fit in 40 bits, or it would spill into the tag. The plus 1 keeps
    // the record at position 0 distinct from an empty slot.
    if (offset + 1 > offsetMask)
        throw CException("The state space holds more states than the state store can address.");
    uint64_t length = state.size();
    // Low seven bits go first, with the high bit set while more follow: length 200 becomes the
    // bytes 0xC8, 0x01.
    while (length >= 0x80)
    {
        arena.push_back(static_cast<char>((length & 0x7f) | 0x80));
        length >>= 7;
    }
    arena.push_back(static_cast<char>(length));
    arena.append(state.data(), state.size());
    table[i] = (offset + 1) | (tag << offsetBits);
    count++;
    // Keep the load at most 3/4 so that probe sequences stay short.
    if (count * 4 > table.size() * 3)
        grow();
    return npos;
}

void StateStore::grow()
{
    std::vector<uint64_t> old(table.size() * 2, 0);
    old.swap(table);
    const size_t mask = table.size() - 1;
    for (uint64_t slot : old)
    {
        if (slot == 0)
            continue;
        uint64_t next;
        const std::string_view stored = stateAt((slot & offsetMask) - 1, next);
        // The slot keeps only the top 24 bits of the hash, so the start index is recomputed from
        // the stored bytes. The slot value itself does not depend on the table size and moves
        // unchanged.
        size_t i = hashOf(stored) & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = slot;
    }
}

void StateStore::measureCycle(uint64_t from, uint64_t &states, uint64_t &time) const
{
    states = 0;
    time = 0;
    uint64_t offset = from;
    while (offset < arena.size())
    {
        uint64_t next;
        const std::string_view stored = stateAt(offset, next);
        size_t pos = 0;
        // The time of the state at `from` counts too: the recurring state has the same encoding,
        // so this number also stands for the last step back to it.
        time += decodeNumber(stored, pos);
        states++;
        offset = next;
    }
}

} // namespace SDF
