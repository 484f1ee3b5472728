// Memory dimensioning: the trade-off stored per scenario, the selection
// that walks it, and the buffer sizes of the binding "0" by the rules of
// both platform types.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fsmsadf/base/port.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/memory_dim.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/memory_dim.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/memory_dim.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/fsmsadf/resource_allocation/flow/flow_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;

namespace
{

// The algorithm on the loop of flow/app.xml (scenarios isolated), with
// the selection open to the tests.
template <class Base> struct Probe : Base
{
    Probe()
        : graph(apptest::readGraphFile(testutil::dataPath("flow/app.xml"))),
          arch(plattest::readArchFile(testutil::dataPath("flow/arch.xml")))
    {
        graph->isolateScenarios();
        this->setApplicationGraph(graph.get());
        this->setPlatformGraph(arch.get());
        this->setPlatformBindings(&bindings);
        this->init();
        fast = graph->getScenario("fast");
        slow = graph->getScenario("slow");
    }

    // Stores the distributions for the scenario and selects the one at
    // `selected`.
    void give(Scenario *s, const std::vector<std::pair<double, std::vector<unsigned int>>> &points,
              size_t selected = 0)
    {
        StorageDistributions set;
        for (const auto &[thr, sizes] : points)
        {
            StorageDistribution d;
            d.setThroughput(thr);
            size_t i = 0;
            for (const auto &c : s->getScenarioGraph()->getChannels())
                d.getChannelSize(c.get()) = sizes.at(i++);
            set.insert(d);
        }
        s->getScenarioGraph()->setStorageDistributions(s, set);
        this->selectedStorageDistribution[s] =
            std::next(s->getScenarioGraph()->getStorageDistributions(s).begin(), selected);
    }

    Channel *channel(Scenario *s, const char *name) const { return s->getScenarioGraph()->getChannel(name); }

    BufferSizeVector sizes(Scenario *s, const char *name) const
    {
        return this->getPlatformBinding("0")->getConstraints()->getConstraints(s)->getConstraints(channel(s, name))
            ->getBufferSize();
    }

    std::unique_ptr<Graph> graph;
    std::unique_ptr<PlatformGraph> arch;
    PlatformBindings bindings;
    Scenario *fast, *slow;
};

std::vector<std::string> names(const PlatformBindings &bindings)
{
    std::vector<std::string> n;
    for (const auto &b : bindings)
        n.push_back(b->getName());
    return n;
}

BufferSizeVector mss(unsigned int mem, unsigned int src, unsigned int dst)
{
    BufferSizeVector v;
    v[BufferLocation::Src] = src;
    v[BufferLocation::Dst] = dst;
    v[BufferLocation::Mem] = mem;
    return v;
}

} // namespace

TEST(MemoryDimTest, SplitRules)
{
    typedef MemoryDimAlgoBase::ChannelStorage CS;
    struct Case
    {
        CS storage;
        BufferSizeVector base, varnel;
    } cases[] = {
        // S, M, Rsrc, Rdst, T
        {{7, 4, 2, 5, 0}, mss(4, 4, 5), mss(4, 2, 5)},
        {{7, 4, 2, 5, 6}, mss(4, 6, 5), mss(6, 6, 5)},
        {{10, 4, 2, 3, 0}, mss(4, 5, 5), mss(5, 2, 3)},
        {{10, 6, 2, 3, 0}, mss(6, 5, 5), mss(6, 2, 3)},
        {{5, 4, 2, 3, 0}, mss(4, 3, 3), mss(4, 2, 3)},
        {{10, 4, 2, 3, 9}, mss(4, 9, 5), mss(9, 9, 3)},
        // Varnel: the source buffer holds the initial tokens when they
        // exceed the source rate, and the source rate otherwise.
        {{10, 4, 5, 3, 2}, mss(4, 5, 5), mss(4, 5, 3)},
        {{0, 0, 0, 0, 0}, mss(0, 0, 0), mss(0, 0, 0)},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "S " << c.storage.S << " M " << c.storage.M << " T " << c.storage.T);
        EXPECT_EQ(MemoryDimAlgoBase::splitStorage(c.storage), c.base);
        EXPECT_EQ(MemoryDimAlgoVarnelPlatform::splitStorage(c.storage), c.varnel);
    }
}

