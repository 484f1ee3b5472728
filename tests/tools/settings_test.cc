// The option reader, the settings-file reader and the output stream, in
// process and end to end with the real program.
#include <gtest/gtest.h>

#include <sstream>

#include "base/exception/exception.h"
#include "tests/test_util.h"
#include "tools/settings.h"

using testutil::runProgram;
using testutil::settingsText;
using testutil::TempDir;
using testutil::writeFile;

namespace
{
// Runs only the command-line step, without loadSettingsFile, so the values checked are the
// constructor's defaults plus what the options changed.
Settings parsed(const CStrings &args)
{
    Settings s("fsmsadf", "flow");
    s.parseCommandLine(args);
    return s;
}

// The two elements a settings file cannot do without: ErrorTexts shows that leaving out either one
// throws. Tests put the element under test in front of it, so that nothing else is missing.
const std::string minimalBody = "<architectureGraph file=\"arch.xml\"/>"
                                "<applicationGraph file=\"app.xml\"/>";
} // namespace

// An option that takes a value takes the next word whatever it looks like: in "--settings --step"
// the file is named "--step" and step stays false. When an option is repeated, the last value
// wins. A bad word sets the error flag but does not stop the parse, so the --html after "bogus"
// still counts. Names are case-sensitive, hence the error for "--Step".
TEST(OptionReaderTest, TableOfCommandLines)
{
    struct Case
    {
        CStrings args;
        // Error rows also list the other fields, because parsing reports a fault through this flag
        // and leaves the rest readable: a lone "--settings" keeps the default "ryvo.opt".
        bool error;
        const char *settings;
        const char *output;
        bool step, html;
    } cases[] = {
        {{}, false, "ryvo.opt", "", false, false},
        {{"--settings", "a.opt", "--output", "o.xml"}, false, "a.opt", "o.xml", false, false},
        {{"--settings", "a.opt", "--settings", "b.opt"}, false, "b.opt", "", false, false},
        {{"--settings", "--step"}, false, "--step", "", false, false},
        {{"--step", "--html"}, false, "ryvo.opt", "", true, true},
        {{"--settings"}, true, "ryvo.opt", "", false, false},
        {{"--output"}, true, "ryvo.opt", "", false, false},
        {{"--step", "bogus", "--html"}, true, "ryvo.opt", "", true, true},
        {{"--Step"}, true, "ryvo.opt", "", false, false},
    };
    for (const Case &c : cases)
    {
        Settings s = parsed(c.args);
        SCOPED_TRACE(CString::join(c.args, ' '));
        EXPECT_EQ(s.optionError, c.error);
        EXPECT_EQ(s.settingsFile, c.settings);
        EXPECT_EQ(s.outputFile, c.output);
        EXPECT_EQ(s.step, c.step);
        EXPECT_EQ(s.html, c.html);
    }
}

// The file holds decoys: a settings block of another type comes first and must be passed over, and
// the unknown element must not stop the reader. Of two architectureGraph elements the first
// counts, while applicationGraph elements add up in document order.
TEST(SettingsFileTest, ReadsEveryElement)
{
    TempDir dir;
    writeFile(dir.file("s.opt"),
              "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\">\n"
              "<settings type=\"other\"><architectureGraph file=\"wrong.xml\"/></settings>\n"
              "<settings type=\"flow\">\n"
              "  <output file=\"result.xml\"/>\n"
              "  <platformType type=\"Varnel\"/>\n"
              "  <maxNrBindingsTileBindingAlgo n=\"0x10\"/>\n"
              "  <architectureGraph file=\"arch.xml\"/>\n"
              "  <architectureGraph file=\"ignored.xml\"/>\n"
              "  <applicationGraph file=\"a.xml\"/>\n"
              "  <unknown/>\n"
              "  <applicationGraph file=\"b.xml\"/>\n"
              "</settings>\n</ryvo>\n");
    // The command line has to be parsed before the file is loaded, since it supplies the path to
    // load. It also sets outputFile, which gives the file's output element something to override.
    Settings s("fsmsadf", "flow");
    s.parseCommandLine({"--settings", dir.file("s.opt"), "--output", "cmdline.xml"});
    s.loadSettingsFile();
    EXPECT_EQ(s.outputFile, "result.xml"); // the settings file wins over --output
    EXPECT_EQ(s.platformType, 1);
    // The number is read with its base prefix: "0x10" gives 16.
    EXPECT_EQ(s.maxNrBindingsTileBindingAlgo, 16u);
    EXPECT_EQ(s.architectureGraphFile, "arch.xml");
    EXPECT_EQ(s.applicationGraphFiles, (CStrings{"a.xml", "b.xml"}));
}

