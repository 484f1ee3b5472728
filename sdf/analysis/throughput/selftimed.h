// Self-timed execution of a flattened timed SDF graph (flatgraph.h), the
// engine under both state-space analyses (throughput with unbounded
// channels, and storage distributions with bounded ones).
//
// SelfTimedExecution runs the graph event by event: every actor starts as
// many firings as its inputs (and, bounded, its output space) allow, the
// clock jumps to the next end of a firing, and each completed iteration
// (counted by firings of the reference actor) stores the state in a
// StateStore until one recurs. Firings of one actor all last as long, so
// its ongoing firings are a queue of runs (end time, count) in end order;
// free space is not stored, because with fixed channel sizes it follows
// from the tokens and the ongoing firings. Bounded runs find the channels
// that limit them with StorageDependencies (dependencies.h).
//
// Guarantees: a run ends (recurrence or deadlock) on every graph that
// passes the checks, its result is an exact ratio, and equal inputs give
// equal results and flags, whatever ran on the same object before.
#ifndef RYVO_SDF_ANALYSIS_THROUGHPUT_SELFTIMED_H
#define RYVO_SDF_ANALYSIS_THROUGHPUT_SELFTIMED_H

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sdf/analysis/throughput/dependencies.h"
#include "sdf/analysis/throughput/eventqueue.h"
#include "sdf/analysis/throughput/flatgraph.h"
#include "sdf/analysis/throughput/statestore.h"

namespace SDF
{

// A throughput as an exact ratio of iterations to time. Equal ratios give
// bit-identical doubles, because value() reduces the ratio first and then
// divides once; the stop test of the storage exploration relies on that.
struct ThroughputRatio
{
    unsigned __int128 iterations = 0;
    unsigned __int128 time = 1;

    double value() const;
    bool operator<(const ThroughputRatio &o) const { return iterations * o.time < o.iterations * time; }
};

// A snapshot of an execution state, for diagnostics and tests: remaining
// time of every ongoing firing per actor (oldest first), tokens and, for a
// bounded execution, free space per channel, and the time since the last
// stored state.
struct SelfTimedState
{
    std::vector<std::vector<uint32_t>> actClk;
    std::vector<uint64_t> ch;
    std::vector<uint64_t> sp;
    uint64_t glbClk = 0;
    bool bounded = false;

    std::ostream &print(std::ostream &out) const;
};

class SelfTimedExecution
{
public:
    // The reference actor is the first actor with the smallest repetition
    // entry; its entry, kept at full width, counts one iteration.
    explicit SelfTimedExecution(const SelfTimedGraph &g);

    // Runs with unbounded channels until a stored state recurs; iterations
    // 0 on deadlock.
    ThroughputRatio run();
    // Runs with channel c holding at most sizes[c] tokens. Sets the flags of
    // the channels whose lack of space or tokens limits the execution: the
    // channels on the dependency cycles of one period of the periodic phase
    // or of the deadlock, left out those whose space never decided how many
    // firings their producer started; or only the first channel whose size
    // is below its initial tokens.
    ThroughputRatio runBounded(const std::vector<unsigned> &sizes, std::vector<bool> &dependencies);

    SelfTimedState currentState() const;
    uint32_t referenceActor() const { return refActor; }
    uint64_t referenceCount() const { return refCount; }
    // States stored by the last run.
    uint64_t nrStoredStates() const { return store.size(); }

private:
    struct Run
    {
        uint64_t end;
        uint64_t count;
    };
    // The ongoing firings of one actor: runs[head .. tail) with increasing
    // end times. The storage keeps its size: an emptied queue starts again
    // at its first slot, and a full one moves its runs to the front before
    // it grows, so it holds at most twice the runs ever pending at once.
    struct FiringQueue
    {
        std::vector<Run> runs;
        uint32_t head = 0;
        uint32_t tail = 0;
        bool empty() const { return head == tail; }
        uint32_t size() const { return tail - head; }
        Run &front() { return runs[head]; }
        const Run &front() const { return runs[head]; }
        const Run &at(uint32_t k) const { return runs[head + k]; }
        void push(uint64_t end, uint64_t count)
        {
            if (head != tail && runs[tail - 1].end == end)
            {
                runs[tail - 1].count += count;
                return;
            }
            if (tail == runs.size())
                makeRoom();
            runs[tail++] = Run{end, count};
        }
        void pop()
        {
            if (++head == tail)
                clear();
        }
        void makeRoom();
        void clear() { head = tail = 0; }
    };