TEST(MemoryDimTest, EstimateTakesLargestValuesOverScenariosByName)
{
    Probe<MemoryDimAlgoVirtualPlatform> m;
    // pq: S = 7 (slow's selection), M = 4 (fast's lowest positive point),
    // rates 2 and 5 in slow; qp keeps rates 1 and its 2 initial tokens.
    m.give(m.fast, {{0, {0, 0}}, {0.1, {4, 2}}, {0.2, {6, 3}}}, 2);
    m.give(m.slow, {{0, {0, 0}}, {0.05, {3, 2}}, {0.1, {7, 2}}}, 2);
    m.channel(m.slow, "pq")->getSrcPort()->setRate(m.slow, 2);
    m.channel(m.slow, "pq")->getDstPort()->setRate(m.slow, 5);
    m.bindings.push_back(std::unique_ptr<PlatformBinding>(m.bindings.front()->clone(GraphComponent(nullptr, 1, "x"))));

    testing::internal::CaptureStderr();
    EXPECT_TRUE(m.estimateStorageDistribution());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(names(m.bindings), (std::vector<std::string>{"initial", "0"}));
    for (Scenario *s : {m.fast, m.slow})
    {
        EXPECT_EQ(m.sizes(s, "pq"), mss(4, 4, 5));
        EXPECT_EQ(m.sizes(s, "qp"), mss(2, 2, 2));
    }
    EXPECT_NE(err.find("          Storage space of channel 'pq' in scenario graph 'loop-fast' (mem/src/dst): "
                       "4 / 4 / 5 tokens\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(flowtest::count(err, "Storage space of channel"), 4u);
    // "initial" got no constraints.
    EXPECT_FALSE(m.getInitialPlatformBinding()->getConstraints()->hasConstraints(m.fast));

    // Six initial tokens go to the source buffer here; on Varnel the
    // initial tokens (two on qp) go to the in-tile and the source buffer.
    m.channel(m.fast, "pq")->setInitialTokens(6);
    testing::internal::CaptureStderr();
    m.estimateStorageDistribution();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(names(m.bindings), (std::vector<std::string>{"initial", "0"}));
    EXPECT_EQ(m.sizes(m.slow, "pq"), mss(4, 6, 5));

    Probe<MemoryDimAlgoVarnelPlatform> v;
    v.give(v.fast, {{0, {0, 0}}, {0.1, {4, 2}}, {0.2, {10, 3}}}, 2);
    v.give(v.slow, {{0, {0, 0}}, {0.1, {4, 2}}}, 1);
    v.channel(v.fast, "pq")->getSrcPort()->setRate(v.fast, 2);
    v.channel(v.fast, "pq")->getDstPort()->setRate(v.fast, 3);
    testing::internal::CaptureStderr();
    v.estimateStorageDistribution();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(v.sizes(v.slow, "pq"), mss(5, 2, 3));
    EXPECT_EQ(v.sizes(v.slow, "qp"), mss(2, 2, 1));
}

TEST(MemoryDimTest, SelectionWalksEveryScenarioToItsLastPoint)
{
    Probe<MemoryDimAlgoVirtualPlatform> m;
    m.give(m.fast, {{0, {0, 0}}, {0.1, {1, 2}}, {0.2, {2, 2}}});
    m.give(m.slow, {{0, {0, 0}}, {0.1, {1, 2}}, {0.2, {2, 2}}, {0.3, {3, 2}}, {0.4, {4, 3}}});
    std::vector<bool> results;
    std::string err;
    for (int i = 0; i < 5; i++)
    {
        testing::internal::CaptureStderr();
        results.push_back(m.selectStorageDistribution());
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(flowtest::count(err, "Selected distribution of size "), 2u) << err;
    }
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(err, "          Selected distribution of size 4 with throughput 0.2 for scenario graph 'loop-fast'\n"
                   "          Selected distribution of size 7 with throughput 0.4 for scenario graph 'loop-slow'\n"
                   "          No storage distribution left.\n");

    // A scenario whose set holds only the all-zero point never moves.
    Probe<MemoryDimAlgoVarnelPlatform> z;
    z.give(z.fast, {{0, {0, 0}}});
    z.give(z.slow, {{0, {0, 0}}});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(z.selectStorageDistribution());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "          Selected distribution of size 0 with throughput 0 for scenario graph 'loop-fast'\n"
              "          Selected distribution of size 0 with throughput 0 for scenario graph 'loop-slow'\n"
              "          No storage distribution left.\n");
}

TEST(MemoryDimTest, TradeOffIsStoredPerScenarioFromTheZeroPointOn)
{
    Probe<MemoryDimAlgoVirtualPlatform> m;
    EXPECT_TRUE(m.computeStorageDistributions());
    for (Scenario *s : {m.fast, m.slow})
    {
        SCOPED_TRACE(s->getName());
        const StorageDistributions &set = s->getScenarioGraph()->getStorageDistributions(s);
        ASSERT_GE(set.size(), 2u);
        EXPECT_EQ(set.begin()->getThroughput(), 0.0);
        EXPECT_EQ(set.begin()->getSize(), 0u);
        EXPECT_EQ(set.begin()->getChannelSizes().size(), 2u);
        // Every point names each channel, and throughput grows with size.
        double thr = -1;
        unsigned int size = 0;
        for (const StorageDistribution &d : set)
        {
            EXPECT_EQ(d.getChannelSizes().size(), 2u);
            EXPECT_GT(d.getThroughput(), thr);
            EXPECT_GE(d.getSize(), size);
            thr = d.getThroughput();
            size = d.getSize();
        }
    }
    // The first selection skips the zero point: fast's loop of one token
    // per actor and two in "qp" reaches 1/9 with three tokens.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m.selectStorageDistribution());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "          Selected distribution of size 3 with throughput 0.111111 for scenario graph 'loop-fast'\n"
              "          Selected distribution of size 3 with throughput 0.0666667 for scenario graph 'loop-slow'\n");
}
