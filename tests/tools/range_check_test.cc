// Numbers that no run may take: a throughput constraint that is not a
// finite rate of at least 0, and a negative or non-numeric amount in the
// resources that other applications use, read from the starting mapping.
// Each ends the run with exit code 1 and the range-checked reader's
// message, and the previous result file stays as it was; 0 and a missing
// constraint mean "no constraint" and the flow runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/test_util.h"

using testutil::examplePath;
using testutil::readFile;
using testutil::runProgram;
using testutil::TempDir;
using testutil::writeFile;

namespace
{

const std::string exampleConstraint = "<throughput>0.002</throughput>";

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("'" + from + "' not found");
    return text.replace(at, from.size(), to);
}

// The example application with the given text in place of its throughput
// constraint, and with a starting mapping whose resource usage holds
// `usage` (none when empty), run on the Virtual platform into out.xml.
testutil::RunResult runExample(const TempDir &dir, const std::string &constraint, const std::string &usage = "")
{
    std::string app = replaced(readFile(examplePath("example-app.xml")), exampleConstraint, constraint);
    if (!usage.empty())
        app = replaced(app, "</ryvo>",
                       "<mapping name=\"initial\" appGraph=\"video\" archGraph=\"example-arch\"><resourceUsage>" +
                           usage + "</resourceUsage></mapping></ryvo>");
    writeFile(dir.file("app.xml"), app);
    writeFile(dir.file("arch.xml"), readFile(examplePath("example-arch.xml")));
    writeFile(dir.file("ryvo.opt"),
              testutil::settingsText("<platformType type=\"Virtual\"/><architectureGraph file=\"arch.xml\"/>"
                                     "<applicationGraph file=\"app.xml\"/>"));
    writeFile(dir.file("out.xml"), "previous result");
    return runProgram({"--output", "out.xml"}, dir.path());
}

const std::string largestDouble = "1.79769e+308";

} // namespace

TEST(RangeCheckTest, ThroughputConstraintMustBeAFiniteRateOfAtLeastZero)
{
    struct Case
    {
        std::string text, message;
    } cases[] = {
        {"abc", "Value 'abc' of element 'throughput' is not a number."},
        {"NaN", "Value 'NaN' of element 'throughput' is not a number."},
        {"", "Value '' of element 'throughput' is not a number."},
        {"-1", "Value '-1' of element 'throughput' is out of range (0 to " + largestDouble + ")."},
        {"-inf", "Value '-inf' of element 'throughput' is out of range (0 to " + largestDouble + ")."},
        {"inf", "Value 'inf' of element 'throughput' is out of range (0 to " + largestDouble + ")."},
        {"1e999", "Value '1e999' of element 'throughput' is out of range."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        TempDir dir;
        const testutil::RunResult r = runExample(dir, "<throughput>" + c.text + "</throughput>");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(readFile(dir.file("out.xml")), "previous result");
    }

    // No constraint: 0, or no element at all; written back as 0.
    for (const std::string &constraint : {std::string("<throughput>0</throughput>"), std::string()})
    {
        SCOPED_TRACE(constraint);
        TempDir dir;
        const testutil::RunResult r = runExample(dir, constraint);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(readFile(dir.file("out.xml")).find("<throughput>0.0000000000e+00</throughput>"), std::string::npos);
    }
}

TEST(RangeCheckTest, ResourceUsageOfOtherApplicationsIsNeverNegative)
{
    const std::string ni = "<networkInterface name=\"ni\" nrInConnections=\"1\" inBandwidth=\"2.5\" "
                           "nrOutConnections=\"1\" outBandwidth=\"2.5\"/>";
    auto tile = [](const std::string &body) { return "<tile name=\"arm0\">" + body + "</tile>"; };
    const std::string intRange = " is out of range (0 to 2147483647).";
    const std::string doubleRange = " is out of range (0 to " + largestDouble + ").";
    struct Case
    {
        std::string usage, message;
    } cases[] = {
        {tile("<processor name=\"cpu\"><arbitration timeslice=\"-1\"/></processor>"),
         "Value '-1' of attribute 'timeslice' of element 'arbitration'" + intRange},
        {tile("<memory name=\"dmem\" size=\"-5\"/>"),
         "Value '-5' of attribute 'size' of element 'memory' is out of range (0 to 4294967295)."},
        {tile(replaced(ni, "nrInConnections=\"1\"", "nrInConnections=\"-1\"")),
         "Value '-1' of attribute 'nrInConnections' of element 'networkInterface' is out of range (0 to 4294967295)."},
        {tile(replaced(ni, "nrOutConnections=\"1\"", "nrOutConnections=\"-3\"")),
         "Value '-3' of attribute 'nrOutConnections' of element 'networkInterface' is out of range (0 to 4294967295)."},
        {tile(replaced(ni, "inBandwidth=\"2.5\"", "inBandwidth=\"-0.5\"")),
         "Value '-0.5' of attribute 'inBandwidth' of element 'networkInterface'" + doubleRange},
        {tile(replaced(ni, "outBandwidth=\"2.5\"", "outBandwidth=\"-inf\"")),
         "Value '-inf' of attribute 'outBandwidth' of element 'networkInterface'" + doubleRange},
        {tile(replaced(ni, "outBandwidth=\"2.5\"", "outBandwidth=\"lots\"")),
         "Value 'lots' of attribute 'outBandwidth' of element 'networkInterface' is not a number."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.usage);
        TempDir dir;
        const testutil::RunResult r = runExample(dir, exampleConstraint, c.usage);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(readFile(dir.file("out.xml")), "previous result");
    }

    // The same usage with values in range is read and the flow runs.
    TempDir dir;
    const testutil::RunResult r = runExample(
        dir, exampleConstraint,
        tile("<processor name=\"cpu\"><arbitration timeslice=\"0\"/></processor><memory name=\"dmem\" size=\"0\"/>" +
             ni));
    EXPECT_EQ(r.exitCode, 0) << r.err;
}