// Tells a value that is present but not a number from one that is absent: "many" gives 0 without
// an error, while leaving the element out keeps the default of 1.
TEST(SettingsFileTest, DefaultsAndConversions)
{
    TempDir dir;
    writeFile(dir.file("s.opt"),
              settingsText("<platformType type=\"Virtual\"/>"
                           "<maxNrBindingsTileBindingAlgo n=\"many\"/>" + minimalBody));
    Settings s("fsmsadf", "flow");
    s.parseCommandLine({"--settings", dir.file("s.opt")});
    s.loadSettingsFile();
    EXPECT_EQ(s.platformType, 0);
    EXPECT_EQ(s.maxNrBindingsTileBindingAlgo, 0u);
    EXPECT_EQ(s.outputFile, "");

    // Neither optional element is present here, and a new Settings object is used so that nothing
    // read from the first file can pass for a default.
    writeFile(dir.file("t.opt"), settingsText(minimalBody));
    Settings t("fsmsadf", "flow");
    t.parseCommandLine({"--settings", dir.file("t.opt")});
    t.loadSettingsFile();
    // With no platformType element the value is 2, distinct from the 0 of "Virtual" and the 1 of
    // "Varnel".
    EXPECT_EQ(t.platformType, 2);
    EXPECT_EQ(t.maxNrBindingsTileBindingAlgo, 1u);
}

// Messages are compared in full. A settings element without a type throws even when a matching one
// follows it, because the type is read before the block can be passed over. Platform names are
// case-sensitive: "virtual" is refused although "Virtual" is accepted.
TEST(SettingsFileTest, ErrorTexts)
{
    TempDir dir;
    // One path serves all cases and is rewritten for each, because the expected messages contain
    // it.
    const std::string f = dir.file("s.opt");
    struct Case
    {
        std::string text;
        std::string message;
    } cases[] = {
        {"<ryvo", "Failed opening '" + f + "'.\n" + f + ":1: Couldn't find end of Start Tag ryvo line 1"},
        {settingsText(minimalBody, "sdf"),
         "Root element in file '" + f + "' is not of type 'fsmsadf'."},
        {"<ryvo type=\"fsmsadf\"><settings type=\"x\"/></ryvo>",
         "File '" + f + "' contains no settings of type 'flow'."},
        {"<ryvo type=\"fsmsadf\"><settings/><settings type=\"flow\"/></ryvo>",
         "(CGetAttribute) Node does not have requested attribute."},
        {"<ryvo><settings type=\"flow\"/></ryvo>",
         "(CGetAttribute) Node does not have requested attribute."},
        {settingsText("<platformType/>" + minimalBody), "Missing type attribute on platformType."},
        {settingsText("<platformType type=\"virtual\"/>" + minimalBody),
         "Platform type 'virtual'is not supported."},
        {settingsText("<maxNrBindingsTileBindingAlgo/>" + minimalBody),
         "Missing attribute on maxNrBindingsTileBindingAlgo."},
        {settingsText("<applicationGraph file=\"a.xml\"/>"),
         "File '" + f + "' contains no architectureGraph."},
        {settingsText("<architectureGraph file=\"a.xml\"/>"),
         "File '" + f + "' contains no applicationGraph."},
        {settingsText("<output/>" + minimalBody),
         "(CGetAttribute) Node does not have requested attribute."},
    };
    for (const Case &c : cases)
    {
        writeFile(f, c.text);
        Settings s("fsmsadf", "flow");
        s.parseCommandLine({"--settings", f});
        SCOPED_TRACE(c.text);
        // A missing attribute also writes a line to standard error, which the next test checks.
        // Here it is captured and dropped to keep the test log readable.
        testing::internal::CaptureStderr();
        try
        {
            s.loadSettingsFile();
            // ADD_FAILURE does not leave the function, so the capture is still ended below;
            // GoogleTest allows only one capture of a stream at a time.
            ADD_FAILURE() << "no exception";
        }
        catch (const CException &e)
        {
            EXPECT_EQ(e.getMessage(), c.message);
        }
        testing::internal::GetCapturedStderr();
    }
}

