/*
 * Reads the process's CPU time through getrusage into the caller's CCpuTimer. The text and seconds
 * functions read only elapsed, so stopCpuTimer must run before them.
 */
#include "base/time/time.h"

#include <sys/resource.h>

namespace Base
{

uint64_t processCpuTime()
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    // A second is 10,000,000 units and a microsecond 10: 1 s and 500 us give 10,005,000.
    auto ticks = [](const struct timeval &tv) {
        return static_cast<uint64_t>(tv.tv_sec) * 10000000ULL +
               static_cast<uint64_t>(tv.tv_usec) * 10ULL;
    };
    return ticks(usage.ru_utime) + ticks(usage.ru_stime);
}

} // namespace Base

void startCpuTimer(CCpuTimer &timer)
{
    timer.start = Base::processCpuTime();
}

void stopCpuTimer(CCpuTimer &timer)
{
    timer.stop = Base::processCpuTime();
    timer.elapsed = timer.stop - timer.start;
}

std::ostream &operator<<(std::ostream &out, const CCpuTimer &timer)
{
    return out << cpuTimerToString(timer);
}

CString cpuTimerToString(const CCpuTimer &timer)
{
    // 10,000 units make a millisecond, so 25,000 print as "2ms".
    return CString(static_cast<unsigned long long>(timer.elapsed / 10000)) + "ms";
}

uint64_t cpuTimerSeconds(const CCpuTimer &timer)
{
    return timer.elapsed / 10000 / 1000;
}
