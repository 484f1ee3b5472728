// The real program where memory or threads run short: an application too
// large for the max-plus analysis is refused before it is allocated, with
// a message naming it, its tokens and the bound, exit code 1 and the
// previous result kept; a storage exploration whose threads the system
// refuses to start runs on fewer and gives the same result; and an
// application with inconsistent rates is refused before state 1.
//
// The limits are set in the program's own process (a child of the test),
// small enough that nothing exhausts the machine. AddressSanitizer
// reserves terabytes of address space, so its builds take no address-space
// limit: there the physical memory is the bound, the sanitizer's own
// limits guard the machine, and a machine that could hold the matrices
// skips the refusal.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "base/maxplus/mpmatrix.h"
#include "base/system/resources.h"
#include "tests/test_util.h"

using testutil::dataPath;
using testutil::readFile;
using testutil::runProgram;
using testutil::TempDir;
using testutil::writeFile;

namespace
{
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif

void setLimit(int resource, rlim_t soft)
{
    struct rlimit r;
    getrlimit(resource, &r);
    r.rlim_cur = soft;
    if (r.rlim_max != RLIM_INFINITY && r.rlim_max < soft)
        r.rlim_max = soft;
    if (setrlimit(resource, &r) != 0)
        _exit(126);
}

// A working directory with the roomy platform, one application and a
// settings file that writes the result to out.xml.
struct ToolRun
{
    TempDir dir;

    explicit ToolRun(const std::string &appText, const std::string &arch = dataPath("resources/arch-roomy.xml"))
    {
        writeFile(dir.file("arch.xml"), readFile(arch));
        writeFile(dir.file("app.xml"), appText);
        writeFile(dir.file("s.opt"), testutil::settingsText("<output file=\"out.xml\"/><platformType type=\"Virtual\"/>"
                                                            "<architectureGraph file=\"arch.xml\"/>"
                                                            "<applicationGraph file=\"app.xml\"/>"));
    }
    testutil::RunResult run(const std::function<void()> &inChild = {})
    {
        return runProgram({"--settings", "s.opt"}, dir.path(), "", inChild);
    }
    std::string result() const { return readFile(dir.file("out.xml")); }
};

// In the child: an address-space limit of 1 GiB, or under the sanitizer
// its own guards of 4 GB.
void memoryGuard()
{
    if (addressSanitizer)
        setenv("ASAN_OPTIONS", "hard_rss_limit_mb=4000:max_allocation_size_mb=4000", 1);
    else
        setLimit(RLIMIT_AS, rlim_t(1) << 30);
}

// A ring of n actors with n / 2 tokens, every actor on the "arm" processor:
// its storage exploration evaluates batches of hundreds of distributions.
std::string ringApp(unsigned int n)
{
    std::string actors, channels, props;
    for (unsigned int i = 0; i < n; i++)
    {
        const std::string id = std::to_string(i);
        const std::string a = "a" + id, c = "c" + id;
        actors += "<actor name=\"" + a + "\" type=\"A\"><port name=\"o\" type=\"out\" rate=\"1\"/>"
                  "<port name=\"i\" type=\"in\" rate=\"1\"/></actor>\n";
        channels += "<channel name=\"" + c + "\" srcActor=\"" + a + "\" srcPort=\"o\" dstActor=\"a" +
                    std::to_string((i + 1) % n) + "\" dstPort=\"i\" initialTokens=\"" +
                    std::to_string(i + 1 == n ? n / 2 : 0) + "\"/>\n";
        props += "<actorProperties actor=\"" + a + "\"><processor type=\"arm\" default=\"true\"><executionTime time=\"" +
                 std::to_string(1 + i % 3) + "\"/><memory name=\"s\" size=\"1\" type=\"data\"/></processor>"
                 "</actorProperties>\n<channelProperties channel=\"" + c + "\"><tokenSize sz=\"1\"/>"
                 "</channelProperties>\n";
    }
    return "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\"><applicationGraph name=\"ring\"><fsmsadf>"
           "<scenariograph name=\"g\" type=\"g\">\n" + actors + channels +
           "</scenariograph></fsmsadf><fsmsadfProperties><defaultProperties>\n" + props +
           "</defaultProperties><scenarios><scenario name=\"s\" graph=\"g\"/></scenarios><graphProperties>"
           "<timeConstraints><throughput>0.0001</throughput></timeConstraints></graphProperties>"
           "</fsmsadfProperties><fsm initialstate=\"q\"><state name=\"q\" scenario=\"s\">"
           "<transition destination=\"q\"/></state></fsm></applicationGraph></ryvo>\n";
}
} // namespace

TEST(ResourcesEndToEndTest, TooLargeForTheMaxPlusAnalysisIsRefused)
{
    struct Case
    {
        const char *app;
        const char *name;
        const char *scenarioAndTokens;
        unsigned int fewestTokens;
    } cases[] = {
        {"resources/many-credits-app.xml", "credits", "scenario 's', 1000[0-9]{2} initial tokens", 100000},
        {"resources/long-self-loop-app.xml", "loop", "scenario 's', 600[0-9]{2} initial tokens", 60000},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.app);
        if (addressSanitizer && Base::processMemoryBound().bytes >= 2 * MaxPlus::Matrix::bytesFor(c.fewestTokens))
            GTEST_SKIP() << "this machine could hold the matrices of " << c.app;
        ToolRun r(readFile(dataPath(c.app)));
        writeFile(r.dir.file("out.xml"), "previous result\n");
        const testutil::RunResult result = r.run(memoryGuard);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        const std::string bound = addressSanitizer ? "[0-9]+ bytes \\([0-9.]+ GiB\\)"
                                                   : "1073741824 bytes \\(1\\.0 GiB\\)";
        const std::regex message("The max-plus analysis of application '" + std::string(c.name) + "' \\(" +
                                 c.scenarioAndTokens + "\\) needs [0-9]+ bytes \\([0-9.]+ GiB\\), more than the " +
                                 bound + " that this process may use \\([a-z -]+\\)\\.\n");
        EXPECT_TRUE(std::regex_search(result.err, message)) << result.err;
        EXPECT_EQ(r.result(), "previous result\n");
    }
}

TEST(ResourcesEndToEndTest, StorageExplorationRunsOnTheThreadsThatStart)
{
    ToolRun r(ringApp(36));
    const testutil::RunResult free = r.run();
    ASSERT_EQ(free.exitCode, 0) << free.err;
    const std::string expected = r.result();
    ASSERT_NE(expected.find("<mapping"), std::string::npos);

    // A stack of a terabyte for every thread: the system refuses to start
    // any, as under a tight address-space limit.
    std::remove(r.dir.file("out.xml").c_str());
    const testutil::RunResult refused = r.run([] { setLimit(RLIMIT_STACK, rlim_t(1) << 40); });
    EXPECT_EQ(refused.exitCode, 0) << refused.err;
    EXPECT_EQ(r.result(), expected);
}

TEST(ResourcesEndToEndTest, InconsistentRatesAreRefusedBeforeStateOne)
{
    ToolRun r(readFile(dataPath("flow/inconsistent-rates.xml")), dataPath("flow/arch.xml"));
    const testutil::RunResult result = r.run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Scenario graph 'loop' has inconsistent rates in scenario 'odd'.\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("Compute storage distributions."), std::string::npos) << result.err;
    EXPECT_FALSE(testutil::fileExists(r.dir.file("out.xml")) && !r.result().empty());
}
