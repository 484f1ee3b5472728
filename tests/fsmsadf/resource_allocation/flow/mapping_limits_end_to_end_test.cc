// The flow end to end with the real program on designs at the limits of
// the binding model: a channel with unequal rates between tiles (Varnel),
// a channel between tiles with more initial tokens than one firing writes
// (Varnel), and a ring whose every channel runs between tiles (Virtual).
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/fsmsadf/resource_allocation/flow/flow_test_util.h"
#include "tests/test_util.h"

using testutil::dataPath;
using testutil::readFile;
using testutil::runProgram;
using testutil::TempDir;
using testutil::writeFile;

namespace
{

// Runs the flow on copies of the two documents of tests/data/limits; the
// application's text may be changed by `edit` first.
testutil::RunResult runFlow(const std::string &arch, const std::string &app, const std::string &platform,
                            const std::function<std::string(std::string)> &edit = {})
{
    TempDir dir;
    writeFile(dir.file("arch.xml"), readFile(dataPath("limits/" + arch)));
    std::string text = readFile(dataPath("limits/" + app));
    writeFile(dir.file("app.xml"), edit ? edit(text) : text);
    writeFile(dir.file("s.opt"), testutil::settingsText("<platformType type=\"" + platform +
                                                        "\"/><architectureGraph file=\"arch.xml\"/>"
                                                        "<applicationGraph file=\"app.xml\"/>"));
    return runProgram({"--settings", "s.opt"}, dir.path());
}

// The values of every match of the pattern's first group, as numbers.
std::vector<double> numbersOf(const std::string &text, const std::string &pattern)
{
    std::vector<double> values;
    std::regex re(pattern);
    for (auto m = std::sregex_iterator(text.begin(), text.end(), re); m != std::sregex_iterator(); ++m)
        values.push_back(std::stod((*m)[1].str()));
    return values;
}

std::string withConstraint(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find("<throughput>" + from + "</throughput>");
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? text : text.replace(at + 12, from.size(), to);
}

} // namespace

TEST(MappingLimitsEndToEnd, UnequalRatesBetweenTilesAreAnalysedForReal)
{
    // b alone needs 200 time units per iteration: the constraint 1/150
    // cannot be met, and no try may claim an unbounded throughput.
    testutil::RunResult tight = runFlow("two-types-arch.xml", "multirate-app.xml", "Varnel");
    EXPECT_EQ(tight.exitCode, 1) << tight.err;
    EXPECT_NE(tight.err.find("Failed to complete flow."), std::string::npos);
    EXPECT_EQ(tight.err.find("Throughput of binding: inf"), std::string::npos) << tight.err;

    // A loose constraint is met, with finite throughputs only.
    testutil::RunResult loose = runFlow("two-types-arch.xml", "multirate-app.xml", "Varnel", [](std::string t) {
        return withConstraint(t, "0.006666666666666667", "1e-6");
    });
    EXPECT_EQ(loose.exitCode, 0) << loose.err;
    std::vector<double> throughputs = numbersOf(loose.err, "Throughput of binding: ([0-9.e+-]+)\n");
    ASSERT_FALSE(throughputs.empty()) << loose.err;
    for (double t : throughputs)
        EXPECT_LT(t, 1.0 / 200);
    EXPECT_EQ(loose.err.find("Throughput of binding: inf"), std::string::npos) << loose.err;
}

TEST(MappingLimitsEndToEnd, SourceBufferHoldsTheInitialTokensBetweenTiles)
{
    // ba starts with 3 tokens and b writes 1 per firing: its source buffer
    // holds the 3, and the first storage distribution maps.
    testutil::RunResult r = runFlow("two-types-arch.xml", "tokens-app.xml", "Varnel");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Storage space of channel 'ba' in scenario graph 'g' (mem/src/dst): 3 / 3 / 1 tokens"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("cannot hold"), std::string::npos) << r.err;
    EXPECT_EQ(flowtest::count(r.err, "[INFO   ] Bind graph to tiles.\n"), 1u);
}

TEST(MappingLimitsEndToEnd, RingBetweenTilesMapsWithRaisedBandwidth)
{
    // Every channel of the ring crosses tiles; with the estimate of 8 bytes
    // x 1e-4 each token would take the whole period of 10000 to send.
    testutil::RunResult r = runFlow("ring-arch.xml", "ring-app.xml", "Virtual");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Bandwidth of the channels between tiles raised by a factor of "), std::string::npos);

    // The stored mapping (the last) reserves one raised bandwidth for all
    // four channels, and each interface stays below its 10 bytes per time
    // unit in its resource usage.
    std::string last = r.out.substr(r.out.rfind("<mapping "));
    std::vector<double> reserved = numbersOf(last, "<bandwidth min=\"([0-9.e+-]+)\"/>");
    ASSERT_EQ(reserved.size(), 4u) << last;
    for (double b : reserved)
    {
        EXPECT_GT(b, 8e-4);
        EXPECT_DOUBLE_EQ(b, reserved.front());
    }
    std::string usage = last.substr(last.find("<resourceUsage>"));
    std::vector<double> used = numbersOf(usage, "Bandwidth=\"([0-9.e+-]+)\"");
    ASSERT_EQ(used.size(), 8u) << usage;
    for (double b : used)
    {
        EXPECT_GT(b, 0);
        EXPECT_LT(b, 10);
    }
}
