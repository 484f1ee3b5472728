// What the process may use of the machine (see the header).
#include "base/system/resources.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <system_error>
#include <vector>

#include "base/exception/exception.h"

namespace Base
{

namespace
{
constexpr uint64_t unlimited = UINT64_MAX;

uint64_t softLimit(int resource)
{
    struct rlimit r;
    if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return unlimited;
    return static_cast<uint64_t>(r.rlim_cur);
}

uint64_t physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return unlimited;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

// The number in a limit file; unlimited for "max", a missing file or
// anything else that is no number.
uint64_t limitInFile(const std::string &path)
{
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return unlimited;
    try
    {
        return std::stoull(word);
    }
    catch (const std::exception &)
    {
        return unlimited;
    }
}

// The smallest limit in `file` of the cgroup directory `path` below `mount`
// and of every directory above it up to `mount` itself. Inside a container
// the path that /proc names may not exist below the mount; its ancestors,
// ending with the mount, still hold the container's limit.
uint64_t smallestLimitUpwards(const std::string &mount, std::string path, const std::string &file)
{
    uint64_t smallest = unlimited;
    for (;;)
    {
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        smallest = std::min(smallest, limitInFile(mount + path + "/" + file));
        if (path.empty())
            return smallest;
        path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    }
}
} // namespace

uint64_t cgroupMemoryLimit(const std::string &procSelfCgroup, const std::string &cgroupRoot)
{
    uint64_t smallest = unlimited;
    std::istringstream lines(procSelfCgroup);
    std::string line;
    while (std::getline(lines, line))
    {
        // "hierarchy-id:controllers:path"; version 2 has id 0 and no
        // controllers, version 1 names "memory" among its controllers.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (id == "0" && controllers.empty())
            smallest = std::min(smallest, smallestLimitUpwards(cgroupRoot, path, "memory.max"));
        std::istringstream names(controllers);
        std::string name;
        while (std::getline(names, name, ','))
            if (name == "memory")
                smallest = std::min(smallest,
                                    smallestLimitUpwards(cgroupRoot + "/memory", path, "memory.limit_in_bytes"));
    }
    return smallest;
}

MemoryBound processMemoryBound()
{
    MemoryBound bound{physicalMemory(), "physical memory"};
    auto take = [&](uint64_t bytes, const char *limit) {
        if (bytes < bound.bytes)
            bound = MemoryBound{bytes, limit};
    };
    take(softLimit(RLIMIT_AS), "address-space limit");
    take(softLimit(RLIMIT_DATA), "data-size limit");
    std::ifstream in("/proc/self/cgroup");
    std::stringstream text;
    text << in.rdbuf();
    take(cgroupMemoryLimit(text.str(), "/sys/fs/cgroup"), "cgroup memory limit");
    return bound;
}

CString byteCountText(uint64_t bytes)
{
    char gib[32];
    std::snprintf(gib, sizeof(gib), "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
    return CString(static_cast<unsigned long long>(bytes)) + " bytes (" + CString(gib) + " GiB)";
}

void checkFitsInMemory(uint64_t bytes, const CString &what)
{
    if (bytes < (uint64_t(64) << 20))
        return;
    const MemoryBound bound = processMemoryBound();
    if (bytes > bound.bytes)
        throw CException(what + " needs " + byteCountText(bytes) + ", more than the " + byteCountText(bound.bytes) +
                         " that this process may use (" + bound.limit + ").");
}

void rethrowExhaustion(const CString &during)
{
    try
    {
        throw;
    }
    catch (const std::bad_alloc &)
    {
        throw CException("Out of memory during " + during + ".");
    }
    catch (const std::system_error &e)
    {
        throw CException("The system refused a resource during " + during + ": " + e.what() + ".");
    }
}

unsigned int usableProcessors()
{
    // Masks for machines of more than CPU_SETSIZE processors are
    // allocated; the size doubles until the kernel's mask fits.
    for (size_t n = CPU_SETSIZE; n <= (size_t(1) << 20); n *= 2)
    {
        cpu_set_t *set = CPU_ALLOC(n);
        if (set == nullptr)
            break;
        const size_t size = CPU_ALLOC_SIZE(n);
        CPU_ZERO_S(size, set);
        const bool ok = sched_getaffinity(0, size, set) == 0;
        const int count = ok ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (ok)
            return count > 0 ? static_cast<unsigned int>(count) : 1;
        if (errno != EINVAL)
            break;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned int>(online) : 1;
}

} // namespace Base
