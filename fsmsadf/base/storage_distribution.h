// StorageDistribution: one point of the storage/throughput trade-off of a
// scenario graph in one scenario (a buffer size per channel name and the
// throughput reached). StorageDistributions: a set of them, ordered by
// increasing throughput and then by channel sizes; equivalent points are
// held once.
#ifndef RYVO_FSMSADF_BASE_STORAGE_DISTRIBUTION_H
#define RYVO_FSMSADF_BASE_STORAGE_DISTRIBUTION_H

#include <map>
#include <set>

#include "base/xml/xml.h"
#include "base/string/cstring.h"

namespace FSMSADF
{

class Channel;

class StorageDistribution
{
public:
    typedef std::map<CString, unsigned int> ChannelSizes;

    double getThroughput() const { return throughput; }
    void setThroughput(double t) { throughput = t; }

    // The size stored under the channel's name (an entry of 0 is added
    // when there is none).
    unsigned int &getChannelSize(const Channel *c);
    const ChannelSizes &getChannelSizes() const { return channelSizes; }
    // Sum of all sizes, wrapping at 2^32.
    unsigned int getSize() const;

    bool operator<(const StorageDistribution &other) const;

    void readXML(CXmlNode *node);
    void writeXML(CXmlNode *node) const;

private:
    ChannelSizes channelSizes;
    double throughput = 0;
};

class StorageDistributions : public std::set<StorageDistribution>
{
public:
    // Adds the storageDistribution children of the node (the set is not
    // cleared first).
    void readXML(CXmlNode *node);
    void writeXML(CXmlNode *node) const;
};

} // namespace FSMSADF

#endif
