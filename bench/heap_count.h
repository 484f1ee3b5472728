// Heap accounting for the benchmark programs that report memory: linked
// into a program (bench/CMakeLists.txt), heap_count.cc replaces the global
// operator new and delete so that every allocation is counted.
#ifndef RYVO_BENCH_HEAP_COUNT_H
#define RYVO_BENCH_HEAP_COUNT_H

#include <cstdint>

namespace ryvobench
{

// Bytes of heap in use now (usable sizes of the live blocks).
int64_t heapInUse();

// The largest heapInUse() since the last resetHeapPeak().
int64_t heapPeak();
void resetHeapPeak();

// The process's maximum resident set size (getrusage), in MB.
double maxRssMegabytes();

} // namespace ryvobench

#endif
