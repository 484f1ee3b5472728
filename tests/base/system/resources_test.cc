// What the process may use of the machine: the cgroup limits read from a
// hierarchy of files, the memory bound under an address-space limit, the
// refusal of sizes beyond it, the processors of the affinity mask, and the
// messages for memory or system resources that ran out.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "base/exception/exception.h"
#include "base/maxplus/mpmatrix.h"
#include "base/system/resources.h"
#include "tests/test_util.h"

namespace
{
void writeLimit(const testutil::TempDir &root, const std::string &file, const std::string &text)
{
    const std::string path = root.file(file);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testutil::writeFile(path, text);
}
} // namespace

TEST(ResourcesTest, CgroupLimitIsTheSmallestOnThePathUp)
{
    testutil::TempDir root;
    // Version 2: the limit of a parent counts; "max" is no limit.
    writeLimit(root, "app/job/memory.max", "max\n");
    writeLimit(root, "app/memory.max", "1000000\n");
    // Version 1, below its own mount: the mount's own file (a container's
    // limit) counts also when the path from /proc is not there.
    writeLimit(root, "memory/memory.limit_in_bytes", "9223372036854771712\n");
    writeLimit(root, "memory/box/memory.limit_in_bytes", "5000\n");

    struct Case
    {
        const char *what;
        const char *procSelfCgroup;
        uint64_t expected;
    } cases[] = {
        {"version 2", "0::/app/job\n", 1000000},
        {"version 2 without limits", "0::/other\n", UINT64_MAX},
        {"version 1", "4:memory:/box\n", 5000},
        {"version 1, controllers shared", "7:cpu,memory:/box/inner\n", 5000},
        {"version 1, path not below the mount", "4:memory:/elsewhere\n", 9223372036854771712u},
        {"both, the smaller wins", "4:memory:/box\n0::/app/job\n", 5000},
        {"other controllers only", "3:cpu:/box\n1:name=systemd:/\n", UINT64_MAX},
        {"nothing", "", UINT64_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Base::cgroupMemoryLimit(c.procSelfCgroup, root.path()), c.expected) << c.what;
}

TEST(ResourcesTest, BoundUnderAnAddressSpaceLimit)
{
    const Base::MemoryBound free = Base::processMemoryBound();
    EXPECT_GT(free.bytes, uint64_t(16) << 20);
    EXPECT_LE(free.bytes, uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE)));
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory: no address-space limit can be set";
#else
    // The physical memory or a cgroup may be smaller still; a matrix
    // beyond the bound is refused before it is allocated.
    const unsigned long long limit = 3ull << 30;
    const std::string message = testutil::errorUnderAddressSpaceLimit(limit, [] {
        const Base::MemoryBound bound = Base::processMemoryBound();
        if (bound.bytes > limit)
            throw CException("bound above the limit");
        if (bound.bytes == limit && std::string(bound.limit) != "address-space limit")
            throw CException(std::string("bound named ") + bound.limit);
        MaxPlus::Matrix m(30000);
    });
    EXPECT_EQ(message.rfind("A max-plus matrix of 30000 x 30000 entries needs 7200000000 bytes (6.7 GiB), more than "
                            "the ",
                            0),
              0u)
        << message;
#endif
}

TEST(ResourcesTest, SizesBeyondTheBoundAreRefused)
{
    EXPECT_NO_THROW(Base::checkFitsInMemory(uint64_t(1) << 20, "Small"));
    const std::string message = testutil::errorOf([] { Base::checkFitsInMemory(uint64_t(1) << 62, "The test"); });
    EXPECT_EQ(message.rfind("The test needs 4611686018427387904 bytes (4294967296.0 GiB), more than the ", 0), 0u)
        << message;
    EXPECT_NE(message.find(" that this process may use ("), std::string::npos) << message;

    // No machine holds the entries of the largest matrix, nor does the
    // count of its bytes wrap around.
    EXPECT_EQ(MaxPlus::Matrix::bytesFor(4000000000u), UINT64_MAX);
    const std::string matrix = testutil::errorOf([] { MaxPlus::Matrix m(4000000000u); });
    EXPECT_EQ(matrix.rfind("A max-plus matrix of 4000000000 x 4000000000 entries needs ", 0), 0u) << matrix;
    EXPECT_EQ(MaxPlus::Matrix(3).getSize(), 3u);
}

TEST(ResourcesTest, ProcessorsOfTheAffinityMask)
{
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    EXPECT_EQ(Base::usableProcessors(), static_cast<unsigned int>(CPU_COUNT(&original)));

    int one = 0;
    while (!CPU_ISSET(one, &original))
        one++;
    cpu_set_t single;
    CPU_ZERO(&single);
    CPU_SET(one, &single);
    ASSERT_EQ(sched_setaffinity(0, sizeof(single), &single), 0);
    const unsigned int narrowed = Base::usableProcessors();
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
    EXPECT_EQ(narrowed, 1u);
}

TEST(ResourcesTest, ExhaustionSaysWhatRanOutAndWhen)
{
    auto during = [](auto thrower) {
        try
        {
            try
            {
                thrower();
            }
            catch (...)
            {
                Base::rethrowExhaustion("the test step");
            }
        }
        catch (const CException &e)
        {
            return e.getMessage();
        }
        return CString("no CException");
    };
    EXPECT_EQ(during([] { throw std::bad_alloc(); }), "Out of memory during the test step.");
    EXPECT_EQ(during([] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }),
              CString("The system refused a resource during the test step: ") +
                  std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)).what() + ".");
    EXPECT_EQ(during([] { throw CException("Own error."); }), "Own error.");
    EXPECT_THROW(
        {
            try
            {
                throw std::runtime_error("other");
            }
            catch (...)
            {
                Base::rethrowExhaustion("the test step");
            }
        },
        std::runtime_error);
}
