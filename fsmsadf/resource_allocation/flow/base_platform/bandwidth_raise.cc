// The raise of the bandwidth reservations between tiles (see the header).
// The search for the smallest factor bisects between a factor that misses
// and one that meets the constraint, geometrically, since the factors span
// orders of magnitude. A factor only matters through the transfer times it
// gives the tokens, so a factor whose transfer times equal those of one end
// of the interval is settled without an analysis, and the result is the
// smallest factor that gives the transfer times of the smallest one met.
#include "fsmsadf/resource_allocation/flow/base_platform/bandwidth_raise.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "base/log/log.h"
#include "fsmsadf/resource_allocation/flow/base_platform/binding_aware_graph.h"
#include "fsmsadf/resource_allocation/platform/tile_binding.h"

namespace FSMSADF
{

namespace
{
// The smallest value at or above b that the result document holds exactly:
// a reservation is written with the digits of its text form, and the
// document must promise a bandwidth that gives the tokens at most the
// transfer times that the flow analysed. A raised reservation is often
// exactly at a limit (token size over a transfer time), and its text form
// rounded down would give one time unit more per token.
double storedAtOrAbove(double b)
{
    if (!(b > 0) || !std::isfinite(b))
        return b;
    double v = double(CString(b));
    // One unit in the last written digit, which stepping up by adds.
    const double unit = std::pow(10.0, std::floor(std::log10(b)) - 5);
    for (int step = 0; v < b && step < 4; step++)
        v = double(CString(v + unit));
    return v < b ? b : v;
}
} // namespace

double ChannelBandwidthEstimates::bandwidthAt(const Entry &e, double f)
{
    return f == 1.0 ? e.bandwidth : storedAtOrAbove(f * e.bandwidth);
}

ChannelBandwidthEstimates::ChannelBandwidthEstimates(const PlatformBinding *pb)
{
    GraphBindingConstraints *constraints = pb->getConstraints();
    for (const auto &cb : pb->getConnectionBindings())
        for (const auto &[s, channels] : cb->getChannelBindings())
            for (const Channel *c : channels)
            {
                ChannelBindingConstraints *cbc = constraints->getConstraints(s)->getConstraints(c);
                if (cbc->hasBandwidth())
                    entries.push_back(Entry{s, c, cbc->getBandwidth(), c->getTokenSize(s)});
            }
}

void ChannelBandwidthEstimates::apply(PlatformBinding *pb, double f) const
{
    GraphBindingConstraints *constraints = pb->getConstraints();
    for (const Entry &e : entries)
        constraints->getConstraints(e.scenario)->getConstraints(e.channel)->setBandwidth(bandwidthAt(e, f));
}

std::vector<int> ChannelBandwidthEstimates::transferTimes(double f) const
{
    std::vector<int> times;
    times.reserve(entries.size());
    for (const Entry &e : entries)
        times.push_back(BindingAwareGraphBase::tokenTransferTime(e.tokenSize, bandwidthAt(e, f)));
    return times;
}

// ceil(z / (f b)) <= t exactly when f >= z / (t b).
double ChannelBandwidthEstimates::smallestFactorFor(const std::vector<int> &times) const
{
    double f = 1.0;
    for (size_t i = 0; i < entries.size(); i++)
        if (times[i] > 0 && entries[i].bandwidth > 0)
            f = std::max(f, double(entries[i].tokenSize) / (double(times[i]) * entries[i].bandwidth));
    return f;
}

namespace
{

// What other applications leave of one side of an interface.
double freeBandwidth(const NetworkInterfaceBinding &ni, bool in)
{
    const NetworkInterface *i = ni.getNetworkInterface();
    return in ? i->getInBandwidth() - ni.getInBandwidthUsedForOtherGraphs()
              : i->getOutBandwidth() - ni.getOutBandwidthUsedForOtherGraphs();
}

// Calls f(side's free bandwidth, its channels in s, s) for every side of
// every interface of pb and every scenario with channels on that side.
template <class F> void forEachInterfaceSide(const PlatformBinding *pb, F f)
{
    for (const auto &tb : pb->getTileBindings())
        for (const auto &ni : tb->getNetworkInterfaceBindings())
            for (bool in : {true, false})
            {
                NetworkInterfaceBinding::ChannelBindings &lists = in ? ni->getInChannels() : ni->getOutChannels();
                for (const auto &[s, channels] : lists)
                    f(freeBandwidth(*ni, in), channels, s);
            }
}

// The factor at which the first side of an interface would be full: free
// bandwidth over the estimates it carries (which pb holds now).
double fullFactor(const PlatformBinding *pb)
{
    double limit = std::numeric_limits<double>::infinity();
    GraphBindingConstraints *constraints = pb->getConstraints();
    forEachInterfaceSide(pb, [&](double free, const std::list<Channel *> &channels, Scenario *s) {
        double total = 0;
        for (const Channel *c : channels)
            total += constraints->getConstraints(s)->getConstraints(c)->getBandwidth();
        if (total > 0)
            limit = std::min(limit, free / total);
    });
    return limit;
}

} // namespace

bool interfacesHoldBandwidths(const PlatformBinding *pb)
{
    bool hold = true;
    GraphBindingConstraints *constraints = pb->getConstraints();
    forEachInterfaceSide(pb, [&](double free, const std::list<Channel *> &channels, Scenario *s) {
        double total = 0;
        for (const Channel *c : channels)
        {
            double b = constraints->getConstraints(s)->getConstraints(c)->getBandwidth();
            if (!(b < free - total))
                hold = false;
            total += b;
        }
    });
    return hold;
}

bool meetsConstraintRaisingBandwidth(PlatformBinding *pb, const ChannelBandwidthEstimates &estimates,
                                     const std::function<bool()> &meets)
{
    estimates.apply(pb, 1.0);
    if (meets())
        return true;
    if (estimates.empty())
        return false;

    // The largest factor the interfaces take, just below the first full
    // one; the steps grow, since the reservations are rounded up to their
    // written digits.
    double top = fullFactor(pb);
    if (!std::isfinite(top))
        return false;
    for (int shrink = 0; shrink < 8; shrink++)
    {
        top *= 1 - std::pow(10.0, shrink - 9);
        estimates.apply(pb, top);
        if (interfacesHoldBandwidths(pb))
            break;
    }
    if (!(top > 1.0) || !interfacesHoldBandwidths(pb) || !meets())
    {
        estimates.apply(pb, 1.0);
        return false;
    }

    double missed = 1.0;
    double met = top;
    std::vector<int> missedTimes = estimates.transferTimes(missed);
    std::vector<int> metTimes = estimates.transferTimes(met);
    for (int step = 0; step < 200; step++)
    {
        double mid = std::sqrt(missed * met);
        if (!(mid > missed && mid < met))
            break;
        std::vector<int> times = estimates.transferTimes(mid);
        bool isMet;
        if (times == metTimes)
            isMet = true;
        else if (times == missedTimes)
            isMet = false;
        else
        {
            estimates.apply(pb, mid);
            isMet = meets();
        }
        (isMet ? met : missed) = mid;
        (isMet ? metTimes : missedTimes) = times;
    }

    // The smallest factor with the transfer times of the smallest one met:
    // the same model, so it meets the constraint as well.
    double f = estimates.smallestFactorFor(metTimes);
    for (int nudge = 0; nudge < 4 && estimates.transferTimes(f) != metTimes; nudge++)
        f = std::nextafter(f, met);
    if (estimates.transferTimes(f) != metTimes || f > met)
        f = met;
    estimates.apply(pb, f);
    logMsg("Bandwidth of the channels between tiles raised by a factor of " + CString(f), 0, std::cerr);
    return true;
}

} // namespace FSMSADF
