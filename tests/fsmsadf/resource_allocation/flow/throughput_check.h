// An independent check of the throughput that a result document promises:
// every stored mapping (all but "initial") must let the application meet
// its throughput constraint with the static-order schedules it stores.
//
// The check reads the document through the XML layer only, never through
// the model classes, and builds a model of its own per scenario: the
// application's actors with their TDMA response times on the slices of
// the mapping (the slotted model on Varnel), a one-token self-edge per
// actor, a back edge per channel inside a tile holding the free space of
// its buffer, the transfer chain of a channel on a connection (the
// Virtual chain with bandwidth, latency, TDMA wait and delay; the Varnel
// DMA chain with its return chain), and each processor's schedule imposed
// as an order of the firings: one firing after the other within an
// iteration, the first after the last of the iteration before through one
// token per processor that carries over from scenario to scenario. One
// iteration of each scenario is unfolded into firings and evaluated
// symbolically into an integer max-plus matrix over the tokens; the
// maximum cycle ratio of the automaton of those matrices over the
// scenario FSM (states reachable from the initial state) is computed
// exactly, as a fraction, with Karp's algorithm per strongly connected
// component. A token that only some scenarios' models hold (the self-edge
// of an actor that a scenario lacks, its buffers, a processor idle in a
// scenario) passes unchanged through the other scenarios; the
// application's own tokens must be the same in every scenario.
#ifndef RYVO_TESTS_FSMSADF_RESOURCE_ALLOCATION_FLOW_THROUGHPUT_CHECK_H
#define RYVO_TESTS_FSMSADF_RESOURCE_ALLOCATION_FLOW_THROUGHPUT_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace flowcheck
{

enum class Platform
{
    Virtual,
    Varnel
};

// What the check finds for one stored mapping.
struct MappingThroughput
{
    std::string mapping;
    // Empty when the mapping could be analysed; otherwise why not (a
    // deadlock, an actor without a finite response time, a schedule that
    // does not cover the iteration, ...).
    std::string problem;
    // The longest time per iteration over the scenario sequences the FSM
    // allows, as periodNumerator / periodDenominator (the throughput is
    // its inverse); 0 / 1 when no time passes.
    int64_t periodNumerator = 0;
    int64_t periodDenominator = 1;
    bool meetsConstraint = false;
};

// Every stored mapping of the result document, analysed for the platform
// type; throws std::runtime_error when the document cannot be read.
std::vector<MappingThroughput> mappingThroughputs(const std::string &resultPath, Platform platform);

// One line per stored mapping that does not meet the throughput constraint
// with its schedules, or that cannot be analysed; empty when all do. An
// application without a throughput constraint promises nothing.
std::vector<std::string> throughputViolations(const std::string &resultPath, Platform platform);

} // namespace flowcheck

#endif
