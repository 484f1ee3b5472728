// Max-plus explorations: the iteration matrix by one symbolic iteration,
// and throughput, latency bound and periodic state on concrete states.
#include "sdf/analysis/maxplus/mpexplore.h"

#include <algorithm>
#include <cmath>

#include "base/exception/exception.h"
#include "sdf/base/timed/graph.h"

using MaxPlus::MP_MINUSINFINITY;
using MaxPlus::MPTime;

namespace SDF
{
namespace MaxPlusAnalysis
{
using GraphDecoration::Actor;
using GraphDecoration::Port;

// ---- Initial states --------------------------------------------------------

namespace
{
// A state with one FIFO of its capacity per channel; `time(k)` gives the
// time of initial token k.
template <class Time> State *filledState(const GraphDecoration::Graph &g, Time time)
{
    // Held by a unique_ptr until the end, so an exception while filling does not leak the state.
    auto s = std::make_unique<State>(static_cast<unsigned int>(g.channels.size()));
    unsigned int k = 0;
    for (const auto &c : g.channels)
    {
        TokenFifo &f = s->channel(c->index);
        // The new FIFO has room for a whole iteration's production, not just the initial tokens.
        // The counter k runs on across channels: with 2 and then 1 initial tokens, the first
        // channel gets tokens 0 and 1, the second gets token 2.
        f = TokenFifo(c->capacity);
        for (unsigned int t = 0; t < c->initialTokens; t++)
            f.push(Token(time(k++)));
    }
    return s.release();
}
} // namespace

State *initialState(const GraphDecoration::Graph &g)
{
    State *s = filledState(g, [](unsigned int) { return MPTime(0.0); });
    s->setOffset(MPTime(0.0));
    s->setIterationCount(0);
    return s;
}

State *stateFromVector(const GraphDecoration::Graph &g, const MaxPlus::Vector &v)
{
    // Checked first because the filling below reads one entry for each initial token and would
    // otherwise run past a short vector.
    if (v.getSize() != g.nrInitialTokens)
        throw CException(RYVO_SOURCE_LOCATION + "Vector does not have one entry per initial token.");
    State *s = filledState(g, [&v](unsigned int k) { return v.get(k); });
    s->setOffset(MPTime(0.0));
    s->setIterationCount(0);
    return s;
}

State *numberedState(const GraphDecoration::Graph &g)
{
    return filledState(g, [](unsigned int k) { return MPTime(double(k)); });
}

SymbolicState *initialSymbolicState(const GraphDecoration::Graph &g)
{
    auto s = std::make_unique<SymbolicState>(static_cast<unsigned int>(g.channels.size()));
    const unsigned int n = g.nrInitialTokens;
    unsigned int k = 0;
    for (const auto &c : g.channels)
    {
        SymbolicTokenFifo &f = s->channel(c->index);
        f = SymbolicTokenFifo(c->capacity);
        // Each token has one entry per initial token of the whole graph, and k runs on across
        // channels, so it matches the column numbers of the iteration matrix.
        for (unsigned int t = 0; t < c->initialTokens; t++)
            f.push(SymbolicToken::unit(n, k++));
    }
    return s.release();
}

// ---- Firing ----------------------------------------------------------------

namespace
{
// Consumes the actor's input tokens; the start is the latest of them, or
// `withoutInputs` for an actor without input ports.
MPTime consumeInputs(State &s, const Actor &a, MPTime withoutInputs)
{
    MPTime start = withoutInputs;
    // The flag lets the first input replace the start value instead of competing with it. Inputs
    // at -3 and -5 give -3, where a maximum that included a default of 0 would wrongly give 0.
    bool first = true;
    for (const Port *p : a.inputPorts)
    {
        const MPTime t = s.consumeMax(*p);
        start = first ? t : MPTime::max(start, t);
        first = false;
    }
    return start;
}

void produceOutputs(State &s, const Actor &a, MPTime done)
{
    for (const Port *p : a.outputPorts)
        s.produce(*p, done);
}
} // namespace

void fire(State &s, const Actor &a)
{
    // The default time (1e30) for an actor without input ports.
    const MPTime start = consumeInputs(s, a, MPTime());
    produceOutputs(s, a, start + a.executionTime);
}

void fireQuantised(State &s, const Actor &a, MPTime period)
{
    // The completion time is cut to a whole multiple of the period: completion 17 with period 5
    // gives trunc(3.4) = 3, so the tokens carry time 15. Truncation goes towards zero, so a
    // negative time moves up instead. The period must not be 0.
    const MPTime c = consumeInputs(s, a, MPTime(0.0)) + a.executionTime;
    produceOutputs(s, a, period * MPTime(std::trunc(double(c) / double(period))));
}

void fireBackward(State &s, const Actor &a)
{
    // Runs the actor in reverse: it takes tokens from the output channels and puts tokens at the
    // front of the input channels. The firing must have ended by the earliest token taken, so
    // outputs at 9 and 6 with execution time 2 give inputs at time 4.
    MPTime value(0.0);
    bool first = true;
    for (const Port *p : a.outputPorts)
    {
        const MPTime t = s.consumeMin(*p);
        value = first ? t : MPTime::min(value, t);
        first = false;
    }
    const MPTime produced = value - a.executionTime;
    for (const Port *p : a.inputPorts)
        s.produceFront(*p, produced);
}

void fireSymbolic(SymbolicState &s, const Actor &a, unsigned int nrInitialTokens)
{
    // A null pointer means that no input has been seen yet; the first token is taken over as it is
    // and later ones are merged by maximum. The result is computed once and handed to every output
    // port.
    SymbolicTokenPtr start;
    for (const Port *p : a.inputPorts)
    {
        SymbolicTokenPtr t = s.consume(*p);
        start = start ? start->max(*t) : std::move(t);
    }
    if (!start)
        start = SymbolicToken::zero(nrInitialTokens);
    const SymbolicTokenPtr done = start->plus(a.executionTime);
    for (const Port *p : a.outputPorts)
        s.produce(*p, done);
}

// ---- StateSet --------------------------------------------------------------

void StateSet::insert(State *s)
{
    // The vector owns the state and the set only points to it, so pointers returned by find stay
    // valid as both grow. If an equal state is already stored, the set keeps the old one and the
    // new one merely stays owned. A stored state must not change, since its hash places it in the
    // set.
    owned.emplace_back(s);
    states.insert(s);
}

const State *StateSet::find(const State &s) const
{
    auto it = states.find(&s);
    return it == states.end() ? nullptr : *it;
}

// ---- Exploration -----------------------------------------------------------

template <class Enabled, class Fire> void Exploration::runFirstIteration(Enabled enabled, Fire fireActor, bool record)
{
    // Works on a copy, so the graph's own counts remain intact for the next exploration.
    std::unique_ptr<RepetitionCounter> counter(graph->repetitions->clone());
    const size_t nrActors = graph->actors.size();
    if (record)
    {
        schedule.clear();
        schedule.reserve(static_cast<size_t>(std::max(0LL, counter->sum())));
    }
    // Counts the actors that still have firings left, not the firings, so the loop need not scan
    // all counters after each firing.
    long long remaining = 0;
    for (unsigned int a = 0; a < counter->size(); a++)
        remaining += counter->get(a) != 0 ? 1 : 0;
    size_t current = 0;
    while (remaining > 0)
    {
        // Starts again at 0 for every firing. Only when a full round finds no actor that is both
        // enabled and has firings left is the graph deadlocked, because nothing changes the state
        // during the round.
        size_t failed = 0;
        while (true)
        {
            const Actor &a = *graph->actors[current];
            if (counter->get(a.index) != 0 && enabled(a))
                break;
            // Moves on only when the current actor cannot fire. After a firing the same actor is
            // tried first again, so with counts 2 and 1 and enough tokens the order is 0, 0, 1.
            current = (current + 1) % nrActors;
            if (++failed == nrActors)
                throw CException(RYVO_SOURCE_LOCATION + "Graph is deadlocked");
        }
        const Actor &a = *graph->actors[current];
        counter->decrement(a.index);
        if (counter->get(a.index) == 0)
            remaining--;
        if (record)
            schedule.push_back(a.index);
        fireActor(a);
    }
}

// Replays the recorded order without testing whether actors are enabled. That holds because a full
// iteration returns every channel to its initial token count, so the same order is possible again.
// A recording run in the same direction must come first.
void Exploration::fireSchedule(State &s, void (*fireActor)(State &, const Actor &)) const
{
    for (unsigned int a : schedule)
        fireActor(s, *graph->actors[a]);
}

void Exploration::requireStronglyConnected() const
{
    // A graph without actors is refused here as well.
    if (!graph->isStronglyConnected())
        throw CException(RYVO_SOURCE_LOCATION +
                         "Graph is not strongly connected; its states never recur, so it cannot be explored.");
}

MaxPlus::Matrix *Exploration::computeIterationMatrix()
{
    const unsigned int nrTokens = graph->nrInitialTokens;
    std::unique_ptr<SymbolicState> s(initialSymbolicState(*graph));
    runFirstIteration([&](const Actor &a) { return s->isEnabled(a); },
                      [&](const Actor &a) { fireSymbolic(*s, a, nrTokens); }, false);

    // Token counts after a full iteration are those from before it, so the matrix is square. Row j
    // is the j-th token left in the state, and its entries are the delays from each initial token.
    const unsigned int n = s->nrTokens();
    auto m = std::make_unique<MaxPlus::Matrix>(n);
    unsigned int j = 0;
    for (SymbolicTokenPtr t = s->firstToken(); t; t = s->nextToken(), j++)
        for (unsigned int k = 0; k < n && k < t->size(); k++)
            m->put(j, k, t->get(k));
    return m.release();
}

namespace
{
// Backward firing moves times down, so after an iteration every token may
// lie below 0; an empty channel, which counts as 0 in State::normalize,
// would then keep the state from ever being shifted back, and no state
// would recur. Backward states are normalised by the tokens present.
MPTime normalizeByTokensPresent(State &s)
{
    // As in the firing rules, the flag keeps the starting 0 out of the maximum. Tokens at -4 and
    // -9 give m = -4; they become 0 and -5, and the offset falls by 4. A state without tokens is
    // left as it is.
    bool found = false;
    MPTime m(0.0);
    for (unsigned int c = 0; c < s.nrChannels(); c++)
    {
        if (s.channel(c).nrTokens() == 0)
            continue;
        m = found ? MPTime::max(m, s.channel(c).max()) : s.channel(c).max();
        found = true;
    }
    for (unsigned int c = 0; c < s.nrChannels(); c++)
        s.channel(c).subtract(m);
    s.setOffset(s.getOffset() + m);
    return m;
}

// Gives the member function the same signature as the backward variant, so that one function
// pointer can hold either.
MPTime normalizeState(State &s)
{
    return s.normalize();
}
} // namespace

double Exploration::throughputUntilRecurrence(bool backward)
{
    requireStronglyConnected();
    void (*fireActor)(State &, const Actor &) = backward ? fireBackward : fire;
    MPTime (*normalizeIt)(State &) = backward ? normalizeByTokensPresent : normalizeState;
    std::unique_ptr<State> s(initialState(*graph));
    runFirstIteration([&](const Actor &a) { return backward ? s->isEnabledBackward(a) : s->isEnabled(a); },
                      [&](const Actor &a) { fireActor(*s, a); }, true);
    // The first iteration, which also records the schedule, precedes the first stored state.
    // Normalising moves the common time into the offset, so states that differ only by a time
    // shift can be recognised as equal.
    normalizeIt(*s);

    StateSet visited;
    const State *t;
    while ((t = visited.find(*s)) == nullptr)
    {
        // A copy is stored because s itself goes on changing. The copy keeps the iteration count
        // and offset of its moment, which the result needs once the state recurs.
        visited.insert(s->copy());
        s->setIterationCount(s->getIterationCount() + 1);
        fireSchedule(*s, fireActor);
        normalizeIt(*s);
    }
    // Forward the offsets grow, backward they fall.
    const double elapsed = double(s->getOffset()) - double(t->getOffset());
    return double(s->getIterationCount() - t->getIterationCount()) / (backward ? -elapsed : elapsed);
}

double Exploration::exploreThroughput()
{
    return throughputUntilRecurrence(false);
}

double Exploration::exploreThroughputBackward()
{
    return throughputUntilRecurrence(true);
}

MPTime Exploration::computeLatencyBound(const MaxPlus::Vector &start, const MaxPlus::Vector &reference,
                                        MPTime period)
{
    requireStronglyConnected();
    std::unique_ptr<State> s(stateFromVector(*graph, start));
    std::unique_ptr<State> r(stateFromVector(*graph, reference));
    MPTime bound = MP_MINUSINFINITY;
    // The shift carries the time removed by normalising, less one period per iteration. After n
    // iterations, token time plus shift is the real time minus n periods. A token at real time 12
    // after the first iteration, with reference 3 and period 5, contributes 12 - 3 - 5 = 4.
    MPTime shift = s->normalize() - period;
    StateSet visited;
    // The normalised start state is stored too, so returning to it already ends the loop.
    visited.insert(s->copy());

    runFirstIteration([&](const Actor &a) { return s->isEnabled(a); }, [&](const Actor &a) { fire(*s, a); }, true);
    while (true)
    {
        std::unique_ptr<State> diff(s->minus(*r));
        // The difference is taken before s is normalised again, while the shift still matches its
        // times.
        bound = MPTime::max(bound, diff->maxTokenTime() + shift);
        shift = shift + s->normalize();
        shift = shift - period;
        // Later iterations only repeat known shapes. They cannot raise the bound as long as the
        // period is at least the long-run time per iteration; the caller has to choose it so.
        if (visited.find(*s) != nullptr)
            break;
        visited.insert(s->copy());
        s->setIterationCount(s->getIterationCount() + 1);
        fireSchedule(*s, fire);
    }
    return bound;
}

namespace
{
// Normalised token vectors agree up to rounding: each pair of times is
// within a tolerance relative to the magnitude of the times involved, so
// that averaging, which only approaches its limit, still stops.
bool closeStates(const State &a, const State &b)
{
    if (a.nrChannels() != b.nrChannels())
        return false;
    // Starting from 1 keeps the tolerance at 1e-9 or more when all times are near 0. With a
    // largest time of 5000 it is 5e-6. Minus infinity is left out, as it says nothing about the
    // scale of the real times.
    double magnitude = 1.0;
    for (unsigned int c = 0; c < a.nrChannels(); c++)
        for (unsigned int i = 0, n = a.channel(c).nrTokens(); i < n; i++)
        {
            const double x = double(a.channel(c).get(i).time);
            if (!MaxPlus::MP_ISMINUSINFINITY(x))
                magnitude = std::max(magnitude, std::fabs(x));
        }
    const double tolerance = 1e-9 * magnitude;
    for (unsigned int c = 0; c < a.nrChannels(); c++)
    {
        const TokenFifo &fa = a.channel(c), &fb = b.channel(c);
        if (fa.nrTokens() != fb.nrTokens())
            return false;
        for (unsigned int i = 0, n = fa.nrTokens(); i < n; i++)
        {
            const double x = double(fa.get(i).time), y = double(fb.get(i).time);
            // Minus infinity matches only minus infinity; no tolerance applies to it.
            const bool xInf = MaxPlus::MP_ISMINUSINFINITY(x), yInf = MaxPlus::MP_ISMINUSINFINITY(y);
            if (xInf != yInf)
                return false;
            // Written as a negated comparison so that a NaN counts as a difference.
            if (!xInf && !(std::fabs(x - y) <= tolerance))
                return false;
        }
    }
    return true;
}
} // namespace

void Exploration::iterateToPeriodicState(MaxPlus::Vector *&vector, MPTime &time)
{
    std::unique_ptr<State> s(initialState(*graph));
    runFirstIteration([&](const Actor &a) { return s->isEnabled(a); }, [&](const Actor &a) { fire(*s, a); }, true);
    MPTime lambda = s->normalize();
    std::unique_ptr<State> prev(s->copy());
    bool done = false;
    for (unsigned int iteration = 0; !done; iteration++)
    {
        // Averaging may approach its limit too slowly, or not at all, so the loop is bounded. The
        // exception leaves before vector and time are written, so the caller's values stay
        // unchanged.
        if (iteration == maxPeriodicIterations)
            throw CException(RYVO_SOURCE_LOCATION + "No periodic state reached within " +
                             CString(maxPeriodicIterations) + " iterations.");
        fireSchedule(*s, fire);
        // Read before averaging, so it is the time this iteration really added. Each round
        // overwrites it, and the value of the last round is returned.
        lambda = s->normalize();
        // Averaging with the previous state damps a regime that alternates between several shapes
        // and would never settle on a single one. The comparison is then between successive
        // averaged states.
        s->average(*prev);
        done = closeStates(*s, *prev);
        prev.reset(s->copy());
    }
    // The pointer passed in is overwritten, not deleted, so the caller must not leave its only
    // reference to an older vector there.
    vector = s->toVector();
    time = lambda;
}

MPTime Exploration::firstTokenTime(const State &s) const
{
    Token t;
    if (!s.firstToken(t))
        throw CException(RYVO_SOURCE_LOCATION + "State holds no token.");
    return t.time;
}

// ---- Entry functions -------------------------------------------------------

double exploreThroughput(const TimedSDFgraph *g)
{
    // The exploration only points to the decorated graph, so the graph is declared first and
    // destroyed last.
    GraphDecoration::Graph dg(g);
    Exploration e(&dg);
    return e.exploreThroughput();
}

double exploreThroughputBackward(const TimedSDFgraph *g)
{
    GraphDecoration::Graph dg(g);
    Exploration e(&dg);
    return e.exploreThroughputBackward();
}

MPTime computeLatencyBound(const TimedSDFgraph *g, const MaxPlus::Vector &start, const MaxPlus::Vector &reference,
                           MPTime period)
{
    GraphDecoration::Graph dg(g);
    Exploration e(&dg);
    return e.computeLatencyBound(start, reference, period);
}

void iterateToPeriodicState(const TimedSDFgraph *g, MaxPlus::Vector *&vector, MPTime &time)
{
    GraphDecoration::Graph dg(g);
    Exploration e(&dg);
    e.iterateToPeriodicState(vector, time);
}

CString &replaceAll(CString &text, const CString &searched, const CString &replacement)
{
    // An empty text is found at position 0 every time, so the loop below would never end.
    if (searched.empty())
        return text;
    if (replacement.find(searched) != std::string::npos)
        throw CException("replaceAll: the replacement text contains the searched text.");
    // The search restarts at the beginning, so matches that a replacement creates are replaced
    // too: removing "ab" from "aabb" leaves "ab" and then nothing.
    for (size_t pos = text.find(searched); pos != std::string::npos; pos = text.find(searched))
        text.std::string::replace(pos, searched.size(), replacement);
    return text;
}
} // namespace MaxPlusAnalysis
} // namespace SDF
