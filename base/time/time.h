// CCpuTimer: a stopwatch over the process's user plus system CPU time, in
// 100-ns units.
#ifndef RYVO_BASE_TIME_TIME_H
#define RYVO_BASE_TIME_TIME_H

#include <cstdint>
#include <ostream>

#include "base/string/cstring.h"

struct CCpuTimer
{
    uint64_t start = 0;
    uint64_t stop = 0;
    uint64_t elapsed = 0;
};

namespace Base
{

// The process's user plus system CPU time in 100-ns units.
uint64_t processCpuTime();

} // namespace Base

void startCpuTimer(CCpuTimer &timer);
void stopCpuTimer(CCpuTimer &timer);
// Whole milliseconds, truncated, followed by "ms".
std::ostream &operator<<(std::ostream &out, const CCpuTimer &timer);
CString cpuTimerToString(const CCpuTimer &timer);
uint64_t cpuTimerSeconds(const CCpuTimer &timer);

#endif
