// The raise of the bandwidth reservations of a candidate's channels between
// tiles during the schedule construction. The estimate of the bandwidth
// constraints (the bytes of one iteration times the throughput constraint)
// sends the tokens of an iteration one after the other in exactly one
// period, so any cycle through a connection misses the constraint. A try
// that misses it with the estimates is therefore checked again with every
// estimate multiplied by one common factor f >= 1, as large as the network
// interfaces allow: each one must keep its reservations strictly below
// its free bandwidth, as the binding of channels requires. When the try
// meets the constraint so, the smallest such factor that still meets it is
// searched and kept in the binding's constraints, which then hold the
// raised reservations.
//
// Invariant: the factor always applies to the estimates recorded before the
// first try of a candidate, never to a raise of an earlier try.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_BANDWIDTH_RAISE_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_BANDWIDTH_RAISE_H

#include <functional>
#include <vector>

#include "fsmsadf/resource_allocation/platform/platform_binding.h"

namespace FSMSADF
{

// The bandwidth estimates of the channels that a binding carries over
// connections, per scenario.
class ChannelBandwidthEstimates
{
public:
    // Records the bandwidth constraint of every channel on a connection of
    // pb that has one.
    explicit ChannelBandwidthEstimates(const PlatformBinding *pb);

    bool empty() const { return entries.empty(); }
    // Sets the bandwidth constraints of those channels in pb to f times
    // their estimates; a raised one (f other than 1) is rounded up to what
    // the result document can hold exactly, so that the stored reservation
    // is the one analysed.
    void apply(PlatformBinding *pb, double f) const;
    // The time units to send one token of each channel at the bandwidths
    // that apply sets for f, in the order of the entries.
    std::vector<int> transferTimes(double f) const;
    // The smallest factor (at least 1) that gives the transfer times
    // `times`.
    double smallestFactorFor(const std::vector<int> &times) const;

private:
    struct Entry
    {
        Scenario *scenario;
        const Channel *channel;
        double bandwidth;
        unsigned int tokenSize;
    };
    std::vector<Entry> entries;

    // The bandwidth that apply gives e's channel for f.
    static double bandwidthAt(const Entry &e, double f);
};

// Whether every network interface of pb, on both sides and in every
// scenario, takes its channels one by one in list order with the
// bandwidth constraints that pb holds now, each strictly below what is
// left free.
bool interfacesHoldBandwidths(const PlatformBinding *pb);

// The outcome of `meets` (the check of one try on pb) when the estimates
// may be raised: with the estimates themselves first, then with the
// smallest factor that meets the constraint within what the interfaces
// allow. pb keeps that factor when the try meets the constraint, the
// estimates otherwise.
bool meetsConstraintRaisingBandwidth(PlatformBinding *pb, const ChannelBandwidthEstimates &estimates,
                                     const std::function<bool()> &meets);

} // namespace FSMSADF

#endif
