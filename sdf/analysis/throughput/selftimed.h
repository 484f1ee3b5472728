// Self-timed execution of a timed SDF graph, the engine under both
// state-space analyses (throughput with unbounded channels, and storage
// distributions with bounded ones).
//
// SelfTimedGraph is the graph flattened to ids: per actor its execution
// time and its in and out ports (channel id, rate), per channel its ends,
// rates and initial tokens, and the repetition vector. Actor and channel
// ids are list positions.
//
// SelfTimedExecution runs the graph event by event: every actor starts as
// many firings as its inputs (and, bounded, its output space) allow, the
// clock jumps to the next end of a firing, and each completed iteration
// (counted by firings of the reference actor) stores the state in a
// StateStore until one recurs. Firings of one actor all last as long, so
// its ongoing firings are a queue of runs (end time, count) in end order;
// free space is not stored, because with fixed channel sizes it follows
// from the tokens and the ongoing firings.
#ifndef RYVO_SDF_ANALYSIS_THROUGHPUT_SELFTIMED_H
#define RYVO_SDF_ANALYSIS_THROUGHPUT_SELFTIMED_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/string/cstring.h"
#include "sdf/analysis/throughput/statestore.h"

namespace SDF
{

class TimedSDFgraph;

struct SelfTimedGraph
{
    struct Port
    {
        uint32_t channel;
        uint32_t rate;
    };

    CString name;
    std::vector<CString> actorNames;
    std::vector<uint32_t> execTime;
    std::vector<uint64_t> repetitions;
    // The ports of actor a are inPorts[inBegin[a] .. inBegin[a + 1]) and
    // likewise for out ports, in the actor's port order.
    std::vector<uint32_t> inBegin;
    std::vector<Port> inPorts;
    std::vector<uint32_t> outBegin;
    std::vector<Port> outPorts;
    std::vector<uint32_t> srcActor;
    std::vector<uint32_t> dstActor;
    std::vector<uint32_t> srcRate;
    std::vector<uint32_t> dstRate;
    std::vector<uint32_t> initialTokens;

    uint32_t nrActors() const { return static_cast<uint32_t>(execTime.size()); }
    uint32_t nrChannels() const { return static_cast<uint32_t>(srcActor.size()); }
    bool isSelfLoop(uint32_t c) const { return srcActor[c] == dstActor[c]; }
};

// Flattens g and computes its repetition vector. Throws CException naming
// the graph when it cannot be executed: no actors, ids that are not list
// positions, an actor that is not timed, a port without channel or with
// rate 0, or inconsistent rates (all-zero repetition vector).
SelfTimedGraph flattenGraph(const TimedSDFgraph *g);

// One graph per part of a partition of g's actors (each part in ascending
// ids): the part's actors and the channels between them, renumbered 0.. in
// order. Its repetition vector is g's restricted to the part and divided
// by their gcd, which is stored in scales. Linear in the size of g.
std::vector<SelfTimedGraph> partGraphs(const SelfTimedGraph &g, const std::vector<std::vector<uint32_t>> &parts,
                                       std::vector<uint64_t> &scales);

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
    // channels on the dependency cycles of the periodic phase (replayed once)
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
    // The ongoing firings of one actor: runs with increasing end times.
    struct FiringQueue
    {
        std::vector<Run> runs;
        size_t head = 0;
        bool empty() const { return head == runs.size(); }
        Run &front() { return runs[head]; }
        const Run &front() const { return runs[head]; }
        void push(uint64_t end, uint64_t count);
        void pop();
        void clear() { runs.clear(); head = 0; }
    };
    struct Event
    {
        uint64_t time;
        uint32_t actor;
        bool operator>(const Event &o) const { return time > o.time || (time == o.time && actor > o.actor); }
    };

    ThroughputRatio execute(const std::vector<unsigned> *sizes, std::vector<bool> *dependencies);
    void checkExecutable() const;
    void reset();
    void endFirings(uint32_t a, uint64_t n);
    void startFirings(uint32_t a);
    void addCandidate(uint32_t a);
    void touch(uint32_t c);
    uint64_t previousTokens(uint32_t c) const { return touchedAt[c] == stepNo ? prevCh[c] : ch[c]; }
    uint64_t previousSpace(uint32_t c) const { return touchedAt[c] == stepNo ? prevSp[c] : sp[c]; }
    void encodeState();
    // At the end of a reference firing that completes an iteration; true
    // when the run is over.
    bool completeIteration(std::vector<bool> *dependencies);

    // Dependency table between actors, kept sparse: one entry per ordered
    // pair of actors joined by a channel (either direction), sorted by
    // neighbour id, each with its mirror entry and the channels that run
    // from the first actor to the second.
    void buildDependencyTable();
    void checkConnected() const;
    uint32_t findEntry(uint32_t a, uint32_t b) const;
    void markDeadlockDependencies(std::vector<bool> &dependencies);
    void findDependencyCycles(std::vector<bool> &dependencies);
    void flagEntry(uint32_t e, std::vector<bool> &dependencies) const;

    const SelfTimedGraph &graph;
    uint32_t refActor;
    uint64_t refCount;
    bool bounded;

    std::vector<FiringQueue> queues;
    std::vector<uint64_t> ch;
    std::vector<uint64_t> sp;
    uint64_t now;
    uint64_t lastStored;
    uint64_t counter;
    std::vector<Event> events;
    std::vector<uint32_t> due;
    std::vector<uint32_t> candidates;
    std::vector<uint64_t> candidateMark;
    uint64_t candidateEpoch;
    uint64_t stepNo;
    std::vector<uint64_t> touchedAt;
    std::vector<uint64_t> prevCh;
    std::vector<uint64_t> prevSp;

    StateStore store;
    StateEncoder encoder;

    // Replay of one period after a recurrence, to find storage dependencies.
    bool replaying;
    bool firstReplayPhase;
    std::string recurrent;
    ThroughputRatio result;

    std::vector<uint32_t> adjBegin;
    std::vector<uint32_t> adjNode;
    std::vector<uint32_t> adjMirror;
    std::vector<uint32_t> adjChBegin;
    std::vector<uint32_t> adjCh;
    std::vector<uint32_t> entrySrcToDst;
    std::vector<uint32_t> entryDstToSrc;
    std::vector<uint8_t> dep;
    // Per channel: its free space decided, at some start, how many firings
    // its producer started.
    std::vector<uint8_t> spaceLimited;
};

} // namespace SDF

#endif
