// States of the max-plus exploration. A state holds one first-in first-out
// ring buffer per channel of the decorated graph (channel i in FIFO i).
// Concrete states carry one time per token; symbolic states carry, per
// token, a max-plus vector of its delays from every initial token.
//
// A ring buffer has capacity + 1 slots so that full and empty differ. It
// checks neither overflow nor underflow: the exploration sizes every FIFO
// for the most tokens one iteration can put in it and fires an actor only
// when it is enabled.
//
// Offset and iteration count take no part in hashing, ordering or
// equality: two normalised states with the same tokens are one state.
#ifndef RYVO_SDF_ANALYSIS_MAXPLUS_MPSTATE_H
#define RYVO_SDF_ANALYSIS_MAXPLUS_MPSTATE_H

#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <vector>

#include "base/maxplus/mpmatrix.h"
#include "sdf/analysis/maxplus/mpdecoration.h"

namespace SDF
{
namespace MaxPlusAnalysis
{
// A time truncated toward zero to 64 bits, clamped to the 64-bit range
// (NaN gives 0), and reduced to its low 32 bits: the hash of one token time,
// defined for every double.
uint32_t hashTime(double t);

struct Token
{
    Token() = default;
    Token(MaxPlus::MPTime t) : time(t) {}
    MaxPlus::MPTime time = MaxPlus::MPTime(0.0);
};

class TokenFifo
{
public:
    explicit TokenFifo(unsigned int capacity = 0);

    unsigned int nrTokens() const;
    unsigned int slotCount() const { return static_cast<unsigned int>(slots.size()); }
    unsigned int getHead() const { return head; }
    unsigned int getTail() const { return tail; }

    void push(Token t);
    Token pop();
    void pushFront(Token t);
    Token popBack();
    // The i-th token from the head.
    Token get(unsigned int i) const { return slots[(head + i) % slots.size()]; }

    TokenFifo copy() const { return *this; }
    // Pops n (at least 1) tokens and returns the largest time.
    MaxPlus::MPTime popMax(unsigned int n);
    // Pops n tokens from the back and returns the smallest time; 0 for n 0.
    MaxPlus::MPTime popMin(unsigned int n);
    // The largest time present; 0 when empty.
    MaxPlus::MPTime max() const;

    void subtract(MaxPlus::MPTime t);
    // Position by position from each head: this time minus other's.
    TokenFifo minus(const TokenFifo &other) const;
    void addScaled(double x, const TokenFifo &other);
    void maxWith(MaxPlus::MPTime x, const TokenFifo &other);
    void average(const TokenFifo &other);
    void appendTo(MaxPlus::Vector &v) const;

    uint32_t hash() const;
    bool operator<(const TokenFifo &other) const;
    bool operator==(const TokenFifo &other) const;
    void print(std::ostream &out) const;

private:
    unsigned int back(unsigned int i) const { return i == 0 ? slotCount() - 1 : i - 1; }

    std::vector<Token> slots;
    unsigned int head = 0;
    unsigned int tail = 0;
};

class State
{
public:
    // nrChannels empty FIFOs of capacity 0, to be replaced by the
    // initial-state functions; offset 1e30, iteration count 0.
    explicit State(unsigned int nrChannels);

    State *copy() const { return new State(*this); }

    unsigned int nrChannels() const { return static_cast<unsigned int>(channels.size()); }
    TokenFifo &channel(unsigned int i) { return channels[i]; }
    const TokenFifo &channel(unsigned int i) const { return channels[i]; }

    MaxPlus::MPTime getOffset() const { return offset; }
    void setOffset(MaxPlus::MPTime t) { offset = t; }
    int getIterationCount() const { return iterationCount; }
    void setIterationCount(int n) { iterationCount = n; }

    bool isEnabled(const GraphDecoration::Actor &a) const;
    bool isEnabledBackward(const GraphDecoration::Actor &a) const;
    MaxPlus::MPTime consumeMax(const GraphDecoration::Port &p);
    // Pops n tokens; 0 for n 0.
    MaxPlus::MPTime consumeMax(const GraphDecoration::Port &p, unsigned int n);
    MaxPlus::MPTime consumeMin(const GraphDecoration::Port &p);
    void produce(const GraphDecoration::Port &p, MaxPlus::MPTime t);
    void produceFront(const GraphDecoration::Port &p, MaxPlus::MPTime t);

