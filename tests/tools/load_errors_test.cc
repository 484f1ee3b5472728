// Documents that cannot be loaded, end to end with the real program: the
// "Failed opening" line is followed by the parser's or the file system's
// reason, and a document with internal entities is read as if they were
// written out.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/test_util.h"

using testutil::dataPath;
using testutil::runProgram;
using testutil::TempDir;
using testutil::writeFile;

namespace
{
// Settings naming the architecture and the application documents.
void writeSettings(const std::string &file, const std::string &arch, const std::string &app)
{
    writeFile(file, testutil::settingsText("<platformType type=\"Virtual\"/><architectureGraph file=\"" + arch +
                                           "\"/><applicationGraph file=\"" + app + "\"/>"));
}

// Step timings vary from run to run.
std::string withoutTimings(const std::string &text)
{
    return std::regex_replace(text, std::regex("[0-9]+ms"), "Nms");
}
} // namespace

TEST(LoadErrorsTest, FailedOpeningIsFollowedByTheReason)
{
    TempDir dir;
    const std::string arch = dataPath("flow/arch.xml");
    const std::string app = dataPath("flow/app.xml");
    const std::string tags = dataPath("xml/mismatched-tags.xml");
    const std::string encoding = dataPath("xml/bad-encoding.xml");
    const std::string bomb = dataPath("xml/entity-bomb.xml");
    const std::string external = dataPath("xml/external-entity.xml");
    const std::string undeclared = dataPath("xml/external-dtd.xml");
    struct Case
    {
        std::vector<std::string> args;
        std::string err; // the end of standard error
    } cases[] = {
        {{"--settings", tags},
         "Failed opening '" + tags + "'.\n" + tags + ":4: Opening and ending tag mismatch: a line 3 and b\n"},
        {{"--settings", encoding},
         "Failed opening '" + encoding + "'.\n" + encoding +
             ":3: Input is not proper UTF-8, indicate encoding ! Bytes: 0xE9 0x22 0x2F 0x3E\n"},
        {{"--settings", dir.file("bomb.opt")},
         "Failed opening '" + bomb + "'.\n" + bomb + ":13: Detected an entity reference loop\n"},
        {{"--settings", dir.file("external.opt")},
         "Failed opening '" + external + "'.\n" + external + ":5: Refused to read external entity '" +
             dataPath("xml/secret.txt") + "'.\n"},
        {{"--settings", dir.file("undeclared.opt")},
         "Failed opening '" + undeclared + "'.\n" + undeclared + ":3: Entity 'fromdtd' not defined\n"},
        {{"--settings", dir.path()}, "Failed opening '" + dir.path() + "'.\n" + dir.path() + ": Not a regular file.\n"},
    };
    writeSettings(dir.file("bomb.opt"), bomb, app);
    writeSettings(dir.file("external.opt"), arch, external);
    writeSettings(dir.file("undeclared.opt"), arch, undeclared);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.args.back());
        auto start = std::chrono::steady_clock::now();
        testutil::RunResult r = runProgram(c.args, dir.path());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_GE(r.err.size(), c.err.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - c.err.size()), c.err) << r.err;
        EXPECT_EQ(r.err.find("SECRET-FILE-CONTENT"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST(LoadErrorsTest, InternalEntitiesReadAsWrittenOut)
{
    // The design printed at the first step holds the application copied
    // from its document: rates, types and times must survive the copy.
    TempDir dir;
    writeSettings(dir.file("plain.opt"), dataPath("flow/arch.xml"), dataPath("flow/app.xml"));
    writeSettings(dir.file("entities.opt"), dataPath("flow/arch.xml"), dataPath("xml/entity-app.xml"));
    testutil::RunResult plain = runProgram({"--settings", "plain.opt", "--step"}, dir.path(), "s\nc\n");
    testutil::RunResult entities = runProgram({"--settings", "entities.opt", "--step"}, dir.path(), "s\nc\n");
    ASSERT_NE(plain.out.find("<actor name=\"q\" type=\"Consumer\">"), std::string::npos) << plain.out;
    EXPECT_EQ(entities.exitCode, plain.exitCode);
    EXPECT_EQ(withoutTimings(entities.out), withoutTimings(plain.out));
    EXPECT_EQ(withoutTimings(entities.err), withoutTimings(plain.err));
}
