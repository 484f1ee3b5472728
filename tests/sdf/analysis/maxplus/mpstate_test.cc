// Token buffers, concrete and symbolic states of the max-plus exploration.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "base/exception/exception.h"
#include "sdf/analysis/maxplus/mpstate.h"
#include "tests/test_util.h"

using namespace SDF::MaxPlusAnalysis;
using MaxPlus::MP_MINUSINFINITY;
using MaxPlus::MPTime;
using testutil::errorOf;

namespace
{
std::string printed(const TokenFifo &f)
{
    std::ostringstream out;
    f.print(out);
    return out.str();
}

// Accepts any type with a print(std::ostream &) member. The expected strings below include the
// blank that follows each printed time.
template <class T> std::string printedOf(const T &x)
{
    std::ostringstream out;
    x.print(out);
    return out.str();
}

// A state whose channel i holds the given times, each FIFO of capacity 4.
std::unique_ptr<State> stateOf(std::initializer_list<std::initializer_list<double>> channels)
{
    auto s = std::make_unique<State>(static_cast<unsigned int>(channels.size()));
    unsigned int i = 0;
    for (const auto &c : channels)
    {
        // Each channel gets a FIFO with room before anything is pushed, so a channel's list may
        // hold at most four times.
        s->channel(i) = TokenFifo(4);
        for (double t : c)
            s->channel(i).push(Token(MPTime(t)));
        i++;
    }
    return s;
}
} // namespace

// Capacity 3 uses four slots, so a full buffer still has its head and tail apart. Times 1, 2 and 3
// fill slots 0 to 2; the pop moves the head to 1, and 4 goes into slot 3, which wraps the tail to
// 0. After popBack frees slot 3, pushFront steps the head back to slot 0 for the 9.
TEST(TokenFifoTest, RingBufferWrapsAround)
{
    TokenFifo f(3);
    f.push(Token(1));
    f.push(Token(2));
    f.push(Token(3));
    EXPECT_EQ(double(f.pop().time), 1.0);
    f.push(Token(4));
    EXPECT_EQ(f.nrTokens(), 3u);
    EXPECT_EQ(f.slotCount(), 4u);
    EXPECT_EQ(f.getHead(), 1u);
    EXPECT_EQ(f.getTail(), 0u);
    EXPECT_EQ(printed(f), "2 3 4 ");
    EXPECT_EQ(double(f.popBack().time), 4.0);
    f.pushFront(Token(9));
    EXPECT_EQ(printed(f), "9 2 3 ");
    EXPECT_EQ(f.getHead(), 0u);
}

TEST(TokenFifoTest, PopExtremesAndMax)
{
    TokenFifo f(4);
    // The maximum of an empty FIFO is 0, not minus infinity; State::normalize shows the same rule
    // for an empty channel.
    EXPECT_EQ(double(f.max()), 0.0);
    for (double t : {-3.0, 5.0, 1.0, -7.0})
        f.push(Token(t));
    EXPECT_EQ(double(f.max()), 5.0);
    // Popping zero tokens gives 0 and leaves the queue as it was.
    EXPECT_EQ(double(f.popMin(0)), 0.0);
    EXPECT_EQ(double(f.popMin(2)), -7.0); // pops -7 and 1 from the back
    // popMax takes from the front, unlike popMin: -3 and 5 are the two tokens left, and both go.
    EXPECT_EQ(double(f.popMax(2)), 5.0);
    EXPECT_EQ(f.nrTokens(), 0u);
}

