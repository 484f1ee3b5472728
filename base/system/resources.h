// What the process may use of the machine: its memory and its processors.
// Analyses whose size grows with the square of their input ask for the
// memory bound before they allocate, so that an input too large for the
// machine is refused with a message instead of ending in an abort or the
// kernel's out-of-memory kill; parallel analyses take as many threads as
// the process may run at once. Both are read anew at every call: the
// limits of a process can change while it runs.
#ifndef RYVO_BASE_SYSTEM_RESOURCES_H
#define RYVO_BASE_SYSTEM_RESOURCES_H

#include <cstdint>
#include <string>

#include "base/string/cstring.h"

namespace Base
{

struct MemoryBound
{
    // The smallest of the limits below, in bytes.
    uint64_t bytes;
    // Which limit it is: "physical memory", "address-space limit",
    // "data-size limit" or "cgroup memory limit".
    const char *limit;
};

// The memory the process may use: the smallest of the machine's physical
// memory, the soft limits on its address space and its data size, and the
// memory limits of its cgroup and the cgroups above it (version 2
// memory.max, version 1 memory.limit_in_bytes).
MemoryBound processMemoryBound();

// The smallest memory limit that the cgroups of a process set, from the
// text of its /proc/self/cgroup and the directory where the cgroup
// hierarchies are mounted; UINT64_MAX when none sets one.
uint64_t cgroupMemoryLimit(const std::string &procSelfCgroup, const std::string &cgroupRoot);

// Throws CException when `bytes` exceed the memory the process may use:
// "<what> needs <bytes>, more than the <bound> that this process may use
// (<limit>)." Cheap for small sizes: the bound is only read for sizes of
// 64 MiB and more.
void checkFitsInMemory(uint64_t bytes, const CString &what);

// To be called in a catch block: rethrows a std::bad_alloc or a
// std::system_error (a thread, a lock or another resource the system
// refused) as a CException that says what ran out during `during`, for
// example "flow step 7 'Construct schedules per tile.'"; rethrows every
// other exception unchanged.
[[noreturn]] void rethrowExhaustion(const CString &during);

// A byte count as the messages give it: "80000000000 bytes (74.5 GiB)".
CString byteCountText(uint64_t bytes);

// The number of processors the process may run on (its affinity mask), at
// least 1.
unsigned int usableProcessors();

} // namespace Base

#endif
