// Helpers of the SDF tests.
#ifndef RYVO_TESTS_SDF_SDF_TEST_UTIL_H
#define RYVO_TESTS_SDF_SDF_TEST_UTIL_H

#include <functional>
#include <string>

#include "tests/test_util.h"

namespace sdftest
{
// The message of the CException that f throws; "" when none.
inline std::string messageOf(const std::function<void()> &f)
{
    return testutil::errorOf(f);
}
} // namespace sdftest

#endif
