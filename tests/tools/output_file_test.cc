// Result files replace their target only when complete, and output targets
// that cannot be replaced safely are refused before any input is read.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_util.h"
#include "tools/output_file.h"

using testutil::errorOf;
using testutil::readFile;
using testutil::TempDir;
using testutil::writeFile;

namespace
{
std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    for (struct dirent *e; d && (e = readdir(d));)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    if (d)
        closedir(d);
    return names;
}

std::string settingsWith(const std::string &platform)
{
    return testutil::settingsText(platform +
                                  "<architectureGraph file=\"arch.xml\"/><applicationGraph file=\"app.xml\"/>");
}

// The example on the Virtual platform in a directory of its own.
void writeExample(const TempDir &dir)
{
    writeFile(dir.file("app.xml"), readFile(testutil::examplePath("example-app.xml")));
    writeFile(dir.file("arch.xml"), readFile(testutil::examplePath("example-arch.xml")));
    writeFile(dir.file("ryvo.opt"), settingsWith("<platformType type=\"Virtual\"/>"));
}

} // namespace

TEST(OutputFileTest, ReplacesTheTargetOnlyOnCommit)
{
    TempDir dir;
    const std::string target = dir.file("out.xml");
    writeFile(target, "old");
    chmod(target.c_str(), 0640);
    {
        OutputFile f(target);
        f.stream() << "new";
        f.stream().flush();
        EXPECT_EQ(readFile(target), "old");
        f.commit();
    }
    EXPECT_EQ(readFile(target), "new");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Not committed: the old text stays and no temporary file is left.
    {
        OutputFile f(target);
        f.stream() << "lost";
    }
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.xml"});

    // A new file is created on commit.
    {
        OutputFile f(dir.file("fresh.xml"));
        f.stream() << "x";
        f.commit();
    }
    EXPECT_EQ(readFile(dir.file("fresh.xml")), "x");
}

