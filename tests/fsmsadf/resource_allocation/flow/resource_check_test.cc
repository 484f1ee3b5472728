// The resource check itself: quiet on results that fit, and it finds each
// kind of excess planted into one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fsmsadf/resource_allocation/flow/resource_check.h"
#include "tests/test_util.h"

using testutil::readFile;
using testutil::writeFile;

namespace
{

// The result document of a completed run on the documents.
std::string completedResult(const std::string &archText, const std::string &appText, const std::string &platform)
{
    // The settings text names its files without a directory, so the program is started with this
    // directory's path and its result r.xml is looked for here too.
    testutil::TempDir dir;
    writeFile(dir.file("arch.xml"), archText);
    writeFile(dir.file("app.xml"), appText);
    writeFile(dir.file("s.opt"), testutil::settingsText("<platformType type=\"" + platform +
                                                        "\"/><maxNrBindingsTileBindingAlgo n=\"2\"/><output "
                                                        "file=\"r.xml\"/><architectureGraph file=\"arch.xml\"/>"
                                                        "<applicationGraph file=\"app.xml\"/>"));
    testutil::RunResult r = testutil::runProgram({"--settings", "s.opt"}, dir.path());
    // EXPECT, not ASSERT: the fatal macros return without a value and so cannot stand in a
    // function that returns a string. A failed run is recorded here, and the caller stops on the
    // empty text.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A run that wrote no result gives the empty string, which the test rejects before it plants
    // anything.
    return testutil::fileExists(dir.file("r.xml")) ? readFile(dir.file("r.xml")) : "";
}

std::vector<std::string> violationsOf(const std::string &doc)
{
    testutil::TempDir dir;
    writeFile(dir.file("r.xml"), doc);
    testing::internal::CaptureStderr(); // validation warnings of edited documents
    std::vector<std::string> v = rescheck::resourceViolations(dir.file("r.xml"));
    // Ends the capture begun above and drops its text. The two calls must stay paired, so nothing
    // between them may return early.
    testing::internal::GetCapturedStderr();
    return v;
}

// `doc` with the first `from` after the first `after` replaced by `to`.
std::string plant(std::string doc, const std::string &after, const std::string &from, const std::string &to)
{
    // The search starts where `after` begins, not behind it. When `after` is missing the inner
    // find gives npos, the outer one then finds nothing either, and the line below reports both
    // cases alike.
    size_t at = doc.find(from, doc.find(after));
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? doc : doc.replace(at, from.size(), to);
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string all;
    for (const std::string &l : lines)
        all += l + "\n";
    return all;
}

} // namespace

TEST(ResourceCheckTest, FindsWhatExceedsItsResource)
{
    // One tile takes the example's three actors.
    const std::string example = completedResult(readFile(testutil::examplePath("example-arch.xml")),
                                                readFile(testutil::examplePath("example-app.xml")), "Virtual");
    // The pinned channel crosses from "west" to "east"; without a
    // throughput constraint it needs no bandwidth and the flow completes.
    std::string app = readFile(testutil::dataPath("alloc/app-pinned-channel.xml"));
    // The 30 is the length of the searched text: 12 for the opening tag, 5 for the number, 13 for
    // the closing tag. If the data file's constraint is written differently, find gives npos and
    // replace throws.
    app.replace(app.find("<throughput>0.002</throughput>"), 30, "<throughput>0</throughput>");
    const std::string across = completedResult(readFile(testutil::dataPath("alloc/arch-narrow.xml")), app, "Virtual");
    ASSERT_FALSE(example.empty());
    ASSERT_FALSE(across.empty());
    // The unedited documents must give no line at all; otherwise a text found in a case below
    // could stem from the run and not from the planted edit.
    EXPECT_EQ(joined(violationsOf(example)), "");
    EXPECT_EQ(joined(violationsOf(across)), "");

    // The mappings after "initial" begin after its end.
    const std::string stored = "</mapping>";
    // Each case holds the fitting document, its edited copy and a piece of the line the check must
    // give. The first edit keeps the old slice under a dummy attribute, so the XML stays well
    // formed while slice 1000 meets a wheel of 100. The usage case sets 4090 of 4096 as taken,
    // which leaves 6 for the application.
    struct Case
    {
        const char *what;
        // Refers to `example` or `across`, which live as long as the test, so the cases hold no
        // second copy of the unedited text.
        const std::string &doc;
        std::string planted;
        const char *found;
    } cases[] = {
        {"a slice beyond the wheel", example,
         plant(example, stored, "<arbitration timeslice=\"", "<arbitration timeslice=\"1000\" was=\""),
         "processor 'arm0.cpu' gives slice 1000 with 0 used by other applications on a wheel of 100"},
        {"an actor on two processors", example,
         plant(example, stored, "<tile name=\"dsp0\">\n        <processor name=\"cpu\">",
               "<tile name=\"dsp0\">\n        <processor name=\"cpu\"><actor name=\"src\"/>"),
         "actor 'src' runs on 'arm0.cpu' and on 'dsp0.cpu'"},
        {"a memory too small", example,
         plant(example, "<architectureGraph", "<memory name=\"dmem\" size=\"4096\"",
               "<memory name=\"dmem\" size=\"60\""),
         "memory 'arm0.dmem' holds "},
        {"what other applications use", example,
         plant(example, "<mapping name=\"initial\"", "<memory name=\"dmem\" size=\"0\"/>",
               "<memory name=\"dmem\" size=\"4090\"/>"),
         "other applications 4090) but has 4096"},
        {"a need off its tile", example,
         plant(example, stored, "<memory name=\"imem\">\n          <actor name=\"flt\" processorType=\"arm\"/>",
               "<memory name=\"imem\">"),
         "actor 'flt' has 1 fewer needs of kind 'instr' placed than it has"},
        {"too many connections", across,
         plant(across, "<architectureGraph", "nrOutConnections=\"4\"", "nrOutConnections=\"0\""),
         "network interface 'west.ni' (out) carries 1 connections with other applications but has 0"},
        {"too much bandwidth", across, plant(across, stored, "<bandwidth min=\"0\"/>", "<bandwidth min=\"5\"/>"),
         "network interface 'west.ni' (out) carries bandwidth 5 with other applications but has 1"},
        {"a channel off its connection", across,
         plant(across, stored, "<connection name=\"west-east\">\n        <channel name=\"ab\"/>",
               "<connection name=\"west-east\">"),
         "channel 'ab' from tile 'west' to tile 'east' does not have"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // An edit that changed nothing would test nothing. This ends the whole test, since it
        // means the layout of the documents no longer matches the texts above.
        ASSERT_NE(c.planted, c.doc);
        std::string found = joined(violationsOf(c.planted));
        // Only a part of the output is compared, because one edit may break several rules at once;
        // on failure all the lines are shown.
        EXPECT_NE(found.find(c.found), std::string::npos) << found;
    }
}
