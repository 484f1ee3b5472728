// Self-timed execution engine of the state-space analyses (see the header).
#include "sdf/analysis/throughput/selftimed.h"

#include <algorithm>
#include <limits>

#include "base/exception/exception.h"

namespace SDF
{

namespace
{
// The clock step treats a remaining time of 4294967295 (an execution time
// of -1, "not given") like no firing at all: the graph is deadlocked.
constexpr uint64_t noRemainingTime = 0xffffffffULL;
} // namespace

double ThroughputRatio::value() const
{
    if (iterations == 0)
        return 0.0;
    const unsigned __int128 d = gcdOf(iterations, time);
    return static_cast<double>(iterations / d) / static_cast<double>(time / d);
}

std::ostream &SelfTimedState::print(std::ostream &out) const
{
    out << "### State ###" << std::endl;
    for (size_t i = 0; i < actClk.size(); i++)
    {
        out << "actClk[" << i << "] =";
        for (uint32_t t : actClk[i])
            out << " " << t << ", ";
        out << std::endl;
    }
    for (size_t j = 0; j < ch.size(); j++)
        out << "ch[" << j << "] = " << ch[j] << std::endl;
    if (bounded)
        for (size_t j = 0; j < sp.size(); j++)
            out << "sp[" << j << "] = " << sp[j] << std::endl;
    out << "glbClk = " << glbClk << std::endl;
    return out;
}

void SelfTimedExecution::FiringQueue::makeRoom()
{
    if (head > 0)
    {
        std::copy(runs.begin() + head, runs.begin() + tail, runs.begin());
        tail -= head;
        head = 0;
    }
    if (tail == runs.size())
    {
        if (runs.size() >= std::numeric_limits<uint32_t>::max() / 2)
            throw CException("An actor has more ongoing firings with distinct end times than the engine can hold.");
        runs.resize(2 * runs.size() + 4);
    }
}

SelfTimedExecution::PortLists SelfTimedExecution::makePortLists(const SelfTimedGraph &g, bool withSelfLoops)
{
    PortLists p;
    p.inBegin.push_back(0);
    p.outBegin.push_back(0);
    for (uint32_t a = 0; a < g.nrActors(); a++)
    {
        for (uint32_t k = g.inBegin[a]; k < g.inBegin[a + 1]; k++)
        {
            const uint32_t c = g.inPorts[k].channel;
            if (withSelfLoops || !g.isSelfLoop(c))
                p.in.push_back(EndPort{c, g.inPorts[k].rate, g.srcActor[c], g.srcRate[c]});
        }
        for (uint32_t k = g.outBegin[a]; k < g.outBegin[a + 1]; k++)
        {
            const uint32_t c = g.outPorts[k].channel;
            if (withSelfLoops || !g.isSelfLoop(c))
                p.out.push_back(EndPort{c, g.outPorts[k].rate, g.dstActor[c], g.dstRate[c]});
        }
        p.inBegin.push_back(static_cast<uint32_t>(p.in.size()));
        p.outBegin.push_back(static_cast<uint32_t>(p.out.size()));
    }
    return p;
}

SelfTimedExecution::SelfTimedExecution(const SelfTimedGraph &g)
    : graph(g), allPorts(makePortLists(g, true)), openPorts(makePortLists(g, false)), slotCap(g.nrActors(), noCap),
      maxExecTime(0), refActor(0), refCount(0), bounded(false), queues(g.nrActors()),
      ch(g.initialTokens.begin(), g.initialTokens.end()), now(0), lastStored(0), counter(0),
      candidateMark(g.nrActors(), 0), candidateEpoch(0), stepNo(0), tokensCrossedAt(g.nrChannels(), 0),
      spaceCrossedAt(g.nrChannels(), 0), recurredState(0), recurred(false)
{
    uint64_t smallest = std::numeric_limits<uint64_t>::max();
    for (uint32_t a = 0; a < g.nrActors(); a++)
    {
        if (g.repetitions[a] < smallest)
        {
            smallest = g.repetitions[a];
            refActor = a;
        }
        maxExecTime = std::max(maxExecTime, g.execTime[a]);
    }
    refCount = smallest;
    for (uint32_t c = 0; c < g.nrChannels(); c++)
    {
        if (!g.isSelfLoop(c))
        {
            encodedChannels.push_back(c);
            continue;
        }
        // A consistent graph gives a self-loop equal rates.
        selfLoops.push_back(c);
        uint64_t &cap = slotCap[g.srcActor[c]];
        cap = std::min<uint64_t>(cap, g.initialTokens[c] / g.srcRate[c]);
    }
    // Each actor is a candidate at most once per step.
    candidates.reserve(g.nrActors());
}

void SelfTimedExecution::checkExecutable() const
{
    // Without an input channel an actor is always ready: unbounded, it
    // fires for ever at one instant; bounded, only space holds it back, and
    // no size can bring it to the unbounded throughput, so the exploration
    // would grow without end.
    for (uint32_t a = 0; a < graph.nrActors(); a++)
    {
        if (graph.inBegin[a + 1] > graph.inBegin[a])
            continue;
        const CString actor = "Actor " + quoted(graph.actorNames[a]) + " of graph " + quoted(graph.name);
        if (bounded)
            throw CException(actor + " has no input channel; exploring the storage needs one on every actor "
                                     "(a self-loop will do).");
        throw CException(actor + " has no input channel, so its firings are not bounded and the execution "
                                 "never ends.");
    }
}

void SelfTimedExecution::reset()
{
    // Every queue keeps at least one slot: the state encoding reads the
    // oldest slot of idle actors too.
    for (FiringQueue &q : queues)
    {
        q.clear();
        if (q.runs.empty())
            q.runs.resize(4);
    }
    ch.assign(graph.initialTokens.begin(), graph.initialTokens.end());
    sp.assign(bounded ? graph.nrChannels() : 0, 0);
    now = 0;
    lastStored = 0;
    counter = 0;
    events.reset(graph.nrActors(), maxExecTime);
    if (bounded)
        freeSlots.clear();
    else
        freeSlots = slotCap;
    candidates.clear();
    candidateEpoch++;
    ready.assign(graph.nrActors() + 1, 0);
    nrReady = 0;
    store.clear();
    waitLogLength = 0;
    waitLogAt.clear();
    recurred = false;
}

void SelfTimedExecution::addCandidate(uint32_t a)
{
    if (candidateMark[a] != candidateEpoch)
    {
        candidateMark[a] = candidateEpoch;
        candidates.push_back(a);
    }
}

void SelfTimedExecution::countShortPorts()
{
    tokenShort.assign(graph.nrActors(), 0);
    spaceShort.assign(bounded ? graph.nrActors() : 0, 0);
    for (uint32_t c = 0; c < graph.nrChannels(); c++)
    {
        if (!bounded && graph.isSelfLoop(c))
            continue;
        if (ch[c] < graph.dstRate[c])
            tokenShort[graph.dstActor[c]]++;
        if (bounded && sp[c] < graph.srcRate[c])
            spaceShort[graph.srcActor[c]]++;
    }
    for (uint32_t a = 0; a < graph.nrActors(); a++)
    {
        // Bounded, every actor is a candidate of the first step; unbounded
        // only the ready ones start.
        if (bounded)
            addCandidate(a);
        else
        {
            tokenShort[a] += freeSlots[a] == 0;
            if (tokenShort[a] == 0)
                ready[nrReady++] = a;
        }
    }
}

// The steps of a firing's end and start are forced inline into the event
// loop: as calls, saving and restoring registers and reloading the
// engine's arrays cost about as much as the steps themselves.
template <bool Bounded> [[gnu::always_inline]] inline void SelfTimedExecution::endFirings(uint32_t a, uint64_t n)
{
    if (Bounded)
    {
        release<true>(allPorts.out.data(), allPorts.outBegin[a], allPorts.outBegin[a + 1], n, ch.data(),
                      tokenShort.data(), tokensCrossedAt.data());
        // With bounded channels the space of the consumed tokens becomes free.
        release<true>(allPorts.in.data(), allPorts.inBegin[a], allPorts.inBegin[a + 1], n, sp.data(),
                      spaceShort.data(), spaceCrossedAt.data());
    }
    else
    {
        release<false>(openPorts.out.data(), openPorts.outBegin[a], openPorts.outBegin[a + 1], n, ch.data(),
                       tokenShort.data(), nullptr);
        releaseSlots(a, n);
    }
}

template <bool Bounded> [[gnu::always_inline]] inline void SelfTimedExecution::endOldestRun(uint32_t a)
{
    FiringQueue &q = queues[a];
    endFirings<Bounded>(a, q.front().count);
    q.pop();
    // The next run ends later than now, so it is not due in this step.
    if (!q.empty())
        events.push(q.front().end, a);
}

template <bool Bounded>
[[gnu::always_inline]] inline void SelfTimedExecution::release(const EndPort *port, uint32_t first, uint32_t last,
                                                               uint64_t n, uint64_t *amount, uint32_t *shortOf,
                                                               uint64_t *crossedAt)
{
    // A local count: the stores through shortOf could otherwise make the
    // compiler reload the member at every port.
    size_t listed = nrReady;
    for (uint32_t k = first; k < last; k++)
    {
        const uint32_t c = port[k].channel;
        const uint64_t before = amount[c];
        const uint64_t after = before + n * port[k].rate;
        amount[c] = after;
        const uint32_t b = port[k].far;
        const uint32_t need = port[k].need;
        // Ends only add, so an actor reaches no short port at most once a
        // step, and only its own start makes a port short again. Whether
        // a port crosses its need is data-dependent: computed, not branched.
        const uint32_t crossed = (before < need) & (after >= need);
        shortOf[b] -= crossed;
        if (Bounded)
        {
            // Whether the port crossed follows no pattern: a select, not a
            // branch.
            const uint64_t last = crossedAt[c];
            crossedAt[c] = last ^ ((last ^ stepNo) & -uint64_t(crossed));
            addCandidate(b);
        }
        else
        {
            ready[listed] = b;
            listed += crossed & (shortOf[b] == 0);
        }
    }
    if (!Bounded)
        nrReady = listed;
}

[[gnu::always_inline]] inline void SelfTimedExecution::releaseSlots(uint32_t a, uint64_t n)
{
    uint64_t &free = freeSlots[a];
    const uint32_t crossed = free == 0;
    free += n;
    tokenShort[a] -= crossed;
    ready[nrReady] = a;
    nrReady += crossed & (tokenShort[a] == 0);
}

namespace
{
// How many times `rate` fits in `amount`. Most rates are 1, and most
// answers 0 or 1 (an actor that fires one at a time): those need no
// division, which costs tens of cycles in 64 bits.
inline uint64_t timesFit(uint64_t amount, uint32_t rate)
{
    if (rate == 1)
        return amount;
    if (amount < rate)
        return 0;
    if (amount < 2 * uint64_t(rate))
        return 1;
    if (amount <= 0xffffffffULL)
        return static_cast<uint32_t>(amount) / rate;
    return amount / rate;
}
} // namespace

void SelfTimedExecution::markFullOutputs(uint32_t a)
{
    const EndPort *out = allPorts.out.data();
    const uint64_t *space = sp.data();
    uint8_t *limited = spaceLimited.data();
    for (uint32_t k = allPorts.outBegin[a], last = allPorts.outBegin[a + 1]; k < last; k++)
        limited[out[k].channel] |= space[out[k].channel] < out[k].rate;
}

template <bool Bounded> [[gnu::always_inline]] inline void SelfTimedExecution::startFirings(uint32_t a)
{
    // Only this actor takes tokens from its input channels and space from
    // its output channels, so all firings it can start now start at once;
    // it is ready, so at least one fits.
    const PortLists &ports = Bounded ? allPorts : openPorts;
    const EndPort *in = ports.in.data();
    const EndPort *out = ports.out.data();
    const uint32_t inFirst = ports.inBegin[a], inLast = ports.inBegin[a + 1];
    const uint32_t outFirst = ports.outBegin[a], outLast = ports.outBegin[a + 1];
    uint64_t *tokens = ch.data();
    // Unbounded, the self-loops allow at most freeSlots[a] (mostly 1: an
    // actor that fires one at a time).
    uint64_t n = Bounded ? std::numeric_limits<uint64_t>::max() : freeSlots[a];
    if (n > 1)
    {
        // Mostly one firing fits: some input holds less than two firings'
        // worth.
        bool single = false;
        for (uint32_t k = inFirst; k < inLast; k++)
            single |= tokens[in[k].channel] < 2 * uint64_t(in[k].rate);
        if (single)
            n = 1;
        else
            for (uint32_t k = inFirst; k < inLast; k++)
                n = std::min(n, timesFit(tokens[in[k].channel], in[k].rate));
    }
    if (Bounded)
    {
        // The channels whose space decides how many start are marked: the
        // smallest share, when it is no larger than the tokens allow (and
        // every channel without room for one firing, markFullOutputs).
        // Only they can change the execution when they grow.
        uint64_t *space = sp.data();
        uint8_t *limited = spaceLimited.data();
        if (n == 1)
        {
            // Every output has room for one firing (the actor is ready), so
            // the smallest share is 1 exactly when some output lacks room
            // for two, and then those outputs are the ones it decides by:
            // no division needed.
            for (uint32_t k = outFirst; k < outLast; k++)
                limited[out[k].channel] |= space[out[k].channel] < 2 * uint64_t(out[k].rate);
        }
        else
        {
            uint64_t bySpace = std::numeric_limits<uint64_t>::max();
            for (uint32_t k = outFirst; k < outLast; k++)
                bySpace = std::min(bySpace, timesFit(space[out[k].channel], out[k].rate));
            if (bySpace <= n)
                for (uint32_t k = outFirst; k < outLast; k++)
                    limited[out[k].channel] |= timesFit(space[out[k].channel], out[k].rate) == bySpace;
            n = std::min(n, bySpace);
        }

        // What the actor waited for: the channels whose space or tokens
        // were short before the firings of this moment ended, which are
        // those that reached the actor's need in this step (ends only add,
        // and it is ready now). Logged without a branch per port.
        const size_t room = waitLogLength + (outLast - outFirst) + (inLast - inFirst);
        if (waitLog.size() < room)
            waitLog.resize(2 * room);
        uint32_t *log = waitLog.data();
        size_t logged = waitLogLength;
        const uint64_t step = stepNo;
        for (uint32_t k = outFirst; k < outLast; k++)
        {
            const uint32_t c = out[k].channel;
            log[logged] = 2 * c + 1;
            logged += spaceCrossedAt[c] == step;
        }
        for (uint32_t k = inFirst; k < inLast; k++)
        {
            const uint32_t c = in[k].channel;
            log[logged] = 2 * c;
            logged += tokensCrossedAt[c] == step;
        }
        waitLogLength = logged;
    }

    // All that fit start, so some port is short afterwards.
    uint32_t shortIn = 0;
    for (uint32_t k = inFirst; k < inLast; k++)
    {
        const uint64_t left = tokens[in[k].channel] -= n * in[k].rate;
        shortIn += left < in[k].rate;
    }
    if (Bounded)
    {
        uint64_t *space = sp.data();
        uint32_t shortOut = 0;
        for (uint32_t k = outFirst; k < outLast; k++)
        {
            const uint64_t left = space[out[k].channel] -= n * out[k].rate;
            shortOut += left < out[k].rate;
        }
        spaceShort[a] = shortOut;
    }
    else
    {
        freeSlots[a] -= n;
        shortIn += freeSlots[a] == 0;
    }
    tokenShort[a] = shortIn;

    FiringQueue &q = queues[a];
    const bool wasIdle = q.empty();
    q.push(now + graph.execTime[a], n);
    if (wasIdle)
        events.push(q.front().end, a);
}

void SelfTimedExecution::encodeState()
{
    encoder.clear();
    // Room for the time, three numbers an actor (its number of runs and
    // the oldest one) and the channels; more only for an actor with more
    // than one run.
    const size_t nrActors = queues.size();
    char *out = encoder.room(1 + 3 * nrActors + encodedChannels.size());
    // The time comes first: the store measures cycles by it.
    out = StateEncoder::write(out, now - lastStored);
    for (size_t a = 0; a < nrActors; a++)
    {
        const FiringQueue &q = queues[a];
        const uint32_t runs = q.size();
        out = StateEncoder::write(out, runs);
        // Most actors have no run or one, in no pattern from one actor to
        // the next: the slot of the oldest run is written in either case
        // (as zeros for an idle actor, whose slot holds an old run) and
        // kept only when it holds a run, so no branch depends on it.
        const uint64_t busy = -uint64_t(runs != 0);
        const Run &oldest = q.runs[q.head];
        char *withRun = StateEncoder::write(StateEncoder::write(out, (oldest.end - now) & busy), oldest.count & busy);
        out += (withRun - out) & static_cast<std::ptrdiff_t>(busy);
        if (runs > 1)
        {
            encoder.commit(out);
            out = encoder.room(2 * size_t(runs - 1) + 3 * (nrActors - a - 1) + encodedChannels.size());
            for (uint32_t k = 1; k < runs; k++)
            {
                out = StateEncoder::write(out, q.at(k).end - now);
                out = StateEncoder::write(out, q.at(k).count);
            }
        }
    }
    for (uint32_t c : encodedChannels)
        out = StateEncoder::write(out, ch[c]);
    encoder.commit(out);
}

bool SelfTimedExecution::completeIteration()
{
    // A bounded run whose state recurred finishes the step (its start
    // phase is part of the period) without storing more.
    if (!recurred)
    {
        encodeState();
        const uint64_t match = store.findOrStore(encoder.bytes());
        if (match != StateStore::npos)
        {
            uint64_t states, time;
            store.measureCycle(match, states, time);
            result.iterations = states;
            result.time = time;
            if (!bounded)
                return true;
            recurred = true;
            // The store numbers its states in the order stored; the cycle
            // holds the last `states` of them.
            recurredState = store.size() - states;
            saveRecurrentState();
        }
    }
    lastStored = now;
    counter = 0;
    return false;
}

void SelfTimedExecution::closeWaitLogStep()
{
    // The states stored in this step are those the log has no place for.
    waitLogAt.resize(store.size(), static_cast<uint32_t>(waitLogLength));
}

void SelfTimedExecution::flagPeriodDependencies(std::vector<bool> &dependencies)
{
    // The states stored within one step differ (the reference actor's
    // oldest run holds fewer firings at each), so the state that recurred
    // was stored in an earlier step and has its place in the log.
    deps->clear();
    for (size_t k = waitLogAt[recurredState]; k < waitLogLength; k++)
    {
        const uint32_t c = waitLog[k] >> 1;
        if (waitLog[k] & 1)
            deps->waitForSpace(c);
        else
            deps->waitForTokens(c);
    }
    deps->findCycles(spaceLimited, dependencies);
}

ThroughputRatio SelfTimedExecution::run()
{
    return execute<false>(nullptr, nullptr);
}

ThroughputRatio SelfTimedExecution::runBounded(const std::vector<unsigned> &sizes, std::vector<bool> &dependencies)
{
    if (sizes.size() != graph.nrChannels())
        throw CException("A storage distribution for graph " + quoted(graph.name) + " must give " +
                         CString(graph.nrChannels()) + " channel sizes.");
    if (deps == nullptr)
    {
        deps = std::make_unique<StorageDependencies>(graph);
        connected = deps->isConnected();
    }
    // With bounded channels every channel also holds its producer back, so
    // the actors of one connected graph depend on each other both ways: the
    // reference actor goes on firing unless the whole graph deadlocks. A
    // part not connected to it could run on alone for ever.
    if (!connected)
        throw CException("Graph " + quoted(graph.name) +
                         " is not connected; the storage of each connected part must be explored on its own.");
    return execute<true>(&sizes, &dependencies);
}

template <bool Bounded>
ThroughputRatio SelfTimedExecution::execute(const std::vector<unsigned> *sizes, std::vector<bool> *dependencies)
{
    bounded = Bounded;
    checkExecutable();
    reset();
    if (Bounded)
    {
        dependencies->assign(graph.nrChannels(), false);
        for (uint32_t c = 0; c < graph.nrChannels(); c++)
        {
            if ((*sizes)[c] < graph.initialTokens[c])
            {
                (*dependencies)[c] = true;
                return ThroughputRatio{};
            }
            sp[c] = (*sizes)[c] - graph.initialTokens[c];
        }
        spaceLimited.assign(graph.nrChannels(), 0);
    }
    countShortPorts();

    for (;;)
    {
        // End phase. Ends are additive, so their order only matters for the
        // state seen at the reference actor's ends: the actors before it in
        // list order have ended their firings of this moment, those after
        // it have not. The reference actor's event is the end of its oldest
        // run, so whether it is due needs no look at the others.
        stepNo++;
        const FiringQueue &refQueue = queues[refActor];
        const bool refDue = !refQueue.empty() && refQueue.front().end == now;
        if (!refDue)
        {
            if (!events.empty() && events.nextTime() == now)
                events.takeDue([this](uint32_t a) { endOldestRun<Bounded>(a); });
        }
        else
        {
            due.clear();
            events.takeDue([this](uint32_t a) { due.push_back(a); });
            for (uint32_t a : due)
                if (a < refActor)
                    endOldestRun<Bounded>(a);
            FiringQueue &q = queues[refActor];
            while (q.front().count > 0)
            {
                if (++counter == refCount && completeIteration())
                    return result;
                endFirings<Bounded>(refActor, 1);
                q.front().count--;
            }
            q.pop();
            if (!q.empty())
                events.push(q.front().end, refActor);
            for (uint32_t a : due)
                if (a > refActor)
                    endOldestRun<Bounded>(a);
        }

        // Start phase: only actors whose inputs or output space grew can
        // have become ready. The order of the starts does not matter: each
        // takes only its own actor's tokens and space.
        if (Bounded)
        {
            for (uint32_t a : candidates)
            {
                if (tokenShort[a] == 0 && spaceShort[a] == 0)
                    startFirings<true>(a);
                else if (spaceShort[a] != 0)
                    markFullOutputs(a);
            }
            candidates.clear();
            candidateEpoch++;
            if (recurred)
            {
                flagPeriodDependencies(*dependencies);
                return result;
            }
            closeWaitLogStep();
        }
        else
        {
            for (size_t k = 0; k < nrReady; k++)
                startFirings<false>(ready[k]);
            nrReady = 0;
        }

        // Clock step.
        if (events.empty() || events.nextTime() - now >= noRemainingTime)
        {
            if (Bounded)
                markDeadlockDependencies(*dependencies);
            return ThroughputRatio{};
        }
        now = events.nextTime();
    }
}

void SelfTimedExecution::saveRecurrentState()
{
    recurrentNow = now;
    recurrentLastStored = lastStored;
    recurrentCh.assign(ch.begin(), ch.end());
    recurrentSp.assign(sp.begin(), sp.end());
    recurrentRuns.clear();
    recurrentRunBegin.clear();
    for (const FiringQueue &q : queues)
    {
        recurrentRunBegin.push_back(static_cast<uint32_t>(recurrentRuns.size()));
        for (uint32_t k = 0; k < q.size(); k++)
            recurrentRuns.push_back(q.at(k));
    }
    recurrentRunBegin.push_back(static_cast<uint32_t>(recurrentRuns.size()));
}

SelfTimedState SelfTimedExecution::currentState() const
{
    SelfTimedState s;
    s.bounded = bounded;
    s.actClk.resize(graph.nrActors());
    if (bounded && recurred)
    {
        // The state in which the run stopped: the recurrent one, which the
        // period after it ends in again.
        for (uint32_t a = 0; a < graph.nrActors(); a++)
            for (uint32_t k = recurrentRunBegin[a]; k < recurrentRunBegin[a + 1]; k++)
                s.actClk[a].insert(s.actClk[a].end(), recurrentRuns[k].count,
                                   static_cast<uint32_t>(recurrentRuns[k].end - recurrentNow));
        s.ch = recurrentCh;
        s.sp = recurrentSp;
        s.glbClk = recurrentNow - recurrentLastStored;
        return s;
    }
    for (uint32_t a = 0; a < graph.nrActors(); a++)
    {
        const FiringQueue &q = queues[a];
        for (uint32_t k = 0; k < q.size(); k++)
            s.actClk[a].insert(s.actClk[a].end(), q.at(k).count, static_cast<uint32_t>(q.at(k).end - now));
    }
    s.ch = ch;
    if (bounded)
        s.sp = sp;
    else
        for (uint32_t c : selfLoops)
        {
            uint64_t running = 0;
            const FiringQueue &q = queues[graph.srcActor[c]];
            for (uint32_t k = 0; k < q.size(); k++)
                running += q.at(k).count;
            s.ch[c] = graph.initialTokens[c] - running * graph.srcRate[c];
        }
    s.glbClk = now - lastStored;
    return s;
}

void SelfTimedExecution::markDeadlockDependencies(std::vector<bool> &dependencies)
{
    deps->clear();
    for (uint32_t c = 0; c < graph.nrChannels(); c++)
    {
        if (ch[c] < graph.dstRate[c])
            deps->waitForTokens(c);
        if (sp[c] < graph.srcRate[c])
            deps->waitForSpace(c);
    }
    deps->findCycles(spaceLimited, dependencies);
}

} // namespace SDF