TEST(TokenFifoTest, HashTruncatesAndStaysDefinedForHugeTimes)
{
    TokenFifo f(2);
    f.push(Token(1.7));
    f.push(Token(-2.5));
    // Times are truncated toward zero before they are combined, so 1.7 counts as 1 and -2.5 as -2.
    // TokenListTest expects the same 21 for the same times.
    EXPECT_EQ(f.hash(), 21u);

    // Minus infinity and the default start time are outside the 64-bit
    // range: they hash to the clamped values, never through an undefined
    // conversion (the sanitizer build would stop here).
    EXPECT_EQ(hashTime(-1e30), static_cast<uint32_t>(static_cast<uint64_t>(INT64_MIN)));
    // The low 32 bits of INT64_MAX are all ones, while those of INT64_MIN are 0, so minus infinity
    // and NaN share the hash 0.
    EXPECT_EQ(hashTime(1e30), static_cast<uint32_t>(INT64_MAX));
    EXPECT_EQ(hashTime(std::nan("")), 0u);
    EXPECT_EQ(hashTime(-2.9), static_cast<uint32_t>(-2));
    TokenFifo g(1);
    g.push(Token(MP_MINUSINFINITY));
    EXPECT_EQ(g.hash(), hashTime(-1e30));
}

TEST(TokenFifoTest, PositionWiseArithmetic)
{
    TokenFifo a(3), b(3);
    a.push(Token(0)); // move a's head so that positions differ from slots
    a.pop();
    for (double t : {1.0, 4.0})
        a.push(Token(t));
    // This leaves a holding 4 and 6 from slot 2 on, while b holds 2 and 3 from slot 0. An
    // operation that paired slots instead of queue positions would give other results below.
    a.pop();
    a.push(Token(6));
    for (double t : {2.0, 3.0})
        b.push(Token(t));
    EXPECT_EQ(printed(a.minus(b)), "2 3 ");
    // The operations from here on change c in place, so each starts from a fresh copy of a.
    // addScaled gives 4 + 2*2 = 8 and 6 + 2*3 = 12.
    TokenFifo c = a.copy();
    c.addScaled(2, b);
    EXPECT_EQ(printed(c), "8 12 ");
    c = a.copy();
    // Each time becomes the maximum of itself and b's time plus 3: max(4, 5) = 5 and max(6, 6) =
    // 6.
    c.maxWith(MPTime(3), b);
    EXPECT_EQ(printed(c), "5 6 ");
    c = a.copy();
    c.average(b);
    EXPECT_EQ(printed(c), "3 4.5 ");
    c.subtract(MPTime(1));
    EXPECT_EQ(printed(c), "2 3.5 ");
    MaxPlus::Vector v(0);
    c.appendTo(v);
    EXPECT_EQ(v.getSize(), 2u);
    EXPECT_EQ(double(v.get(1)), 3.5);
}

// Capacity is compared before contents, so two empty FIFOs of different capacity are neither equal
// nor equivalent in order. Both directions are checked because a strict order must not hold both
// ways, nor between a FIFO and its copy.
TEST(TokenFifoTest, OrderByCapacityThenTimes)
{
    TokenFifo small(1), big(2);
    EXPECT_TRUE(small < big);
    EXPECT_FALSE(big < small);
    EXPECT_FALSE(small == big);
    TokenFifo x(2), y(2);
    x.push(Token(1));
    x.push(Token(2));
    y.push(Token(1));
    y.push(Token(3));
    EXPECT_TRUE(x < y);
    EXPECT_FALSE(y < x);
    EXPECT_FALSE(x == y);
    EXPECT_FALSE(x < x.copy());
    EXPECT_TRUE(x == x.copy());
}

TEST(StateTest, Normalize)
{
    auto s = stateOf({{3, 5}, {}});
    // A new state has offset 1e30, as checked at the end of this test, so it is set to 0 before
    // the shift is measured. The largest time, 5, is subtracted from the tokens and appears in the
    // offset: 3 and 5 become -2 and 0.
    s->setOffset(MPTime(0));
    EXPECT_EQ(double(s->normalize()), 5.0);
    EXPECT_EQ(printedOf(*s), "-2 0 ");
    EXPECT_EQ(double(s->getOffset()), 5.0);

    auto t = stateOf({{-4}, {}});
    t->setOffset(MPTime(0));
    EXPECT_EQ(double(t->normalize()), 0.0); // the empty channel counts as 0
    EXPECT_EQ(printedOf(*t), "-4 ");
    EXPECT_EQ(double(t->getOffset()), 0.0);

    EXPECT_EQ(double(State(0).maxTokenTime()), 0.0);
    EXPECT_EQ(double(State(0).getOffset()), 1e30);
}

