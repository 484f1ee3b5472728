// Helpers shared by the test programs: fixture paths, temporary
// directories, file reading and running the real program.
#ifndef RYVO_TESTS_TEST_UTIL_H
#define RYVO_TESTS_TEST_UTIL_H

#include <functional>
#include <string>
#include <vector>

namespace testutil
{
// Path of a fixture in tests/data.
std::string dataPath(const std::string &name);
// Path of a file in examples/.
std::string examplePath(const std::string &name);
// Path of the built program.
std::string programPath();

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &text);
bool fileExists(const std::string &path);
// A settings file whose flow settings hold `body`, with `rootType` as the
// type of its root.
std::string settingsText(const std::string &body, const std::string &rootType = "fsmsadf");

// A fresh directory, removed with its contents when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return dir; }
    std::string file(const std::string &name) const { return dir + "/" + name; }

private:
    std::string dir;
};

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments (no shell) in `workDir`, feeding
// `input` on standard input (standard input is closed after it).
// `inChild`, when given, runs in the child just before the program starts,
// to change its process state (close a standard stream, set a limit).
RunResult runProgram(const std::vector<std::string> &args, const std::string &workDir,
                     const std::string &input = "", const std::function<void()> &inChild = {});
// The same for another program: `command` is its path and its arguments.
RunResult runCommand(const std::vector<std::string> &command, const std::string &workDir,
                     const std::string &input = "", const std::function<void()> &inChild = {});

// The message of the CException that f throws; "" when it throws none.
std::string errorOf(const std::function<void()> &f);

// errorOf(f) with f run in a child process whose address space is limited
// to `bytes`, so that the limit does not stay with the test program; a
// child that ends otherwise gives a text in parentheses that says how.
std::string errorUnderAddressSpaceLimit(unsigned long long bytes, const std::function<void()> &f);

// Runs the body with the working directory changed to `dir`, restoring it after.
class ScopedChdir
{
public:
    explicit ScopedChdir(const std::string &dir);
    ~ScopedChdir();

private:
    std::string old;
};
} // namespace testutil

#endif
