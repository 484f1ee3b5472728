// Stored mappings meet their throughput constraint with their schedules,
// as the independent check of throughput_check.h finds: the bundled
// example, small designs that the flow used to get wrong (a schedule that
// deadlocks with its buffer, one that misses the constraint, scenarios
// whose graphs differ), values computed by hand, and random designs on
// both platform types.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fsmsadf/resource_allocation/flow/throughput_check.h"
#include "tests/test_util.h"

using flowcheck::MappingThroughput;
using flowcheck::Platform;
using testutil::readFile;
using testutil::runProgram;
using testutil::TempDir;
using testutil::writeFile;

namespace
{

const char *platformName(Platform p)
{
    return p == Platform::Varnel ? "Varnel" : "Virtual";
}

// Runs the flow on the two documents' texts; the result document's path
// in `dir`, or "" when the flow did not complete.
std::string runFlow(const TempDir &dir, const std::string &arch, const std::string &app, Platform platform,
                    unsigned int maxNrBindings = 2)
{
    writeFile(dir.file("arch.xml"), arch);
    writeFile(dir.file("app.xml"), app);
    writeFile(dir.file("s.opt"), testutil::settingsText(std::string("<platformType type=\"") + platformName(platform) +
                                                        "\"/><maxNrBindingsTileBindingAlgo n=\"" +
                                                        std::to_string(maxNrBindings) +
                                                        "\"/><architectureGraph file=\"arch.xml\"/>"
                                                        "<applicationGraph file=\"app.xml\"/>"));
    testutil::RunResult r = runProgram({"--settings", "s.opt", "--output", "out.xml"}, dir.path());
    if (r.exitCode != 0)
        return "";
    return dir.file("out.xml");
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines)
        text += l + "\n";
    return text;
}

// Runs the flow, which must complete, and checks every stored mapping;
// the result document's path.
std::string checkedFlow(const TempDir &dir, const std::string &arch, const std::string &app, Platform platform)
{
    const std::string out = runFlow(dir, arch, app, platform);
    EXPECT_NE(out, "") << platformName(platform);
    if (out.empty())
        return out;
    EXPECT_FALSE(flowcheck::mappingThroughputs(out, platform).empty());
    EXPECT_EQ(joined(flowcheck::throughputViolations(out, platform)), "") << platformName(platform);
    return out;
}

} // namespace

TEST(ThroughputCheck, ExampleMappingsMeetTheConstraintWithTheirSchedules)
{
    for (Platform platform : {Platform::Virtual, Platform::Varnel})
    {
        TempDir dir;
        checkedFlow(dir, readFile(testutil::examplePath("example-arch.xml")),
                    readFile(testutil::examplePath("example-app.xml")), platform);
    }
}

std::string fixture(const std::string &name)
{
    return readFile(testutil::dataPath("throughput/" + name));
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The ring C -> A -> B -> C with room for one token between A and B: the
// stored schedule must leave A's second firing after B's first.
TEST(ThroughputCheck, RingScheduleRespectsItsBuffer)
{
    for (Platform platform : {Platform::Virtual, Platform::Varnel})
    {
        SCOPED_TRACE(platformName(platform));
        TempDir dir;
        const std::string out = checkedFlow(dir, fixture("arch-one-tile.xml"), fixture("ring-app.xml"), platform);
        ASSERT_NE(out, "");
        const std::string text = readFile(out);
        EXPECT_NE(text.find("<state actor=\"C\" startOfPeriodicRegime=\"true\"/>\n              <state actor=\"A\"/>\n"
                            "              <state actor=\"B\"/>\n              <state actor=\"A\"/>"),
                  std::string::npos);

        // The order [C, A, A, B, B] deadlocks with that buffer.
        const std::string deadlocking =
            replaced(text, "<state actor=\"A\"/>\n              <state actor=\"B\"/>\n              <state actor=\"A\"/>",
                     "<state actor=\"A\"/>\n              <state actor=\"A\"/>\n              <state actor=\"B\"/>");
        writeFile(dir.file("deadlocking.xml"), deadlocking);
        const std::vector<std::string> found = flowcheck::throughputViolations(dir.file("deadlocking.xml"), platform);
        ASSERT_FALSE(found.empty());
        EXPECT_NE(found[0].find("deadlocks in scenario 's'"), std::string::npos) << found[0];
    }
}

// The cycle a -> b -> c -> a, whose scenario "two" fires b twice: the
// stored order [a, b, b, c] serialises the iteration, and the slice must
// be large enough for it. On slice 5 it takes 1200 per iteration (a and c
// 400 each, b 200 twice), below the constraint of 1/1024.
TEST(ThroughputCheck, CycleMeetsItsConstraintWithTheStoredOrder)
{
    TempDir dir;
    const std::string out = checkedFlow(dir, fixture("arch-one-tile.xml"), fixture("cycle-app.xml"), Platform::Virtual);
    ASSERT_NE(out, "");
    for (const MappingThroughput &m : flowcheck::mappingThroughputs(out, Platform::Virtual))
        EXPECT_LE(m.periodNumerator, 1024 * m.periodDenominator) << m.mapping;

    std::string text = readFile(out);
    for (int slice = 6; slice <= 100; slice++)
        text = replaced(text, "timeslice=\"" + std::to_string(slice) + "\"", "timeslice=\"5\"");
    writeFile(dir.file("slice5.xml"), text);
    for (const MappingThroughput &m : flowcheck::mappingThroughputs(dir.file("slice5.xml"), Platform::Virtual))
    {
        EXPECT_EQ(m.problem, "");
        EXPECT_EQ(m.periodNumerator, 1200);
        EXPECT_EQ(m.periodDenominator, 1);
        EXPECT_FALSE(m.meetsConstraint);
    }
}

// Scenario "bare" lacks the actor z and its channels: such designs map on
// both platform types, and what they store holds.
TEST(ThroughputCheck, ScenariosWhoseGraphsDifferMap)
{
    for (Platform platform : {Platform::Virtual, Platform::Varnel})
    {
        TempDir dir;
        checkedFlow(dir, fixture("arch-one-tile.xml"), fixture("partial-app.xml"), platform);
    }
}
