// Storage distributions: the order of the set, duplicates, reading and
// writing sizes and throughputs.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using namespace apptest;

namespace
{
// Wraps the given children in the root element, so a case spells out only its distributions. An
// error raised while reading passes through to the caller, which the refusal cases rely on.
StorageDistributions readSet(const std::string &children)
{
    StorageDistributions set;
    // The parsed element is a temporary that lives only to the end of this statement, so the tests
    // use the set after its XML is gone.
    set.readXML(parseElement("<storageDistributions>" + children + "</storageDistributions>").get());
    return set;
}

std::string writeSet(const StorageDistributions &set)
{
    CXmlNodePtr node(CNewNode("storageDistributions"));
    set.writeXML(node.get());
    return elementText(node.get());
}

// Flattens the set in iteration order, so one string comparison checks order and content together.
// Each size ends in a comma and each distribution in a space, as in "0:c=9, ", so expected strings
// need both at the end.
std::string order(const StorageDistributions &set)
{
    std::string out;
    for (const auto &d : set)
    {
        out += CString(d.getThroughput()) + ":";
        for (const auto &e : d.getChannelSizes())
            out += std::string(e.first) + "=" + std::to_string(e.second) + ",";
        out += " ";
    }
    return out;
}
} // namespace

TEST(StorageDistributions, OrderedByThroughputThenSizes)
{
    // The sizes 1, 9 and 5 do not rise with the throughputs 0.5, 0 and 0.25, so an order by size
    // would give a different string.
    EXPECT_EQ(order(readSet("<storageDistribution thr=\"0.5\"><channel name=\"c\" sz=\"1\"/></storageDistribution>"
                            "<storageDistribution thr=\"0\"><channel name=\"c\" sz=\"9\"/></storageDistribution>"
                            "<storageDistribution thr=\"0.25\"><channel name=\"c\" sz=\"5\"/></storageDistribution>")),
              "0:c=9, 0.25:c=5, 0.5:c=1, ");
    // With equal throughputs the size of c1 decides: 2 comes before 3, although that distribution
    // has the larger total, 11 against 4.
    EXPECT_EQ(order(readSet("<storageDistribution thr=\"1\"><channel name=\"c1\" sz=\"3\"/><channel name=\"c2\" sz=\"1\"/>"
                            "</storageDistribution><storageDistribution thr=\"1\"><channel name=\"c1\" sz=\"2\"/>"
                            "<channel name=\"c2\" sz=\"9\"/></storageDistribution>")),
              "1:c1=2,c2=9, 1:c1=3,c2=1, ");
    // Channel names compare before sizes, so a=5 precedes b=1.
    EXPECT_EQ(order(readSet("<storageDistribution thr=\"1\"><channel name=\"b\" sz=\"1\"/></storageDistribution>"
                            "<storageDistribution thr=\"1\"><channel name=\"a\" sz=\"5\"/></storageDistribution>")),
              "1:a=5, 1:b=1, ");
}

TEST(StorageDistributions, DuplicatesAndChannelNames)
{
    StorageDistributions twice = readSet("<storageDistribution thr=\"2\"><channel name=\"c\" sz=\"1\"/>"
                                         "</storageDistribution><storageDistribution thr=\"2\">"
                                         "<channel name=\"c\" sz=\"1\"/></storageDistribution>");
    EXPECT_EQ(twice.size(), 1u);
    // The sz of 99 is not kept: the size written is the total of the channel sizes. For a repeated
    // channel name the first size stays, giving 1 rather than 7 or 8.
    StorageDistributions sameName = readSet("<storageDistribution thr=\"2\" sz=\"99\"><channel name=\"c\" sz=\"1\"/>"
                                            "<channel name=\"c\" sz=\"7\"/></storageDistribution>");
    EXPECT_EQ(writeSet(sameName), "<storageDistributions>\n  <storageDistribution sz=\"1\" thr=\"2\">\n"
                                  "    <channel name=\"c\" sz=\"1\"/>\n  </storageDistribution>\n"
                                  "</storageDistributions>\n");
    // A distribution without channels is valid and has size 0. The throughput is written with six
    // significant digits, which rounds 0.000123456789 to 0.000123457.
    EXPECT_EQ(writeSet(readSet("<storageDistribution thr=\"0.000123456789\"/>")),
              "<storageDistributions>\n  <storageDistribution sz=\"0\" thr=\"0.000123457\"/>\n"
              "</storageDistributions>\n");
}

TEST(StorageDistributions, SizesAndTotalsOutsideUnsigned32BitsAreRefused)
{
    // Sizes may be hexadecimal: 0x10 is 16, and 16 + 4294967279 = 4294967295, exactly the largest
    // total accepted.
    StorageDistributions set = readSet("<storageDistribution thr=\"1\"><channel name=\"c\" sz=\"0x10\"/>"
                                       "<channel name=\"d\" sz=\"4294967279\"/></storageDistribution>");
    EXPECT_EQ(set.begin()->getChannelSizes().at("c"), 16u);
    EXPECT_EQ(set.begin()->getSize(), 4294967295u);

    // Cut to 32 bits, 4294967297 would become 1, -1 would become 4294967295 and the sum 4294967295
    // + 1 would become 0, so each must raise an error instead of passing as a plausible size.
    struct Case
    {
        const char *element;
        const char *message;
    } cases[] = {
        {"<storageDistribution thr=\"1\"><channel name=\"a\" sz=\"4294967297\"/></storageDistribution>",
         "Value '4294967297' of attribute 'sz' of element 'channel' is out of range (0 to 4294967295)."},
        {"<storageDistribution thr=\"1\"><channel name=\"a\" sz=\"-1\"/></storageDistribution>",
         "Value '-1' of attribute 'sz' of element 'channel' is out of range (0 to 4294967295)."},
        {"<storageDistribution thr=\"1\"><channel name=\"a\" sz=\"4294967295\"/>"
         "<channel name=\"b\" sz=\"1\"/></storageDistribution>",
         "Storage distribution sizes sum to 4294967296, more than the largest total size 4294967295."},
        {"<storageDistribution thr=\"fast\"/>",
         "Value 'fast' of attribute 'thr' of element 'storageDistribution' is not a number."},
        {"<storageDistribution thr=\"0.5x\"/>",
         "Value '0.5x' of attribute 'thr' of element 'storageDistribution' is not a number."},
        {"<storageDistribution thr=\"1e999\"/>",
         "Value '1e999' of attribute 'thr' of element 'storageDistribution' is out of range."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { readSet(c.element); }), c.message) << c.element;
}

TEST(StorageDistributions, ChannelSizeByChannel)
{
    SmallModel m;
    Channel *c = m.sg->createChannel(GraphComponent(m.sg, 0, "c"));
    StorageDistribution d;
    d.setThroughput(1);
    // Asking for a channel that has no entry adds one of size 0, so this call must come before the
    // count of 1 below.
    EXPECT_EQ(d.getChannelSize(c), 0u);
    EXPECT_EQ(d.getChannelSizes().size(), 1u);
    EXPECT_EQ(d.getSize(), 0u);
    // The call returns a reference to the stored size, and the total follows the assignment from 0
    // to 6.
    d.getChannelSize(c) = 6;
    EXPECT_EQ(d.getSize(), 6u);
}