    // A port as the end and start loops read it: its channel and rate and,
    // for the release at an end, the actor at the channel's far end and
    // what that actor needs of the channel for one firing (the far end's
    // rate).
    struct EndPort
    {
        uint32_t channel;
        uint32_t rate;
        uint32_t far;
        uint32_t need;
    };
    // The ports of actor a are in[inBegin[a] .. inBegin[a + 1]) and likewise
    // for out, in the actor's port order. For an in port, far is the
    // channel's producer (the space its end frees); for an out port, the
    // consumer (the tokens its end adds).
    struct PortLists
    {
        std::vector<uint32_t> inBegin;
        std::vector<EndPort> in;
        std::vector<uint32_t> outBegin;
        std::vector<EndPort> out;
    };
    static PortLists makePortLists(const SelfTimedGraph &g, bool withSelfLoops);

    template <bool Bounded>
    ThroughputRatio execute(const std::vector<unsigned> *sizes, std::vector<bool> *dependencies);
    void checkExecutable() const;
    void reset();
    // Ends the oldest run of firings of a due actor and queues its next
    // end, if any.
    template <bool Bounded> void endOldestRun(uint32_t a);
    template <bool Bounded> void endFirings(uint32_t a, uint64_t n);
    // Adds n times the rate of each of the ports [first, last) to `amounts`
    // of its channel; the actor at the channel's far end, which needs the
    // port's `need` of it for one firing, counts one short port less (in
    // `shortPorts`) once the amount reaches that, and (bounded) is a
    // candidate, and the channel's entry of `crossedAt` is the step.
    template <bool Bounded>
    void release(const EndPort *port, uint32_t first, uint32_t last, uint64_t n, uint64_t *amounts,
                 uint32_t *shortPorts, uint64_t *crossedAt);
    // Unbounded: actor a counts one short port less when its self-loops
    // get room again.
    void releaseSlots(uint32_t a, uint64_t n);
    // Starts every firing of a ready actor (no short port) that fits.
    template <bool Bounded> void startFirings(uint32_t a);
    // A bounded candidate that cannot start: the output channels without
    // room for one firing held it back.
    void markFullOutputs(uint32_t a);
    // Counts the short ports of every actor from the tokens and space.
    void countShortPorts();
    void addCandidate(uint32_t a);
    void encodeState();
    // At the end of a reference firing that completes an iteration; true
    // when the run is over.
    bool completeIteration();
    // Bounded, after the start phase: gives the states stored in this step
    // their place in the log of waits.
    void closeWaitLogStep();
    // Bounded, after the start phase of the step whose state recurred:
    // flags the channels on the cycles of the waits of one period.
    void flagPeriodDependencies(std::vector<bool> &dependencies);

    // On the deadlocked state: every channel short of tokens or space is
    // a wait; flags the channels of the cycles of these waits.
    void markDeadlockDependencies(std::vector<bool> &dependencies);