TEST(StateTest, OffsetAndIterationsTakeNoPartInIdentity)
{
    auto a = stateOf({{1, 2}, {3}});
    auto b = stateOf({{1, 2}, {3}});
    a->setOffset(MPTime(7));
    a->setIterationCount(3);
    b->setOffset(MPTime(12));
    b->setIterationCount(9);
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(*a < *b);
    EXPECT_FALSE(*b < *a);
    EXPECT_TRUE(*a == *b);

    auto c = stateOf({{1, 2}, {4}});
    EXPECT_TRUE(*a < *c);
    EXPECT_FALSE(*a == *c);

    auto d = stateOf({{1}});
    // Ordering states with different numbers of channels is an error, whereas equality just
    // answers false.
    EXPECT_EQ(errorOf([&] { (void)(*a < *d); }), "storing states of different sizes");
    EXPECT_FALSE(*a == *d);

    // The copy keeps the offset and iteration count although comparison ignores them, so equality
    // alone would not show their loss.
    std::unique_ptr<State> copy(a->copy());
    EXPECT_EQ(double(copy->getOffset()), 7.0);
    EXPECT_EQ(copy->getIterationCount(), 3);
    EXPECT_TRUE(*copy == *a);
}

TEST(StateTest, PortsAndVectors)
{
    SDF::MaxPlusAnalysis::GraphDecoration::Channel c0, c1;
    c0.index = 0;
    c1.index = 1;
    // A port is its rate and its channel: a firing takes two tokens from channel 0 and puts three
    // on channel 1. Forward enabling looks at the input channels, backward enabling at the output
    // channels.
    SDF::MaxPlusAnalysis::GraphDecoration::Port in{2, &c0}, out{3, &c1};
    SDF::MaxPlusAnalysis::GraphDecoration::Actor a;
    a.inputPorts.push_back(&in);
    a.outputPorts.push_back(&out);

    auto s = stateOf({{4}, {}});
    EXPECT_FALSE(s->isEnabled(a));
    EXPECT_FALSE(s->isEnabledBackward(a));
    s->channel(0).push(Token(6));
    EXPECT_TRUE(s->isEnabled(a));
    EXPECT_EQ(double(s->consumeMax(in)), 6.0);
    s->produce(out, MPTime(8));
    EXPECT_TRUE(s->isEnabledBackward(a));
    EXPECT_EQ(printedOf(*s), "8 8 8 ");
    // These two calls undo a firing: two tokens go back to the front of the input channel, and the
    // three produced ones are taken off the output channel.
    s->produceFront(in, MPTime(1));
    EXPECT_EQ(double(s->consumeMin(out)), 8.0);
    EXPECT_EQ(printedOf(*s), "1 1 ");
    s->produce(out, MPTime(2));

    std::unique_ptr<MaxPlus::Vector> v(s->toVector());
    // Channels are laid end to end, oldest token first: 1, 1, 2, 2, 2.
    ASSERT_EQ(v->getSize(), 5u);
    EXPECT_EQ(double(v->get(1)), 1.0);
    EXPECT_EQ(double(v->get(4)), 2.0);
    Token t;
    EXPECT_TRUE(s->firstToken(t));
    EXPECT_EQ(double(t.time), 1.0);
    EXPECT_FALSE(stateOf({{}, {}})->firstToken(t));
    // An explicit count replaces the port's rate; consuming nothing gives 0.
    EXPECT_EQ(double(s->consumeMax(in, 0)), 0.0);
}

