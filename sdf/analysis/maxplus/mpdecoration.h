// The decorated graph of the max-plus exploration: exactly what executing a
// timed SDF graph iteration by iteration needs, on indices. Actor i and
// channel i are the graph's i-th actor and channel; a channel's index is
// also the index of its FIFO in every exploration state. The repetition
// counter holds how often each actor fires in one iteration.
#ifndef RYVO_SDF_ANALYSIS_MAXPLUS_MPDECORATION_H
#define RYVO_SDF_ANALYSIS_MAXPLUS_MPDECORATION_H

#include <memory>
#include <vector>

#include "base/maxplus/mptype.h"

namespace SDF
{
class TimedSDFgraph;

namespace MaxPlusAnalysis
{
namespace GraphDecoration
{
class Graph;
}

// A firing count per actor index.
class RepetitionCounter
{
public:
    // `size` counts of 0.
    explicit RepetitionCounter(unsigned int size);
    // One count per actor of the graph, taken from its repetition vector.
    explicit RepetitionCounter(const GraphDecoration::Graph &g);

    RepetitionCounter *clone() const { return new RepetitionCounter(*this); }
    int get(unsigned int actor) const { return counts[actor]; }
    void decrement(unsigned int actor) { counts[actor]--; }
    void set(unsigned int actor, int value) { counts[actor] = value; }
    bool allZero() const;
    long long sum() const;
    unsigned int size() const { return static_cast<unsigned int>(counts.size()); }

private:
    std::vector<int> counts;
};

namespace GraphDecoration
{
struct Channel
{
    unsigned int index = 0;
    unsigned int initialTokens = 0;
    // Initial tokens plus what one iteration of the source actor puts in:
    // the most tokens the channel ever holds during an iteration.
    unsigned int capacity = 0;
    // Indices of the actors at the two ends.
    unsigned int srcActor = 0;
    unsigned int dstActor = 0;
};

struct Port
{
    unsigned int rate = 1;
    Channel *channel = nullptr;
};

struct Actor
{
    unsigned int index = 0;
    MaxPlus::MPTime executionTime = MaxPlus::MPTime(0.0);
    std::vector<Port *> inputPorts;
    // The actor's other ports (out or of undefined type).
    std::vector<Port *> outputPorts;
};

// Owns its actors, ports, channels and repetition counter.
class Graph
{
public:
    Graph();
    // Decorates the timed graph: actors and channels in list order. Throws
    // CException when a channel's end or a port's channel is not part of
    // the graph.
    explicit Graph(const TimedSDFgraph *g);
    virtual ~Graph();
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;

    std::vector<std::unique_ptr<Actor>> actors;
    std::vector<std::unique_ptr<Channel>> channels;
    std::vector<std::unique_ptr<Port>> ports;
    // The sum of the initial tokens of all channels.
    unsigned int nrInitialTokens = 0;
    std::unique_ptr<RepetitionCounter> repetitions;

    // True when every actor reaches every other one along the channels.
    bool isStronglyConnected() const;
};
} // namespace GraphDecoration
} // namespace MaxPlusAnalysis
} // namespace SDF

#endif
