// The real program on random designs: every result it completes must pass
// every result check (resources and throughput), and the candidates its tile binding stored the
// resource check; a run that does not complete must say so and end with
// exit code 1, never crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/fsmsadf/resource_allocation/flow/flow_test_util.h"
#include "tests/fsmsadf/resource_allocation/flow/random_designs.h"
#include "tests/fsmsadf/resource_allocation/flow/resource_check.h"
#include "tests/fsmsadf/resource_allocation/flow/throughput_check.h"
#include "tests/test_util.h"

namespace
{

// A check of a result document of the design: its violations, one line
// each.
typedef std::function<std::vector<std::string>(const randomdesign::DesignFiles &design)> ResultCheck;

// The checks that every completed result must pass, by name: every stored
// mapping within every resource, and meeting the throughput constraint
// with its schedules.
const std::vector<std::pair<std::string, ResultCheck>> &resultChecks()
{
    static const std::vector<std::pair<std::string, ResultCheck>> checks = {
        {"resources", [](const randomdesign::DesignFiles &f) { return rescheck::resourceViolations(f.result); }},
        {"throughput",
         [](const randomdesign::DesignFiles &f) {
             return flowcheck::throughputViolations(f.result, f.platformType == "Varnel"
                                                                  ? flowcheck::Platform::Varnel
                                                                  : flowcheck::Platform::Virtual);
         }},
    };
    return checks;
}

// "n" after states 0 to 5, then the design after state 6 (the candidates
// of the first tile binding with their constraints), then run on. A run
// that completes passed state 5 the first time, so the one printed design
// is that one; the result goes to its file.
const std::string printAfterTileBinding = "n\nn\nn\nn\nn\nn\ns\nc\n";

// Seeds per test, so that CTest can run the blocks side by side.
constexpr unsigned int seedsPerBlock = 10;

class RandomDesignsTest : public testing::TestWithParam<unsigned int>
{
};

} // namespace

TEST_P(RandomDesignsTest, EveryCompletedResultPassesTheChecks)
{
    unsigned int completed = 0;
    for (unsigned int seed = GetParam(); seed < GetParam() + seedsPerBlock; seed++)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        testutil::TempDir dir;
        randomdesign::DesignFiles f = randomdesign::writeRandomDesign(seed, dir.path());
        testutil::RunResult r = testutil::runProgram({"--step", "--settings", "design.opt"}, dir.path(),
                                                     printAfterTileBinding);
        const std::string design =
            "\n--- " + f.platformType + "\n" + testutil::readFile(f.architecture) + testutil::readFile(f.application);
        if (r.exitCode != 0)
        {
            EXPECT_EQ(r.exitCode, 1) << r.err << design;
            EXPECT_NE(r.err.find("[ERROR] Failed to complete flow.\n"), std::string::npos) << r.err << design;
            continue;
        }
        completed++;
        std::string found;
        for (const auto &[name, check] : resultChecks())
            for (const std::string &v : check(f))
                found += name + ": " + v + "\n";
        EXPECT_EQ(found, "") << design << testutil::readFile(f.result);

        // The candidates of the tile binding, before any time slice.
        std::vector<std::string> printed = flowtest::printedDocuments(r.out);
        ASSERT_EQ(printed.size(), 1u) << r.out;
        testutil::writeFile(dir.file("bound.xml"), printed.front());
        found.clear();
        for (const std::string &v : rescheck::resourceViolations(dir.file("bound.xml")))
            found += v + "\n";
        EXPECT_EQ(found, "") << design << printed.front();
    }
    // Not every design fits its platform, but some of each block do.
    EXPECT_GT(completed, 0u);
}

// The first blocks of seeds, and two that once showed an actor on two
// processors (seed 127) and needs placed for another processor type than
// the one the actor runs on (seed 203).
INSTANTIATE_TEST_SUITE_P(Seeds, RandomDesignsTest, testing::Values(0u, 10u, 20u, 30u, 120u, 200u));
