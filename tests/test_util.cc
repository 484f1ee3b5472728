/*
 * Wraps the file system and process calls that the tests build on, with the same pattern for each
 * child: create pipes, fork, close the pipe ends not needed, drain the output to its end and only
 * then wait for the exit status. Draining first matters, because a child blocked on a full pipe
 * would never exit. Temporary and working directories are tied to object lifetime, so they are
 * undone even when a test leaves early.
 */
#include "tests/test_util.h"

#include "base/exception/exception.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testutil
{
std::string dataPath(const std::string &name)
{
    return std::string(RYVO_TEST_DATA_DIR) + "/" + name;
}

std::string examplePath(const std::string &name)
{
    return std::string(RYVO_EXAMPLES_DIR) + "/" + name;
}

std::string programPath()
{
    return RYVO_PROGRAM;
}

// A file that cannot be opened gives "", just like an empty one; use fileExists to tell them
// apart.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string settingsText(const std::string &body, const std::string &rootType)
{
    // `body` goes in as raw XML, so the caller escapes any special characters.
    return "<?xml version=\"1.0\"?>\n<ryvo type=\"" + rootType + "\">\n  <settings type=\"flow\">\n" + body +
           "\n  </settings>\n</ryvo>\n";
}

bool fileExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, hence the
    // writable, null-terminated copy below.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ryvo-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    dir = buf.data();
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

namespace
{
// Takes over `fd` and closes it. End of file comes only once every copy of the write end is
// closed, so callers close their own first.
std::string drain(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0)
        s.append(buf, static_cast<size_t>(n));
    close(fd);
    return s;
}
} // namespace

RunResult runProgram(const std::vector<std::string> &args, const std::string &workDir,
                     const std::string &input, const std::function<void()> &inChild)
{
    std::vector<std::string> command{programPath()};
    command.insert(command.end(), args.begin(), args.end());
    return runCommand(command, workDir, input, inChild);
}

RunResult runCommand(const std::vector<std::string> &command, const std::string &workDir,
                     const std::string &input, const std::function<void()> &inChild)
{
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
    {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // A leftover copy of inPipe[1] would keep the child from ever seeing the end of its own
        // input.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(127);
        // Runs after the redirection, so closing descriptor 1 here closes the pipe, not the test's
        // own output.
        if (inChild)
            inChild();
        std::vector<char *> argv;
        for (const std::string &a : command)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH and returns only on failure, which then shows up as exit code
        // 127.
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult r;
    // Both streams are read while the input is written; otherwise a child filling one pipe could
    // stall with the parent waiting on another.
    std::thread outReader([&] { r.out = drain(outPipe[0]); });
    std::thread errReader([&] { r.err = drain(errPipe[0]); });
    size_t off = 0;
    while (off < input.size())
    {
        ssize_t n = write(inPipe[1], input.data() + off, input.size() - off);
        if (n <= 0)
            break;
        off += static_cast<size_t>(n);
    }
    // Must precede the joins: a child that reads to end of input would otherwise keep running and
    // the readers would never finish.
    close(inPipe[1]);
    outReader.join();
    errReader.join();
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal maps to 128 plus its number, so signal 9 gives 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string errorOf(const std::function<void()> &f)
{
    try
    {
        f();
    }
    catch (const CException &e)
    {
        return e.getMessage();
    }
    return "";
}

std::string errorUnderAddressSpaceLimit(unsigned long long bytes, const std::function<void()> &f)
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
    {
        close(out[0]);
        struct rlimit r = {static_cast<rlim_t>(bytes), RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &r) != 0)
            _exit(2);
        std::string message;
        try
        {
            f();
        }
        catch (const CException &e)
        {
            message = e.getMessage();
        }
        catch (const std::exception &e)
        {
            // The parentheses set other exceptions apart from a CException message.
            message = std::string("(") + e.what() + ")";
        }
        if (write(out[1], message.data(), message.size()) != static_cast<ssize_t>(message.size()))
            _exit(3);
        _exit(0);
    }
    close(out[1]);
    const std::string message = drain(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return "(child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    if (WEXITSTATUS(status) != 0)
        return "(child ended with exit code " + std::to_string(WEXITSTATUS(status)) + ")";
    return message;
}

ScopedChdir::ScopedChdir(const std::string &dir)
{
    char buf[4096];
    if (getcwd(buf, sizeof(buf)))
        old = buf;
    if (chdir(dir.c_str()) != 0)
        throw std::runtime_error("chdir failed: " + dir);
}

ScopedChdir::~ScopedChdir()
{
    // A destructor should not throw, and later tests would run in the wrong directory, so a failed
    // return ends the process.
    if (!old.empty() && chdir(old.c_str()) != 0)
        std::abort();
}
} // namespace testutil