    const SelfTimedGraph &graph;
    // Bounded runs read every port. Unbounded runs leave the self-loops out
    // of the port loops: a self-loop of rate r with t tokens only caps the
    // actor at t / r firings at once, which slotCap keeps per actor (the
    // smallest cap of its self-loops; noCap without one) and freeSlots
    // counts down while firings run, as one short port when it is 0.
    PortLists allPorts;
    PortLists openPorts;
    static constexpr uint64_t noCap = uint64_t(1) << 62;
    std::vector<uint64_t> slotCap;
    std::vector<uint64_t> freeSlots;
    // The channels that are not self-loops. A self-loop holds its initial
    // tokens less those of the actor's ongoing firings, so the encoding of
    // a state leaves it out (the ongoing firings are in it), and an
    // unbounded run does not keep its tokens.
    std::vector<uint32_t> encodedChannels;
    std::vector<uint32_t> selfLoops;
    uint32_t maxExecTime;
    uint32_t refActor;
    uint64_t refCount;
    bool bounded;

    std::vector<FiringQueue> queues;
    std::vector<uint64_t> ch;
    std::vector<uint64_t> sp;
    uint64_t now;
    uint64_t lastStored;
    uint64_t counter;
    EventQueue events;
    std::vector<uint32_t> due;
    // Per actor: its input channels that hold fewer tokens than one firing
    // takes (unbounded: its self-loops as one, when freeSlots is 0), and
    // (bounded) its output channels with less free space than one firing
    // needs. An actor is ready when both are 0; since an actor
    // starts every firing that fits, only the ends of a moment can make it
    // ready, so `ready` lists exactly the actors to start.
    std::vector<uint32_t> tokenShort;
    std::vector<uint32_t> spaceShort;
    // Room for every actor: an actor is listed at most once a step, and
    // the list is written without a test per port.
    std::vector<uint32_t> ready;
    size_t nrReady = 0;
    // Bounded only: the actors with a channel that grew in this step; those
    // that are not ready still mark the outputs that held them back.
    std::vector<uint32_t> candidates;
    std::vector<uint64_t> candidateMark;
    uint64_t candidateEpoch;
    uint64_t stepNo;
    // Bounded only, per channel: the last step in which its tokens reached
    // what its consumer needs for one firing, and its space what its
    // producer needs. A port that reached its need in the step in which its
    // actor starts is what the actor waited for.
    std::vector<uint64_t> tokensCrossedAt;
    std::vector<uint64_t> spaceCrossedAt;

    StateStore store;
    StateEncoder encoder;

    // The storage dependencies of a bounded run are the waits of the starts
    // of one period of the periodic phase. Every start logs its waits as it
    // runs (a channel times 2, plus 1 for a wait for space); waitLogAt[i]
    // is the length of the log after the start phase of the step that
    // stored state i. When the state of the current step recurs, the steps
    // after the one that stored it, up to and including the current one,
    // are one period: the current step still runs its start phase, and then
    // the log from there is that period's waits. (The execution from a
    // stored state is determined by it, so these steps repeat for ever; the
    // start phase of the earlier step is left out, because what its actors
    // waited for also depends on the ends before its state was stored,
    // which the state does not hold, while the current step's is repeated.)
    std::vector<uint32_t> waitLog;
    size_t waitLogLength = 0;
    std::vector<uint32_t> waitLogAt;
    // The number, in store order, of the stored state that recurred, once
    // it has.
    uint64_t recurredState;
    bool recurred;
    // A bounded run stops after the start phase of the step whose state
    // recurred; currentState() reports the recurrent state, kept here.
    void saveRecurrentState();
    uint64_t recurrentNow = 0;
    uint64_t recurrentLastStored = 0;
    std::vector<uint64_t> recurrentCh;
    std::vector<uint64_t> recurrentSp;
    std::vector<Run> recurrentRuns;
    std::vector<uint32_t> recurrentRunBegin;
    ThroughputRatio result;

    // Built by the first bounded run, with whether the graph is connected.
    std::unique_ptr<StorageDependencies> deps;
    bool connected = false;
    // Per channel: its free space decided, at some start, how many firings
    // its producer started.
    std::vector<uint8_t> spaceLimited;
};

} // namespace SDF

#endif
