// Concrete and symbolic exploration states.
#include "sdf/analysis/maxplus/mpstate.h"

#include <cmath>

#include "base/exception/exception.h"

using MaxPlus::MP_MINUSINFINITY;
using MaxPlus::MPTime;

namespace SDF
{
namespace MaxPlusAnalysis
{
// Only the whole part counts, so 2.25 and 2.75 hash alike as 2; callers that must tell them apart
// compare the times as doubles. Equal times hash equally, which keeps the hashes in line with
// operator==.
uint32_t hashTime(double t)
{
    // Converting a double outside the 64-bit range is undefined; -1e30
    // (minus infinity) and the default time 1e30 both occur in states.
    int64_t v;
    // NaN goes first because both range tests below are false for it and it would reach the cast.
    // The upper test uses >= since the literal rounds to 2^63 as a double, one beyond INT64_MAX.
    if (std::isnan(t))
        v = 0;
    else if (t >= 9223372036854775807.0)
        v = INT64_MAX;
    else if (t <= -9223372036854775808.0)
        v = INT64_MIN;
    else
        v = static_cast<int64_t>(t);
    // Going through unsigned types makes the cut to 32 bits a plain modulo: -1 becomes 4294967295,
    // and the clamped INT64_MIN becomes 0, the same hash as time 0.
    return static_cast<uint32_t>(static_cast<uint64_t>(v));
}

// ---- TokenFifo -------------------------------------------------------------

TokenFifo::TokenFifo(unsigned int capacity) : slots(static_cast<size_t>(capacity) + 1) {}

unsigned int TokenFifo::nrTokens() const
{
    // Equal indices mean empty. Once tail has wrapped below head, the slot count is added back:
    // with 4 slots, head 3 and tail 1 the result is 1 + 4 - 3 = 2, the tokens in slots 3 and 0.
    return tail >= head ? tail - head : tail + slotCount() - head;
}

// Tail is the next free slot, so the token is written before tail moves. A push into a full ring
// would bring tail onto head and make the ring count as empty.
void TokenFifo::push(Token t)
{
    slots[tail] = t;
    tail = (tail + 1) % slotCount();
}

// The slot keeps its old value until a later push overwrites it. That does no harm to hashing and
// comparing, which read positions counted from head and not raw slots.
Token TokenFifo::pop()
{
    Token t = slots[head];
    head = (head + 1) % slotCount();
    return t;
}

// Mirror image of push: head names an occupied slot, so it must step back before the write. This
// undoes a pop when firing backward.
void TokenFifo::pushFront(Token t)
{
    head = back(head);
    slots[head] = t;
}

// Tail is one past the newest token, so it steps back first and then reads.
Token TokenFifo::popBack()
{
    tail = back(tail);
    return slots[tail];
}

// The first pop seeds the maximum and happens before the loop, which is why n must be at least 1.
MPTime TokenFifo::popMax(unsigned int n)
{
    MPTime m = pop().time;
    for (unsigned int i = 1; i < n; i++)
        m = MPTime::max(m, pop().time);
    return m;
}

// Takes the newest tokens, the ones a forward firing would have pushed last, so that a backward
// firing can remove them again.
MPTime TokenFifo::popMin(unsigned int n)
{
    if (n == 0)
        return MPTime(0.0);
    MPTime m = popBack().time;
    for (unsigned int i = 1; i < n; i++)
        m = MPTime::min(m, popBack().time);
    return m;
}

MPTime TokenFifo::max() const
{
    const unsigned int n = nrTokens();
    if (n == 0)
        return MPTime(0.0);
    // Seeded with a token and not with 0, so negative maxima survive: times -5 and -3 give -3.
    MPTime m = get(0).time;
    for (unsigned int i = 1; i < n; i++)
        m = MPTime::max(m, get(i).time);
    return m;
}

void TokenFifo::subtract(MPTime t)
{
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
    {
        Token &k = slots[(head + i) % slotCount()];
        k.time = k.time - t;
    }
}

// The result starts as a copy and so keeps this ring's head, tail and capacity. Each ring is read
// from its own head, so the two may be rotated differently; other must hold at least as many
// tokens as this one.
TokenFifo TokenFifo::minus(const TokenFifo &other) const
{
    TokenFifo r = *this;
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
        r.slots[(head + i) % slotCount()].time = get(i).time - other.get(i).time;
    return r;
}

// Works in place, position by position from each head: a token at 4 with x 0.5 and other's token
// at 6 becomes 7.
void TokenFifo::addScaled(double x, const TokenFifo &other)
{
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
    {
        Token &k = slots[(head + i) % slotCount()];
        k.time = k.time + x * other.get(i).time;
    }
}

// Max-plus counterpart of addScaled, where adding x plays the part of scaling and max the part of
// adding: a token at 4 with x 2 and other's token at 3 becomes max(4, 5) = 5.
void TokenFifo::maxWith(MPTime x, const TokenFifo &other)
{
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
    {
        Token &k = slots[(head + i) % slotCount()];
        k.time = MPTime::max(k.time, x + other.get(i).time);
    }
}

void TokenFifo::average(const TokenFifo &other)
{
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
    {
        Token &k = slots[(head + i) % slotCount()];
        k.time = 0.5 * k.time + 0.5 * other.get(i).time;
    }
}

// Writing at index getSize() extends the vector by one, so successive FIFOs line up one after
// another in the same vector.
void TokenFifo::appendTo(MaxPlus::Vector &v) const
{
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
        v.put(v.getSize(), get(i).time);
}

uint32_t TokenFifo::hash() const
{
    uint32_t h = 0;
    // The factor makes token order count: times 1, 2 give 23 * 1 + 2 = 25, while 2, 1 give 47.
    // Walking from the head makes the hash independent of where the ring happens to start.
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
        h = 23u * h + hashTime(double(get(i).time));
    return h;
}

// Capacity decides first, then the first position from the head where the times differ, so times
// 1, 5 come before 1, 7.
bool TokenFifo::operator<(const TokenFifo &other) const
{
    if (slotCount() != other.slotCount())
        return slotCount() < other.slotCount();
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
    {
        const double a = double(get(i).time), b = double(other.get(i).time);
        if (a != b)
            return a < b;
    }
    return false;
}

// Heads may sit at different slots in equal rings, because get counts from each ring's own head.
bool TokenFifo::operator==(const TokenFifo &other) const
{
    if (slotCount() != other.slotCount())
        return false;
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
        if (double(get(i).time) != double(other.get(i).time))
            return false;
    return true;
}

void TokenFifo::print(std::ostream &out) const
{
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
        out << double(get(i).time) << " ";
}

// ---- State -----------------------------------------------------------------

State::State(unsigned int nrChannels) : channels(nrChannels, TokenFifo(0)) {}

// A port finds its FIFO through the channel index, so the state must have been built for the same
// decorated graph. An actor without input ports is enabled at all times.
bool State::isEnabled(const GraphDecoration::Actor &a) const
{
    for (const GraphDecoration::Port *p : a.inputPorts)
        if (channels[p->channel->index].nrTokens() < p->rate)
            return false;
    return true;
}

// A backward firing takes back what the actor produced, so the output channels must hold enough
// tokens. It goes with consumeMin and produceFront as isEnabled goes with consumeMax and produce.
bool State::isEnabledBackward(const GraphDecoration::Actor &a) const
{
    for (const GraphDecoration::Port *p : a.outputPorts)
        if (channels[p->channel->index].nrTokens() < p->rate)
            return false;
    return true;
}

// Gives the time at which the last of the needed tokens is available, before which the firing
// cannot start.
MPTime State::consumeMax(const GraphDecoration::Port &p)
{
    return channels[p.channel->index].popMax(p.rate);
}

MPTime State::consumeMax(const GraphDecoration::Port &p, unsigned int n)
{
    // Needed because popMax pops one token even when asked for none.
    if (n == 0)
        return MPTime(0.0);
    return channels[p.channel->index].popMax(n);
}

MPTime State::consumeMin(const GraphDecoration::Port &p)
{
    return channels[p.channel->index].popMin(p.rate);
}

void State::produce(const GraphDecoration::Port &p, MPTime t)
{
    TokenFifo &f = channels[p.channel->index];
    for (unsigned int i = 0; i < p.rate; i++)
        f.push(Token(t));
}

// Puts tokens back at the head, where a forward firing would have consumed them.
void State::produceFront(const GraphDecoration::Port &p, MPTime t)
{
    TokenFifo &f = channels[p.channel->index];
    for (unsigned int i = 0; i < p.rate; i++)
        f.pushFront(Token(t));
}

MPTime State::maxTokenTime() const
{
    if (channels.empty())
        return MPTime(0.0);
    // An empty channel contributes 0, so one channel with maximum -4 beside an empty one gives 0,
    // not -4.
    MPTime m = channels[0].max();
    for (size_t i = 1; i < channels.size(); i++)
        m = MPTime::max(m, channels[i].max());
    return m;
}

// The maximum is taken before any token changes, then moved into the offset so that absolute time
// is kept: tokens 3 and 8 with offset 10 become -5 and 0 with offset 18, and 8 is returned.
MPTime State::normalize()
{
    const MPTime m = maxTokenTime();
    for (TokenFifo &f : channels)
        f.subtract(m);
    offset = offset + m;
    return m;
}

// The caller owns the result. It keeps this state's offset and iteration count; only token times
// are subtracted, and other needs at least as many channels.
State *State::minus(const State &other) const
{
    auto *r = new State(*this);
    for (size_t i = 0; i < channels.size(); i++)
        r->channels[i] = channels[i].minus(other.channels[i]);
    return r;
}

void State::addScaled(double x, const State &other)
{
    for (size_t i = 0; i < channels.size(); i++)
        channels[i].addScaled(x, other.channels[i]);
}

// Offsets are left out on both sides: only token times are combined, so a caller who needs
// absolute times must put the difference into x.
void State::maxWith(MPTime x, const State &other)
{
    for (size_t i = 0; i < channels.size(); i++)
        channels[i].maxWith(x, other.channels[i]);
}

void State::average(const State &other)
{
    for (size_t i = 0; i < channels.size(); i++)
        channels[i].average(other.channels[i]);
}

MaxPlus::Vector *State::toVector() const
{
    auto *v = new MaxPlus::Vector(0);
    for (const TokenFifo &f : channels)
        f.appendTo(*v);
    return v;
}

// Leaves t untouched when it returns false.
bool State::firstToken(Token &t) const
{
    for (const TokenFifo &f : channels)
        if (f.nrTokens() > 0)
        {
            t = f.get(0);
            return true;
        }
    return false;
}

// The factor makes channel order count, as the one in TokenFifo::hash does for tokens.
uint32_t State::hash() const
{
    uint32_t h = 0;
    for (const TokenFifo &f : channels)
        h = 31u * h + f.hash();
    return h;
}

bool State::operator<(const State &other) const
{
    if (channels.size() != other.channels.size())
        throw CException("storing states of different sizes");
    for (size_t i = 0; i < channels.size(); i++)
    {
        // Both directions are tested because a false result alone does not tell equal from
        // greater; only equal channels let the next one decide.
        if (channels[i] < other.channels[i])
            return true;
        if (other.channels[i] < channels[i])
            return false;
    }
    return false;
}

bool State::operator==(const State &other) const
{
    if (channels.size() != other.channels.size())
        return false;
    for (size_t i = 0; i < channels.size(); i++)
        if (!(channels[i] == other.channels[i]))
            return false;
    return true;
}

void State::print(std::ostream &out) const
{
    for (const TokenFifo &f : channels)
        f.print(out);
}

// ---- SymbolicToken ---------------------------------------------------------

SymbolicTokenPtr SymbolicToken::zero(unsigned int n)
{
    return std::make_shared<SymbolicToken>(std::vector<MPTime>(n, MPTime(0.0)));
}

// Stands for initial token k itself: delay 0 from k and no dependence on the others. With n 3 and
// k 1 the entries are minus infinity, 0, minus infinity. k must be below n.
SymbolicTokenPtr SymbolicToken::unit(unsigned int n, unsigned int k)
{
    std::vector<MPTime> e(n, MP_MINUSINFINITY);
    e[k] = MPTime(0.0);
    return std::make_shared<SymbolicToken>(std::move(e));
}

SymbolicTokenPtr SymbolicToken::max(const SymbolicToken &other) const
{
    std::vector<MPTime> e(entries.size());
    for (size_t i = 0; i < entries.size(); i++)
        e[i] = double(other.entries[i]) < double(entries[i]) ? entries[i] : other.entries[i];
    return std::make_shared<SymbolicToken>(std::move(e));
}

// Makes a new token, since other slots may share this one.
SymbolicTokenPtr SymbolicToken::plus(MPTime t) const
{
    std::vector<MPTime> e(entries.size());
    for (size_t i = 0; i < entries.size(); i++)
        e[i] = entries[i] + t;
    return std::make_shared<SymbolicToken>(std::move(e));
}

void SymbolicToken::print(std::ostream &out) const
{
    out << "SymbolicToken<";
    for (MPTime e : entries)
    {
        // Any negative entry prints as -infty, not just minus infinity.
        if (double(e) >= 0)
            out << double(e);
        else
            out << "-infty";
        out << ";";
    }
    out << ">";
}

// ---- SymbolicTokenFifo -----------------------------------------------------

unsigned int SymbolicTokenFifo::nrTokens() const
{
    const auto slotCount = static_cast<unsigned int>(slots.size());
    return tail >= head ? tail - head : tail + slotCount - head;
}

// The n slots share one token through its pointer; no entries are copied. popMax makes use of
// this.
void SymbolicTokenFifo::push(const SymbolicTokenPtr &t, unsigned int n)
{
    const size_t slotCount = slots.size();
    for (unsigned int i = 0; i < n; i++)
    {
        slots[tail] = t;
        tail = static_cast<unsigned int>((tail + 1) % slotCount);
    }
}

SymbolicTokenPtr SymbolicTokenFifo::popMax(unsigned int n)
{
    const size_t slotCount = slots.size();
    // Moving the pointer out empties the slot, so the ring does not keep a consumed token alive.
    auto take = [&] {
        SymbolicTokenPtr t = std::move(slots[head]);
        head = static_cast<unsigned int>((head + 1) % slotCount);
        return t;
    };
    SymbolicTokenPtr first = take();
    if (n <= 1)
        return first; // tokens never change, so the token itself serves as its copy
    // One accumulator for all popped tokens: no intermediate tokens.
    std::vector<MPTime> acc = first->getEntries();
    for (unsigned int i = 1; i < n; i++)
    {
        SymbolicTokenPtr t = take();
        // Slots filled by one push hold the same pointer, and a maximum with itself changes
        // nothing. Popping 3 tokens of one firing thus compares no entries at all.
        if (t == first)
            continue;
        const std::vector<MPTime> &e = t->getEntries();
        for (size_t k = 0; k < acc.size(); k++)
            if (double(acc[k]) < double(e[k]))
                acc[k] = e[k];
    }
    return std::make_shared<SymbolicToken>(std::move(acc));
}

void SymbolicTokenFifo::print(std::ostream &out) const
{
    for (unsigned int i = 0, n = nrTokens(); i < n; i++)
        get(i)->print(out);
}

// ---- SymbolicState ---------------------------------------------------------

bool SymbolicState::isEnabled(const GraphDecoration::Actor &a) const
{
    for (const GraphDecoration::Port *p : a.inputPorts)
        if (channels[p->channel->index].nrTokens() < p->rate)
            return false;
    return true;
}

SymbolicTokenPtr SymbolicState::consume(const GraphDecoration::Port &p)
{
    return channels[p.channel->index].popMax(p.rate);
}

void SymbolicState::produce(const GraphDecoration::Port &p, const SymbolicTokenPtr &t)
{
    channels[p.channel->index].push(t, p.rate);
}

unsigned int SymbolicState::nrTokens() const
{
    unsigned int n = 0;
    for (const SymbolicTokenFifo &f : channels)
        n += f.nrTokens();
    return n;
}

// Restarts the walk. The cursor lives in the state, so only one walk can run at a time, and tokens
// should not be consumed or produced during it.
SymbolicTokenPtr SymbolicState::firstToken()
{
    cursorChannel = 0;
    cursorPosition = 0;
    return nextToken();
}

SymbolicTokenPtr SymbolicState::nextToken()
{
    // Empty channels are skipped by moving on to the next one. After the last channel the cursor
    // stays at the end, so further calls keep returning null until firstToken.
    while (cursorChannel < channels.size())
    {
        const SymbolicTokenFifo &f = channels[cursorChannel];
        if (cursorPosition < f.nrTokens())
            return f.get(cursorPosition++);
        cursorChannel++;
        cursorPosition = 0;
    }
    return nullptr;
}

void SymbolicState::print(std::ostream &out) const
{
    out << "SymbolicState<";
    for (const SymbolicTokenFifo &f : channels)
    {
        f.print(out);
        out << "; ";
    }
    out << ">";
}

// ---- TokenList -------------------------------------------------------------

MPTime TokenList::pop()
{
    // The list must not be empty; there is no check here.
    MPTime t = tokens.front().time;
    tokens.pop_front();
    return t;
}

void TokenList::subtract(MPTime t)
{
    for (Token &k : tokens)
        k.time = k.time - t;
}

uint32_t TokenList::hash() const
{
    uint32_t h = 0;
    for (const Token &k : tokens)
        h = 23u * h + hashTime(double(k.time));
    return h;
}

bool TokenList::operator<(const TokenList &other) const
{
    // Length decides before any time does, so the list 9 comes before 1, 2. It also lets the loop
    // below index both lists with one bound.
    if (tokens.size() != other.tokens.size())
        return tokens.size() < other.tokens.size();
    for (size_t i = 0; i < tokens.size(); i++)
    {
        const double a = double(tokens[i].time), b = double(other.tokens[i].time);
        if (a != b)
            return a < b;
    }
    return false;
}

void TokenList::print(std::ostream &out) const
{
    for (const Token &k : tokens)
        out << double(k.time) << " ";
}
} // namespace MaxPlusAnalysis
} // namespace SDF