TEST(OutputFileTest, SymbolicLinksAreFollowedAndKept)
{
    TempDir dir;
    writeFile(dir.file("real.xml"), "old");
    ASSERT_EQ(symlink("real.xml", dir.file("link.xml").c_str()), 0);
    {
        OutputFile f(dir.file("link.xml"));
        f.stream() << "new";
        f.commit();
    }
    struct stat st;
    ASSERT_EQ(lstat(dir.file("link.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(dir.file("real.xml")), "new");
}

TEST(OutputFileTest, TargetsThatCannotBeReplacedAreRefused)
{
    TempDir dir;
    ASSERT_EQ(symlink("nowhere.xml", dir.file("dangling.xml").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    struct Case
    {
        std::string target;
        std::string message;
    };
    for (const Case &c : std::vector<Case>{
             {dir.file("dangling.xml"), "Output file '" + dir.file("dangling.xml") + "' is a dangling symbolic link."},
             {dir.file("fifo"), "Output file '" + dir.file("fifo") + "' is not a regular file."},
             {dir.file("sub"), "Output file '" + dir.file("sub") + "' is not a regular file."},
             {"/dev/null", "Output file '/dev/null' is not a regular file."},
             {dir.file("no/dir/out.xml"), "Failed opening '" + dir.file("no/dir/out.xml") + "'."}})
        EXPECT_EQ(errorOf([&] { OutputFile f(c.target); }), c.message) << c.target;
}

// End to end: a run whose flow fails keeps the previous result; a FIFO as
// output file is refused at once instead of blocking.
TEST(OutputFileTest, FailedRunKeepsThePreviousResult)
{
    TempDir dir;
    writeFile(dir.file("app.xml"), readFile(testutil::examplePath("example-app.xml")));
    writeFile(dir.file("arch.xml"), readFile(testutil::examplePath("example-arch.xml")));
    // No platform type: the flow cannot run.
    writeFile(dir.file("ryvo.opt"), settingsWith(""));
    writeFile(dir.file("out.xml"), "previous result");
    testutil::RunResult r = testutil::runProgram({"--output", "out.xml"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Unsupported platform type.\n");
    EXPECT_EQ(readFile(dir.file("out.xml")), "previous result");
    EXPECT_EQ(entries(dir.path()).size(), 4u);

    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    r = testutil::runProgram({"--output", "fifo"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Output file 'fifo' is not a regular file.\n");
}

// A reader that closes the pipe early gets a reported failure, not a
// process killed by SIGPIPE.
TEST(OutputFileTest, ClosedPipeOnStandardOutputIsReported)
{
    TempDir dir;
    writeExample(dir);

    int toParent[2], fromChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        if (chdir(dir.path().c_str()) != 0)
            _exit(127);
        dup2(toParent[1], 1);
        dup2(fromChild[1], 2);
        close(toParent[0]);
        close(toParent[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        std::string program = testutil::programPath();
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // Nobody reads standard output.
    close(toParent[0]);
    close(toParent[1]);
    close(fromChild[1]);
    std::string err;
    char buf[4096];
    for (ssize_t n; (n = read(fromChild[0], buf, sizeof buf)) > 0;)
        err.append(buf, static_cast<size_t>(n));
    close(fromChild[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(err.find("Failed writing 'standard output'."), std::string::npos) << err;
}

// The temporary file is named after its target, so that one left by a run
// that was killed is recognised; one that disappears before the rename
// makes the commit fail and leaves the target as it was.
TEST(OutputFileTest, TemporaryFileIsNamedAfterItsTargetAndAFailedRenameKeepsTheTarget)
{
    TempDir dir;
    const std::string target = dir.file("out.xml");
    writeFile(target, "previous result");
    OutputFile f(target);
    const std::vector<std::string> names = entries(dir.path());
    ASSERT_EQ(names.size(), 2u);
    const std::string temporary = names[0] == "out.xml" ? names[1] : names[0];
    EXPECT_EQ(temporary.rfind("out.xml.partial.", 0), 0u) << temporary;
    EXPECT_EQ(temporary.size(), std::string("out.xml.partial.XXXXXX").size()) << temporary;
    EXPECT_EQ(std::string(f.temporaryFile()), dir.file(temporary));

    f.stream() << "new result";
    ASSERT_EQ(unlink(f.temporaryFile().c_str()), 0);
    EXPECT_EQ(errorOf([&] { f.commit(); }), "Failed writing '" + target + "'.");
    EXPECT_EQ(readFile(target), "previous result");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.xml"});
}

// A standard stream closed at start never gives its descriptor to the
// result file: the file holds the document and nothing else, as a run with
// all streams open writes it.
TEST(OutputFileTest, ClosedStandardStreamsNeverReachTheResultFile)
{
    TempDir dir;
    writeExample(dir);
    const testutil::RunResult normal = testutil::runProgram({"--output", "expected.xml"}, dir.path());
    ASSERT_EQ(normal.exitCode, 0) << normal.err;
    const std::string expected = readFile(dir.file("expected.xml"));
    ASSERT_EQ(expected.rfind("<?xml", 0), 0u);
    ASSERT_NE(normal.out.find("Step took"), std::string::npos);

    struct Case
    {
        const char *what;
        std::vector<int> closed;
    } cases[] = {{"standard output closed", {1}},
                 {"standard error closed", {2}},
                 {"both closed", {1, 2}},
                 {"all three closed", {0, 1, 2}}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("out.xml"), "previous result");
        const std::vector<int> closed = c.closed;
        const testutil::RunResult o = testutil::runProgram({"--output", "out.xml"}, dir.path(), "", [closed] {
            for (int fd : closed)
                close(fd);
        });
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(readFile(dir.file("out.xml")), expected);
    }
    EXPECT_EQ(entries(dir.path()).size(), 5u);
}

// Without an output file the result needs standard output.
TEST(OutputFileTest, ClosedStandardOutputWithoutOutputFileIsAnError)
{
    TempDir dir;
    writeExample(dir);
    const testutil::RunResult o = testutil::runProgram({}, dir.path(), "", [] { close(1); });
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "Standard output is closed and no output file is named.\n");
}

// A result that cannot be written whole (here beyond the file-size limit)
// ends the run with exit code 1, and the previous result stays.
TEST(OutputFileTest, FailedWriteKeepsThePreviousResult)
{
    TempDir dir;
    writeExample(dir);
    writeFile(dir.file("out.xml"), "previous result");
    const testutil::RunResult o = testutil::runProgram({"--output", "out.xml"}, dir.path(), "", [] {
        struct rlimit limit = {2048, 2048};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("Failed writing 'out.xml'."), std::string::npos) << o.err;
    EXPECT_EQ(readFile(dir.file("out.xml")), "previous result");
    EXPECT_EQ(entries(dir.path()).size(), 4u);
}