    // The largest FIFO maximum (an empty FIFO counts 0); 0 without channels.
    MaxPlus::MPTime maxTokenTime() const;
    // Takes maxTokenTime off every token and adds it to the offset.
    MaxPlus::MPTime normalize();
    State *minus(const State &other) const;
    void addScaled(double x, const State &other);
    void maxWith(MaxPlus::MPTime x, const State &other);
    void average(const State &other);
    // All token times, channel 0 first, head first; the caller owns it.
    MaxPlus::Vector *toVector() const;
    // The head of the first channel holding tokens; false when none has.
    bool firstToken(Token &t) const;

    uint32_t hash() const;
    // Throws "storing states of different sizes" for different channel counts.
    bool operator<(const State &other) const;
    bool operator==(const State &other) const;
    void print(std::ostream &out) const;

private:
    MaxPlus::MPTime offset = MaxPlus::MPTime();
    int iterationCount = 0;
    std::vector<TokenFifo> channels;
};

// A token of a symbolic state: entry k is the delay from initial token k,
// MP_MINUSINFINITY when it does not depend on it. Never changed once made;
// shared between the slots that hold it and released with the last one.
class SymbolicToken;
typedef std::shared_ptr<const SymbolicToken> SymbolicTokenPtr;

class SymbolicToken
{
public:
    explicit SymbolicToken(std::vector<MaxPlus::MPTime> entries) : entries(std::move(entries)) {}

    static SymbolicTokenPtr zero(unsigned int n);
    static SymbolicTokenPtr unit(unsigned int n, unsigned int k);

    unsigned int size() const { return static_cast<unsigned int>(entries.size()); }
    MaxPlus::MPTime get(unsigned int k) const { return entries[k]; }
    const std::vector<MaxPlus::MPTime> &getEntries() const { return entries; }

    SymbolicTokenPtr copy() const { return std::make_shared<SymbolicToken>(entries); }
    // Entry-wise maximum, as many entries as this token.
    SymbolicTokenPtr max(const SymbolicToken &other) const;
    SymbolicTokenPtr plus(MaxPlus::MPTime t) const;
    void print(std::ostream &out) const;

private:
    std::vector<MaxPlus::MPTime> entries;
};

class SymbolicTokenFifo
{
public:
    explicit SymbolicTokenFifo(unsigned int capacity = 0) : slots(capacity + 1) {}

    unsigned int nrTokens() const;
    const SymbolicTokenPtr &get(unsigned int i) const { return slots[(head + i) % slots.size()]; }
    // The same token n times at the tail.
    void push(const SymbolicTokenPtr &t, unsigned int n = 1);
    // Pops n tokens (at least one) and returns their entry-wise maximum.
    SymbolicTokenPtr popMax(unsigned int n);
    void print(std::ostream &out) const;

private:
    std::vector<SymbolicTokenPtr> slots;
    unsigned int head = 0;
    unsigned int tail = 0;
};

class SymbolicState
{
public:
    explicit SymbolicState(unsigned int nrChannels) : channels(nrChannels) {}

    unsigned int nrChannels() const { return static_cast<unsigned int>(channels.size()); }
    SymbolicTokenFifo &channel(unsigned int i) { return channels[i]; }

    bool isEnabled(const GraphDecoration::Actor &a) const;
    SymbolicTokenPtr consume(const GraphDecoration::Port &p);
    void produce(const GraphDecoration::Port &p, const SymbolicTokenPtr &t);
    unsigned int nrTokens() const;

    // Walk all tokens channel by channel, oldest first; none (null) at the end.
    SymbolicTokenPtr firstToken();
    SymbolicTokenPtr nextToken();
    void print(std::ostream &out) const;

private:
    std::vector<SymbolicTokenFifo> channels;
    unsigned int cursorChannel = 0;
    unsigned int cursorPosition = 0;
};

// An unbounded queue of tokens.
class TokenList
{
public:
    void push(MaxPlus::MPTime t) { tokens.emplace_back(t); }
    MaxPlus::MPTime pop();
    const Token &front() const { return tokens.front(); }
    TokenList *copy() const { return new TokenList(*this); }
    void subtract(MaxPlus::MPTime t);
    size_t size() const { return tokens.size(); }
    uint32_t hash() const;
    bool operator<(const TokenList &other) const;
    void print(std::ostream &out) const;

private:
    std::deque<Token> tokens;
};
} // namespace MaxPlusAnalysis
} // namespace SDF

#endif
