// Test helpers for the state-space analyses: small timed SDF graphs written
// as plain tables, built into TimedSDFgraph objects, and an oracle that
// finds the throughput in an independent way: expand the graph into its
// homogeneous graph and take the maximum cycle ratio (Boost Graph,
// Howard's algorithm) of execution time over iterations of delay.
#ifndef RYVO_TESTS_SDF_ANALYSIS_SDF_ORACLE_H
#define RYVO_TESTS_SDF_ANALYSIS_SDF_ORACLE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdf/base/timed/graph.h"

namespace testsdf
{

struct Channel
{
    unsigned int src;
    unsigned int srcRate;
    unsigned int dst;
    unsigned int dstRate;
    unsigned int tokens;
};

struct GraphTable
{
    std::vector<int> execTimes; // one actor per entry, named a, b, c, ...
    std::vector<Channel> channels;
};

// Actors a, b, ... with one default processor "p" each.
std::unique_ptr<SDF::TimedSDFgraph> buildGraph(const GraphTable &table, const std::string &name = "g");

// The table with a self-loop of rate 1 and one token added to every actor
// (after its channels), as the memory dimensioning prepares a graph.
GraphTable withSelfLoops(GraphTable table);

// n actors in a ring with n / 2 tokens on the closing channel, execution
// times 1, 2, 3, 1, ..., each actor with a self-loop (withSelfLoops).
GraphTable ringWithSelfLoops(unsigned int n);

// The same graph with every channel bounded: a channel of size B becomes
// the channel plus a reverse channel of B - tokens free spaces, taken by
// the producer when it starts and given back by the consumer when it ends.
GraphTable withBuffers(const GraphTable &table, const std::vector<unsigned int> &sizes);

// The repetition vector of a consistent graph (smallest positive entries,
// each part of a graph that is not connected normalised on its own), by
// rational propagation over the channels.
std::vector<int64_t> repetitionVector(const GraphTable &table);

// Iterations per time unit in self-timed execution with unlimited
// auto-concurrency: 0 on deadlock (a cycle without delay), 2147483647.0
// when the homogeneous graph has no cycle.
double oracleThroughput(const GraphTable &table);

// The graph of a document in tests/data: its `sdf` and `sdfProperties`
// elements under the root element or under its `applicationGraph` child.
std::unique_ptr<SDF::TimedSDFgraph> readGraphFile(const std::string &fixture);

// The message of the CException that f throws, or "(no exception)".
std::string messageOf(const std::function<void()> &f);

} // namespace testsdf

#endif
