// What the benchmark programs of the state-space analyses share: the
// generated graph families (chain, ring, multi-rate loop) and the file mode,
// in which each program reads SDF documents named on its command line and
// prints one measurement line per file instead of running its benchmarks.
#ifndef RYVO_BENCH_BENCH_GRAPHS_H
#define RYVO_BENCH_BENCH_GRAPHS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/xml/xml.h"
#include "sdf/base/timed/graph.h"

namespace ryvobench
{

// n actors in a row, each firing one at a time (self-loop with one token),
// execution times 1, 2, 3, 1, 2, ...
std::unique_ptr<SDF::TimedSDFgraph> makeChain(unsigned int n);

// n actors in a cycle with `tokens` initial tokens on the closing channel,
// execution times 1, 2, 3, 1, 2, ...
std::unique_ptr<SDF::TimedSDFgraph> makeRing(unsigned int n, unsigned int tokens);

// a -> b at n:1, b -> c at 1:n, c -> a with two tokens, each actor firing
// one at a time: b fires n times per iteration.
std::unique_ptr<SDF::TimedSDFgraph> makeMultiRate(unsigned int n);

// a -> b at p:q and b -> a at q:p with 2 (p + q - 1) tokens, twice what
// the loop needs to run, both actors firing one at a time: a fires q times
// and b p times per iteration.
std::unique_ptr<SDF::TimedSDFgraph> makeRateLoop(unsigned int p, unsigned int q);

// n actors (n >= 2) with a self-loop each, joined into one connected
// graph: every actor after the first gets a channel from an earlier one,
// and n / 2 further channels run back to earlier actors with enough
// tokens for one iteration. Rates follow random repetition entries 1 to 3,
// so the graph is consistent. The same seed gives the same graph.
std::unique_ptr<SDF::TimedSDFgraph> makeRandom(unsigned int n, unsigned int seed);

// One analysis of one graph: its throughput and the states it stored.
struct Measurement
{
    double throughput = 0;
    uint64_t states = 0;
};
typedef std::function<Measurement(SDF::TimedSDFgraph *)> Analysis;

// The program's main: with file arguments (arguments that do not start
// with "--"), reads each file's `sdf` and `sdfProperties` elements (under
// the root element or its `applicationGraph` child), runs the analysis and
// prints "file throughput states cpu-time" per file; otherwise runs the
// registered benchmarks with Google Benchmark's own flags. Returns the
// exit code.
int benchmarkMain(int argc, char **argv, const Analysis &analysis);

// The same with a file mode of the program's own: given the file
// arguments, it measures them and returns the exit code.
typedef std::function<int(const std::vector<std::string> &)> FileMode;
int benchmarkMain(int argc, char **argv, const FileMode &fileMode);

// The body of a file mode. For each file, `prepare` reads it and returns
// the analysis to time; the line "file throughput states cpu-time" is
// printed, or the file's CException on standard error. Returns 0 when every
// file was measured, else 1.
typedef std::function<std::function<Measurement()>(const std::string &file)> FilePreparation;
int measureEachFile(const std::vector<std::string> &files, const FilePreparation &prepare);

// The document of the text (read through a temporary file); throws
// CException when it is not well-formed.
CXmlDocumentPtr documentOf(const std::string &text);

} // namespace ryvobench

#endif
