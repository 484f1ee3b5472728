// Helpers of the SDF tests.
#ifndef RYVO_TESTS_SDF_SDF_TEST_UTIL_H
#define RYVO_TESTS_SDF_SDF_TEST_UTIL_H

#include <functional>
#include <string>

#include "base/exception/exception.h"

namespace sdftest
{
// The message of the CException that f throws; "(no exception)" when none.
inline std::string messageOf(const std::function<void()> &f)
{
    try
    {
        f();
    }
    catch (const CException &e)
    {
        return e.getMessage();
    }
    return "(no exception)";
}
} // namespace sdftest

#endif