TEST(SymbolicTokenTest, UnitPlusMaxAndPrint)
{
    // A unit token has 0 at its own index and minus infinity elsewhere, so it depends on one
    // initial token. Adding a time shifts the finite entries.
    SymbolicTokenPtr u = SymbolicToken::unit(3, 1);
    EXPECT_EQ(printedOf(*u), "SymbolicToken<-infty;0;-infty;>");
    EXPECT_EQ(printedOf(*u->plus(MPTime(2.5))), "SymbolicToken<-infty;2.5;-infty;>");
    EXPECT_EQ(printedOf(*SymbolicToken::zero(2)), "SymbolicToken<0;0;>");

    SymbolicToken a({MPTime(0), MP_MINUSINFINITY});
    SymbolicToken b({MP_MINUSINFINITY, MPTime(4)});
    SymbolicTokenPtr m = a.max(b);
    EXPECT_EQ(double(m->get(0)), 0.0);
    EXPECT_EQ(double(m->get(1)), 4.0);
    EXPECT_EQ(double(u->plus(MPTime(3))->get(0)), -1e30); // minus infinity stays
}

// firstToken sets the cursor and nextToken moves it on, skipping the empty channel 1 and ending
// with nullptr. The comparisons are between pointers, so the very tokens pushed must come back.
TEST(SymbolicStateTest, CursorWalksChannelsOldestFirst)
{
    SymbolicState s(3);
    for (unsigned int c = 0; c < 3; c++)
        s.channel(c) = SymbolicTokenFifo(2);
    SymbolicTokenPtr t0 = SymbolicToken::unit(3, 0), t1 = SymbolicToken::unit(3, 1), t2 = SymbolicToken::unit(3, 2);
    s.channel(0).push(t0);
    s.channel(0).push(t1);
    s.channel(2).push(t2);
    EXPECT_EQ(s.nrTokens(), 3u);
    EXPECT_EQ(s.firstToken(), t0);
    EXPECT_EQ(s.nextToken(), t1);
    EXPECT_EQ(s.nextToken(), t2);
    EXPECT_EQ(s.nextToken(), nullptr);
    EXPECT_EQ(SymbolicState(0).firstToken(), nullptr);
}

TEST(SymbolicStateTest, PopMaxAndPrint)
{
    SymbolicTokenFifo f(3);
    f.push(SymbolicToken::unit(2, 0)->plus(MPTime(1)));
    // The second argument is the number of copies pushed, hence three tokens. popMax then takes
    // the maximum entry by entry: (1, -inf) and (-inf, 5) give (1, 5).
    f.push(SymbolicToken::unit(2, 1)->plus(MPTime(5)), 2);
    EXPECT_EQ(f.nrTokens(), 3u);
    SymbolicTokenPtr m = f.popMax(3);
    EXPECT_EQ(printedOf(*m), "SymbolicToken<1;5;>");
    EXPECT_EQ(f.nrTokens(), 0u);

    SymbolicState s(2);
    s.channel(0) = SymbolicTokenFifo(1);
    s.channel(1) = SymbolicTokenFifo(1);
    s.channel(0).push(SymbolicToken::unit(1, 0));
    EXPECT_EQ(printedOf(s), "SymbolicState<SymbolicToken<0;>; ; >");
}

TEST(TokenListTest, QueueOrderAndHash)
{
    TokenList a;
    a.push(MPTime(1.7));
    a.push(MPTime(-2.5));
    EXPECT_EQ(a.hash(), 21u);
    std::unique_ptr<TokenList> b(a.copy());
    b->subtract(MPTime(1));
    EXPECT_EQ(printedOf(*b), "0.7 -3.5 ");
    EXPECT_TRUE(*b < a);
    EXPECT_FALSE(a < *b);
    EXPECT_FALSE(a < a);
    TokenList shorter;
    shorter.push(MPTime(100));
    // Length decides before times: one token of 100 sorts before two smaller ones. Among equal
    // lengths the first difference decides, as with 0.7 against 1.7 above.
    EXPECT_TRUE(shorter < a);
    EXPECT_EQ(double(a.front().time), 1.7);
    EXPECT_EQ(double(a.pop()), 1.7);
    EXPECT_EQ(a.size(), 1u);
}
