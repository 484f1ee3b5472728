// Counting replacements of the global operator new and delete.
#include "heap_count.h"

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<int64_t> inUse{0};
std::atomic<int64_t> peak{0};

void *countedAlloc(std::size_t size)
{
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    const int64_t now = inUse += static_cast<int64_t>(malloc_usable_size(p));
    int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now))
    {
    }
    return p;
}

void countedFree(void *p)
{
    if (p == nullptr)
        return;
    inUse -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}
} // namespace

void *operator new(std::size_t size) { return countedAlloc(size); }
void *operator new[](std::size_t size) { return countedAlloc(size); }
// Every form that a plain delete may meet is replaced, the nothrow ones
// too (std::stable_sort takes its buffer with them): a sanitizer build
// otherwise pairs its own nothrow new with this delete and aborts.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try
    {
        return countedAlloc(size);
    }
    catch (const std::bad_alloc &)
    {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p) noexcept { countedFree(p); }
void operator delete[](void *p) noexcept { countedFree(p); }
void operator delete(void *p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void *p, std::size_t) noexcept { countedFree(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { countedFree(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { countedFree(p); }

namespace ryvobench
{

int64_t heapInUse() { return inUse.load(); }

int64_t heapPeak() { return peak.load(); }

void resetHeapPeak() { peak = inUse.load(); }

double maxRssMegabytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace ryvobench