// The exception text names neither the element nor the attribute, so the line on standard error is
// what tells the user where to look.
TEST(SettingsFileTest, MissingSettingsElementTypeReportsNodeAndAttribute)
{
    TempDir dir;
    writeFile(dir.file("s.opt"), "<ryvo type=\"fsmsadf\"><settings/></ryvo>");
    Settings s("fsmsadf", "flow");
    s.parseCommandLine({"--settings", dir.file("s.opt")});
    testing::internal::CaptureStderr();
    EXPECT_THROW(s.loadSettingsFile(), CException);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "settings type\n");
}

// The count includes the blank second and last lines. The wording is pinned only here; the
// entry-point test compares against printUsage itself.
TEST(UsageTest, EightLines)
{
    std::ostringstream out;
    printUsage(out);
    EXPECT_EQ(out.str(), "Ryvo ryvoflow-fsmsadf (version 1.0)\n"
                         "\n"
                         "Usage: ryvoflow-fsmsadf [--settings <file> --output <file> --step]\n"
                         "   --settings <file>  settings for algorithms (default: ryvo.opt)\n"
                         "   --output <file>    output file (default:stdout)\n"
                         "   --html             output mapping in HTML format\n"
                         "   --step             run flow step-by-step\n"
                         "\n");
}

// Covers an unknown option, a missing value and a stray word between valid options. The directory
// has no settings file, so a run that went on to load one would print a "Failed opening" message
// instead of the usage alone.
TEST(EntryPointTest, OptionErrorsPrintUsageAndExitOne)
{
    std::ostringstream usage;
    printUsage(usage);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--bogus"}, {"--settings"}, {"--step", "x", "--html"}})
    {
        TempDir dir;
        testutil::RunResult r = runProgram(args, dir.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, usage.str());
        EXPECT_EQ(r.out, "");
    }
}

TEST(EntryPointTest, MissingSettingsFile)
{
    TempDir dir;
    testutil::RunResult r = runProgram({}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Failed opening 'ryvo.opt'.\nryvo.opt: No such file or directory\n");
    r = runProgram({"--settings", "none.opt"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Failed opening 'none.opt'.\nnone.opt: No such file or directory\n");
}

// Neither arch.xml nor app.xml exists in the directory, so this exact message also shows that the
// output failure is reported ahead of any missing graph file.
TEST(EntryPointTest, OutputFileThatCannotBeOpenedIsAnError)
{
    TempDir dir;
    writeFile(dir.file("ryvo.opt"), settingsText(minimalBody));
    testutil::RunResult r = runProgram({"--output", "missing-dir/out.xml"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Failed opening 'missing-dir/out.xml'.\n");
}

// The settings file names "app.xml" but the option says "./app.xml", so comparing the two
// spellings as text would not find the clash.
TEST(EntryPointTest, OutputFileThatIsAnInputIsRefusedBeforeTruncation)
{
    TempDir dir;
    const std::string settings = settingsText(minimalBody);
    writeFile(dir.file("ryvo.opt"), settings);
    writeFile(dir.file("app.xml"), "<ryvo type=\"fsmsadf\"/>");
    for (const char *target : {"ryvo.opt", "./app.xml"})
    {
        testutil::RunResult r = runProgram({"--output", target}, dir.path());
        EXPECT_EQ(r.exitCode, 1) << target;
        EXPECT_NE(r.err.find("is the input document"), std::string::npos) << r.err;
    }
    // The exit code alone would not show that a file had been emptied before the refusal, so both
    // contents are compared after the runs.
    EXPECT_EQ(testutil::readFile(dir.file("ryvo.opt")), settings);
    EXPECT_EQ(testutil::readFile(dir.file("app.xml")), "<ryvo type=\"fsmsadf\"/>");
}
