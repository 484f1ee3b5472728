// The painter of the HTML output and the run of dot behind every picture.
//
// dot runs from an argument vector (no shell), reading the DOT text from
// and writing the map into a private directory made by mkdtemp, which is
// removed afterwards; the picture goes straight into the output directory.
#include "fsmsadf/output/html/painter.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char **environ;

namespace FSMSADF
{

namespace
{
// A fresh directory that only this user can enter, removed with the files
// named in it when the object goes.
class PrivateDirectory
{
public:
    PrivateDirectory()
    {
        const char *base = std::getenv("TMPDIR");
        CString pattern = CString(base && *base ? base : "/tmp") + "/ryvoXXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            path = buf.data();
        else
            error = std::strerror(errno);
    }
    ~PrivateDirectory()
    {
        if (path.empty())
            return;
        for (const CString &f : files)
            std::remove(f.c_str());
        rmdir(path.c_str());
    }
    PrivateDirectory(const PrivateDirectory &) = delete;
    PrivateDirectory &operator=(const PrivateDirectory &) = delete;

    bool exists() const { return !path.empty(); }
    const CString &getError() const { return error; }
    CString file(const CString &name)
    {
        files.push_back(path + "/" + name);
        return files.back();
    }

private:
    CString path;
    CString error;
    std::vector<CString> files;
};

// Runs the program with the arguments, found on the search path, with
// standard input and output on /dev/null; the exit status, or -1 with the
// reason in `error` when it could not be started or did not exit.
int runProgram(const std::vector<CString> &args, CString &error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const CString &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
    {
        error = "cannot run " + args[0] + " (" + CString(std::strerror(spawnError)) + ")";
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            error = "lost " + args[0] + " (" + CString(std::strerror(errno)) + ")";
            return -1;
        }
    }
    if (!WIFEXITED(status))
    {
        error = args[0] + " ended by signal " + CString(WTERMSIG(status));
        return -1;
    }
    if (WEXITSTATUS(status) != 0)
        error = args[0] + " failed with exit status " + CString(WEXITSTATUS(status));
    return WEXITSTATUS(status);
}
} // namespace

bool drawWithDot(const CString &directory, const CString &text, const CString &picture, CString &map,
                 CString &error)
{
    PrivateDirectory dir;
    if (!dir.exists())
    {
        error = "no temporary directory (" + dir.getError() + ")";
        return false;
    }
    const CString dotFile = dir.file("drawing.dot");
    const CString mapFile = dir.file("drawing.map");
    {
        std::ofstream out(dotFile.c_str(), std::ios::out | std::ios::trunc);
        out << text;
        out.close();
        if (out.fail())
        {
            error = "cannot write '" + dotFile + "'";
            return false;
        }
    }

    // One run writes both the picture and the map.
    const CString target = directory + "/" + picture;
    if (runProgram({"dot", "-Tpng", "-o" + target, "-Tcmapx", "-o" + mapFile, dotFile}, error) != 0)
        return false;

    std::ifstream in(mapFile.c_str());
    if (!in.is_open())
    {
        error = "dot wrote no image map";
        return false;
    }
    CString read(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    if (in.bad())
    {
        error = "cannot read the image map";
        return false;
    }
    map = read;
    return true;
}

unsigned int usableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

Painter::Painter(const CString &dir) : directory(dir)
{
}

Painter::~Painter()
{
    nextJob = jobs.size();
    for (std::thread &w : workers)
        w.join();
}

void Painter::add(const CString &picture, const DotDrawing &drawing)
{
    if (has(picture))
        return;
    pictureIndex.emplace(picture, pictures.size());
    auto [job, isNew] = jobOfLayout.emplace(drawing.layout, jobs.size());
    if (isNew)
        jobs.emplace_back();
    jobs[job->second].push_back(pictures.size());
    Picture p;
    p.name = picture;
    // Only the first of a layout is drawn from its text.
    if (isNew)
        p.text = drawing.text;
    pictures.push_back(p);
}

void Painter::start()
{
    const size_t n = std::min<size_t>(usableCpus(), jobs.size());
    for (size_t i = 0; i < n; i++)
        workers.emplace_back([this] { work(); });
}

void Painter::work()
{
    for (size_t j = nextJob++; j < jobs.size(); j = nextJob++)
        paint(jobs[j]);
}

void Painter::paint(const Job &job)
{
    std::vector<Result> results(job.size());
    const Picture &first = pictures[job[0]];
    try
    {
        results[0].drawn = drawWithDot(directory, first.text, first.name, results[0].map, results[0].error);
        for (size_t i = 1; i < job.size(); i++)
        {
            results[i] = results[0];
            if (!results[0].drawn)
                continue;
            std::error_code failure;
            std::filesystem::copy_file((directory + "/" + first.name).c_str(),
                                       (directory + "/" + pictures[job[i]].name).c_str(),
                                       std::filesystem::copy_options::overwrite_existing, failure);
            if (failure)
            {
                results[i].drawn = false;
                results[i].map.clear();
                results[i].error = "cannot copy '" + directory + "/" + first.name + "' (" + CString(failure.message()) + ")";
            }
        }
    }
    catch (const std::exception &e)
    {
        for (Result &r : results)
            r = Result{false, CString(), CString(e.what())};
    }
    std::lock_guard<std::mutex> lock(mutex);
    for (size_t i = 0; i < job.size(); i++)
    {
        pictures[job[i]].result = results[i];
        pictures[job[i]].done = true;
    }
    finished.notify_all();
}

Painter::Result Painter::take(const CString &picture)
{
    Picture &p = pictures[pictureIndex.at(picture)];
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return p.done; });
    return p.result;
}

} // namespace FSMSADF
