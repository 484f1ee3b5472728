// StorageDistribution(s): order and the storageDistribution(s) elements.
#include "fsmsadf/base/storage_distribution.h"

#include <climits>

#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// Sizes are keyed by channel name, not by Channel pointer, so a distribution can be read from XML
// with no channel at hand and looked up later through a channel of that name. Each distribution is
// read completely before it is inserted into the set, because its throughput and sizes form the
// sort key and set elements are const afterwards. Writing walks the set in sorted order and
// derives the total size from the single sizes; reading takes only the throughput and those sizes.
unsigned int &StorageDistribution::getChannelSize(const Channel *c)
{
    return channelSizes[c->getName()];
}

unsigned int StorageDistribution::getSize() const
{
    unsigned int sum = 0;
    for (const auto &entry : channelSizes)
        sum += entry.second;
    return sum;
}

// An entry of size 0 counts too: {a:2} and {a:2, b:0} at equal throughput are two different
// points, so a lookup that adds an entry changes the ordering.
bool StorageDistribution::operator<(const StorageDistribution &other) const
{
    if (throughput != other.throughput)
        return throughput < other.throughput;
    // Lexicographic over (name, size) pairs in name order.
    return channelSizes < other.channelSizes;
}

void StorageDistribution::readXML(CXmlNode *node)
{
    throughput = Base::checkedDouble(requireAttribute(node, "thr", "Storage distribution has no thr"),
                               attributeWhere(node, "thr"));
    // The total is written as an unsigned 32-bit number too: sizes that sum
    // beyond it are refused rather than written as a wrapped total.
    unsigned long long total = 0;
    forEachChild(node, "channel", [this, &total](CXmlNode *channelNode) {
        CString name = requireAttribute(channelNode, "name", "Channel in storage distribution has no name.");
        unsigned int sz =
            numberAttribute<unsigned int>(channelNode, "sz", "Channel in storage distribution has no sz.");
        // The first entry for a name wins, and a repeated name adds nothing to the total. Sizes
        // 4294967295 and 1 give 4294967296 in the 64-bit total, which throws.
        if (channelSizes.insert(std::make_pair(name, sz)).second)
            total += sz;
        if (total > UINT_MAX)
            throw CException("Storage distribution sizes sum to " + CString(total) +
                             ", more than the largest total size " + CString(UINT_MAX) + ".");
    });
}

void StorageDistribution::writeXML(CXmlNode *node) const
{
    CAddAttribute(node, "sz", CString(getSize()));
    CAddAttribute(node, "thr", CString(throughput));
    for (const auto &entry : channelSizes)
    {
        CXmlNodePtr channelNode = addChild(node, "channel");
        CAddAttribute(channelNode.get(), "name", entry.first);
        CAddAttribute(channelNode.get(), "sz", CString(entry.second));
    }
}

void StorageDistributions::readXML(CXmlNode *node)
{
    forEachChild(node, "storageDistribution", [this](CXmlNode *sdNode) {
        StorageDistribution d;
        d.readXML(sdNode);
        insert(d);
    });
}

void StorageDistributions::writeXML(CXmlNode *node) const
{
    for (const auto &d : *this)
        d.writeXML(addChild(node, "storageDistribution").get());
}

} // namespace FSMSADF
