// The tile binding: bandwidth and delay estimates, the order in which
// actors are placed, the binding of actors and channels to tiles (pinned
// actors, tiles without a connection, the bound on the candidates), and
// the pruning, selection and storing of candidates.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fsmsadf/base/port.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/memory_dim.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/fsmsadf/resource_allocation/flow/flow_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

// By default the loop of flow/app.xml (p pinned on the left processor in
// both scenarios by its "initial" mapping) with both algorithm objects set
// up as state 0 leaves them.
struct Flow
{
    explicit Flow(const char *arch = "flow/arch.xml", bool withMapping = true, const char *app = "flow/app.xml")
        : graph(apptest::readGraphFile(testutil::dataPath(app))),
          platform(plattest::readArchFile(testutil::dataPath(arch)))
    {
        if (withMapping)
        {
            CXmlDocumentPtr doc = apptest::loadFile(testutil::dataPath(app));
            CXmlNodePtr root(CGetRootNode(doc.get()));
            // This graph's "initial".
            CXmlNodePtr m(CGetChildNode(root.get(), "mapping"));
            while (m && CGetAttribute(m.get(), "appGraph") != graph->getName())
                m.reset(CNextNode(m.get(), "mapping"));
            auto initial = std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0, "initial"), platform.get(),
                                                             graph.get(), true);
            initial->readXML(m.get());
            bindings.push_back(std::move(initial));
        }
        graph->isolateScenarios();
        for (const auto &b : bindings)
            b->rebindToScenarioGraphs();
        for (Scenario *s : graph->getScenarios())
        {
            if (s->getName() == "fast")
                fast = s;
            if (s->getName() == "slow")
                slow = s;
        }
        memory.setApplicationGraph(graph.get());
        memory.setPlatformGraph(platform.get());
        memory.setPlatformBindings(&bindings);
        memory.init();
        tiles.setApplicationGraph(graph.get());
        tiles.setPlatformGraph(platform.get());
        tiles.setPlatformBindings(&bindings);
        tiles.init();
    }

    // States 1 to 4; the messages they log.
    std::string upToBandwidth()
    {
        testing::internal::CaptureStderr();
        memory.computeStorageDistributions();
        memory.selectStorageDistribution();
        memory.estimateStorageDistribution();
        tiles.estimateBandwidthConstraints();
        return testing::internal::GetCapturedStderr();
    }

    // State 3 without the trade-off: empty sets of distributions, so every
    // buffer size comes from the rates and initial tokens.
    void estimateWithoutTradeOff()
    {
        for (Scenario *s : graph->getScenarios())
            s->getScenarioGraph()->setStorageDistributions(s, StorageDistributions());
        testing::internal::CaptureStderr();
        memory.estimateStorageDistribution();
        testing::internal::GetCapturedStderr();
    }

    bool bind(unsigned int maxNrBindings)
    {
        testing::internal::CaptureStderr();
        bool r = tiles.bindGraphToTiles(maxNrBindings);
        testing::internal::GetCapturedStderr();
        return r;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto &b : bindings)
            n.push_back(b->getName());
        return n;
    }

    // The tile whose processor runs the actor in the scenario in binding
    // b; "" when none does.
    std::string tileOf(const PlatformBinding &b, Scenario *s, const char *actor) const
    {
        ProcessorBinding *pb = b.getProcessorBinding(s, s->getScenarioGraph()->getActor(actor));
        return pb == nullptr ? "" : pb->getTileBinding()->getTile()->getName();
    }

    std::unique_ptr<Graph> graph;
    std::unique_ptr<PlatformGraph> platform;
    PlatformBindings bindings;
    MemoryDimAlgoVirtualPlatform memory;
    TileBindingAlgoVirtualPlatform tiles;
    // The scenarios of flow/app.xml; null for other applications.
    Scenario *fast = nullptr, *slow = nullptr;
};

} // namespace

TEST(TileBindingEstimateTest, BandwidthPerChannelAndScenario)
{
    {
        // Only "initial": nothing to estimate.
        Flow f;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(f.tiles.estimateBandwidthConstraints());
        EXPECT_TRUE(f.tiles.estimateConnectionDelay());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    struct Case
    {
        const char *what;
        unsigned int rate, tokenSize;
        double throughput;
        double pq;
        const char *logged;
    } cases[] = {
        {"8 bytes per iteration", 1, 8, 0.01, 0.08, "0.08"},
        // 2^32 bytes per iteration must not wrap to 0.
        {"a product beyond 32 bits", 65536, 65536, 0.01, 42949672.96, "4.29497e+07"},
        {"no throughput constraint", 1, 8, 0, 0, "0"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Flow f;
        f.graph->setThroughputConstraint(c.throughput);
        Channel *pq = f.fast->getScenarioGraph()->getChannel("pq");
        pq->getSrcPort()->setRate(f.fast, c.rate);
        pq->getDstPort()->setRate(f.fast, c.rate);
        pq->setTokenSize(f.fast, c.tokenSize);
        f.estimateWithoutTradeOff();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(f.tiles.estimateBandwidthConstraints());
        std::string err = testing::internal::GetCapturedStderr();
        const PlatformBinding &zero = *f.bindings.back();
        EXPECT_DOUBLE_EQ(zero.getConstraints()->getConstraints(f.fast)->getConstraints(pq)->getBandwidth(), c.pq);
        EXPECT_EQ(err.substr(0, err.find('\n', err.find('\n') + 1) + 1),
                  "          Estimate bandwidth for binding '0'\n"
                  "          Bandwidth channel 'pq' in scenario graph 'loop-fast': " +
                      std::string(c.logged) + " bytes/time-units\n");
        EXPECT_EQ(flowtest::count(err, "Bandwidth channel"), 4u);
    }

    // Inconsistent rates: every channel of the scenario gets 0.
    Flow f;
    f.fast->getScenarioGraph()->getChannel("pq")->getSrcPort()->setRate(f.fast, 2);
    f.estimateWithoutTradeOff();
    testing::internal::CaptureStderr();
    f.tiles.estimateBandwidthConstraints();
    testing::internal::GetCapturedStderr();
    const PlatformBinding &zero = *f.bindings.back();
    for (const char *c : {"pq", "qp"})
    {
        Channel *ch = f.fast->getScenarioGraph()->getChannel(c);
        EXPECT_EQ(zero.getConstraints()->getConstraints(f.fast)->getConstraints(ch)->getBandwidth(), 0.0) << c;
    }
}

TEST(TileBindingEstimateTest, DelayIsZeroForEveryChannel)
{
    Flow f;
    f.upToBandwidth();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(f.tiles.estimateConnectionDelay());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, err.find('\n', err.find('\n') + 1) + 1),
              "[INFO   ] Estimate connection delay for binding '0'\n"
              "          Delay of channel 'pq' in scenario graph 'loop-fast': 0 time-units\n");
    EXPECT_EQ(flowtest::count(err, "Delay of channel"), 4u);
    const PlatformBinding &zero = *f.bindings.back();
    Channel *qp = f.slow->getScenarioGraph()->getChannel("qp");
    EXPECT_EQ(zero.getConstraints()->getConstraints(f.slow)->getConstraints(qp)->getDelay(), 0);
}

TEST(TileBindingOrderTest, HeaviestFirstTiesByDescendingName)
{
    Flow f;
    // q: 6 and 12 time units against p's 4 in both scenarios.
    EXPECT_EQ(f.tiles.computeActorBindingOrder(), (std::list<CString>{"q", "p"}));

    for (Scenario *s : {f.fast, f.slow})
        s->getScenarioGraph()->getActor("p")->setExecutionTime(s, "arm", 40);
    EXPECT_EQ(f.tiles.computeActorBindingOrder(), (std::list<CString>{"p", "q"}));

    // Equal weights: the greater name first.
    for (Scenario *s : {f.fast, f.slow})
        for (const char *a : {"p", "q"})
            for (auto &t : s->getScenarioGraph()->getActor(a)->getProcessorTypes())
                s->getScenarioGraph()->getActor(a)->setExecutionTime(s, t.type, 5);
    EXPECT_EQ(f.tiles.computeActorBindingOrder(), (std::list<CString>{"q", "p"}));
    EXPECT_EQ(f.tiles.orderScenariosByNrStates(f.graph.get()), (std::list<Scenario *>{f.slow, f.fast}));

    // No execution time at all.
    for (Scenario *s : {f.fast, f.slow})
        for (const char *a : {"p", "q"})
            for (auto &t : s->getScenarioGraph()->getActor(a)->getProcessorTypes())
                s->getScenarioGraph()->getActor(a)->setExecutionTime(s, t.type, 0);
    std::string error = errorOf([&] { f.tiles.computeActorBindingOrder(); });
    EXPECT_EQ(error.find("fsmsadf/resource_allocation/flow/base_platform/tile/binding:"), 0u) << error;
    EXPECT_NE(error.find(": max cannot be zero."), std::string::npos) << error;
}

TEST(TileBindingTest, PinnedActorKeepsItsPlaceAndTheBoundHolds)
{
    for (unsigned int max : {1u, 2u, 5u})
    {
        SCOPED_TRACE(max);
        Flow f;
        f.upToBandwidth();
        ASSERT_TRUE(f.bind(max));
        ASSERT_GE(f.bindings.size(), 2u);
        EXPECT_LE(f.bindings.size(), 1 + max);
        EXPECT_EQ(f.names().front(), "initial");
        for (auto b = std::next(f.bindings.begin()); b != f.bindings.end(); ++b)
            for (Scenario *s : {f.fast, f.slow})
            {
                // "initial" puts p on the left processor but in no memory:
                // it stays there, its needs in the left tile's memories.
                EXPECT_EQ(f.tileOf(**b, s, "p"), "left");
                EXPECT_EQ(f.tileOf(**b, s, "q"), "right");
                Actor *p = s->getScenarioGraph()->getActor("p");
                EXPECT_TRUE((*b)->getTileBindings()[0]->getMemoryBinding()->hasActor(s, p));
                Channel *pq = s->getScenarioGraph()->getChannel("pq");
                EXPECT_TRUE((*b)->getConnectionBindings()[0]->hasChannel(s, pq));
            }
    }
}

TEST(TileBindingTest, NoCandidateLeft)
{
    // A limit of 0 leaves no candidate after the first actor.
    Flow f;
    f.upToBandwidth();
    EXPECT_FALSE(f.bind(0));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"initial", "0"}));

    // No memory takes any actor's code.
    Flow tiny("alloc/arch-tiny.xml", false);
    tiny.upToBandwidth();
    EXPECT_FALSE(tiny.bind(3));
    EXPECT_EQ(tiny.names(), (std::vector<std::string>{"initial", "0"}));
}

TEST(TileBindingTest, ChannelBetweenTilesWithoutConnectionDropsTheCandidate)
{
    // q may run on "island" or "right"; only "right" is joined to "left",
    // where p is pinned.
    Flow f("alloc/arch-island.xml");
    f.upToBandwidth();
    ASSERT_TRUE(f.bind(10));
    ASSERT_EQ(f.bindings.size(), 2u);
    const PlatformBinding &b = *f.bindings.back();
    for (Scenario *s : {f.fast, f.slow})
    {
        EXPECT_EQ(f.tileOf(b, s, "q"), "right");
        for (const char *c : {"pq", "qp"})
        {
            Channel *ch = s->getScenarioGraph()->getChannel(c);
            bool onConnection = false;
            for (const auto &cb : b.getConnectionBindings())
                onConnection = onConnection || cb->hasChannel(s, ch);
            EXPECT_TRUE(onConnection) << c;
        }
    }
}

TEST(TileBindingTest, ChannelCandidatesOnePerTilePairAndConnection)
{
    struct Probe : TileBindingAlgoVirtualPlatform
    {
        using TileBindingAlgoBase::channelsByName;
    };
    Flow f;
    f.upToBandwidth();
    Probe tiles;
    tiles.setApplicationGraph(f.graph.get());
    tiles.setPlatformGraph(f.platform.get());
    tiles.setPlatformBindings(&f.bindings);
    tiles.init();
    std::unique_ptr<GraphBindingBase> g(tiles.createGraphBinding(f.bindings.back().get()));
    Channel *pq = tiles.channelsByName.at("pq").front();
    // Only p is placed: no candidate yet, and binding the name is put off.
    EXPECT_TRUE(tiles.getCandidateChannelBindings(g.get(), pq).empty());
    EXPECT_TRUE(tiles.bindChannels("pq", g.get()));
    EXPECT_FALSE(tiles.isChannelBound(g.get(), "pq"));
    EXPECT_EQ(errorOf([&] { tiles.getChannelBinding(g.get(), "pq"); }), "Channel with name 'pq' has not been bound.");
    EXPECT_EQ(errorOf([&] { tiles.getActorBinding(g.get(), "q"); }), "Actor with name 'q' has not been bound.");

    Processor *right = f.platform->getTile("right")->getProcessors().front().get();
    ASSERT_TRUE(tiles.bindActor(g.get(), "q", ActorBinding(right, nullptr, nullptr)));
    std::list<ChannelBinding> across = tiles.getCandidateChannelBindings(g.get(), pq);
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(across.front().connection->getName(), "left-right");
    EXPECT_EQ(across.front().memory, nullptr);
    EXPECT_TRUE(tiles.bindChannels("pq", g.get()));
    EXPECT_TRUE(tiles.isChannelBound(g.get(), "pq"));
    EXPECT_EQ(tiles.getCandidateChannelBindings(g.get(), pq).size(), 1u);

    tiles.unbindChannel(g.get(), "pq");
    tiles.unbindActor(g.get(), "q");
    EXPECT_FALSE(tiles.isActorBound(g.get(), "q"));
    Processor *left = f.platform->getTile("left")->getProcessors().front().get();
    std::list<ActorBinding> places = tiles.getCandidateActorBindings(g.get(), tiles.channelsByName.at("pq").front()->getDstActor());
    ASSERT_EQ(places.size(), 1u); // q runs on dsp only
    EXPECT_EQ(places.front().processor, right);
    // p is pinned: its one candidate is its place.
    places = tiles.getCandidateActorBindings(g.get(), pq->getSrcActor());
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places.front().processor, left);
}

namespace
{

// Candidates with one processing figure each, named as given.
struct Candidates
{
    Candidates() : model(), binding(model.newBinding("x"))
    {
        p0 = model.arch->getTile("t0")->getProcessors().front().get();
        p1 = model.arch->getTile("t1")->getProcessors().front().get();
    }

    void add(const char *name, double load0, double load1 = 0)
    {
        binding->setName(name);
        auto g = std::make_unique<GraphBindingBase>(binding.get());
        g->getParetoQuantities().processing = {{p0, load0}, {p1, load1}};
        list.push_back(std::move(g));
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto &g : list)
            n.push_back(g->getPlatformBinding()->getName());
        return n;
    }

    plattest::TwoTileModel model;
    std::unique_ptr<PlatformBinding> binding;
    Processor *p0, *p1;
    GraphBindings list;
    TileBindingAlgoVirtualPlatform tiles;
};

} // namespace

TEST(CandidatePruningTest, DominatedCandidatesGo)
{
    Candidates c;
    c.add("0", 0.5, 0.5);
    c.add("1", 0.2, 0.8);
    c.add("2", 0.5, 0.5); // equal to "0": the later one stays
    c.add("3", 0.6, 0.9); // dominated by "0"
    c.add("4", 0.8, 0.2);
    c.tiles.removeDominatedBindings(c.list);
    EXPECT_EQ(c.names(), (std::vector<std::string>{"1", "2", "4"}));

    c.add("5", 0.1, 0.1); // dominates all
    c.tiles.removeDominatedBindings(c.list);
    EXPECT_EQ(c.names(), (std::vector<std::string>{"5"}));
}

TEST(CandidatePruningTest, FarthestPointSelection)
{
    struct Case
    {
        std::vector<std::pair<const char *, double>> points;
        unsigned int max;
        std::vector<std::string> chosen;
    } cases[] = {
        // The smallest name first, then the farthest from the chosen.
        {{{"0", 0.0}, {"1", 0.1}, {"2", 0.5}, {"3", 0.9}, {"4", 1.0}}, 3, {"0", "4", "2"}},
        // Not longer than the limit: unchanged, in its order.
        {{{"2", 0.3}, {"0", 0.1}, {"1", 0.2}}, 3, {"2", "0", "1"}},
        // A limit of 1: the smallest name in byte order, whatever the figures.
        {{{"2", 0.0}, {"10", 0.9}, {"3", 0.5}}, 1, {"10"}},
        {{{"2", 0.0}, {"10", 0.9}}, 0, {}},
        // Equal distances go by name; a point at distance 0 from a chosen
        // one comes after every point at a positive distance.
        {{{"0", 0.0}, {"7", 1.0}, {"5", 1.0}, {"6", 0.5}, {"8", 0.5}}, 4, {"0", "5", "6", "7"}},
    };
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.max);
        Candidates c;
        for (const auto &[name, load] : k.points)
            c.add(name, load);
        c.tiles.selectDiverseBindings(c.list, k.max);
        EXPECT_EQ(c.names(), k.chosen);
    }
}

TEST(CandidatePruningTest, StoringReplacesAllButInitial)
{
    Flow f;
    f.upToBandwidth();
    GraphBindings none;
    f.tiles.storeGraphBindings(none);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"initial"}));

    GraphBindings kept;
    for (const char *name : {"3", "7"})
    {
        auto g = std::make_unique<GraphBindingBase>(f.bindings.front().get());
        g->getPlatformBinding()->setName(name);
        kept.push_back(std::move(g));
    }
    f.tiles.storeGraphBindings(kept);
    EXPECT_EQ(f.names(), (std::vector<std::string>{"initial", "3", "7"}));
    EXPECT_NE(f.bindings.back().get(), kept.back()->getPlatformBinding());
}

TEST(TileBindingTest, ChannelThatFailsInOneScenarioIsUnboundInAll)
{
    Flow f;
    f.upToBandwidth();
    // pq needs more bandwidth in "slow" than the interfaces carry.
    PlatformBinding *zero = f.bindings.back().get();
    Channel *slowPq = f.slow->getScenarioGraph()->getChannel("pq");
    zero->getConstraints()->getConstraints(f.slow)->getConstraints(slowPq)->setBandwidth(1000);
    std::unique_ptr<GraphBindingBase> g(f.tiles.createGraphBinding(zero));
    Processor *right = f.platform->getTile("right")->getProcessors().front().get();
    ASSERT_TRUE(f.tiles.bindActor(g.get(), "q", ActorBinding(right, nullptr, nullptr)));
    std::string before = plattest::writeMapping(*g->getPlatformBinding());

    EXPECT_FALSE(f.tiles.bindChannels("pq", g.get()));
    EXPECT_FALSE(f.tiles.isChannelBound(g.get(), "pq"));
    EXPECT_EQ(plattest::writeMapping(*g->getPlatformBinding()), before);
    for (Scenario *s : {f.fast, f.slow})
        EXPECT_FALSE(g->getPlatformBinding()->getConnectionBindings()[0]->hasChannel(
            s, s->getScenarioGraph()->getChannel("pq")));
}

TEST(TileBindingTest, ActorThatFailsInOneScenarioIsUnboundInAll)
{
    Flow f;
    f.upToBandwidth();
    // In "slow" q needs more code memory than the right tile has.
    Actor *slowQ = f.slow->getScenarioGraph()->getActor("q");
    slowQ->setMemories(f.slow, "dsp",
                       Actor::Memories{std::make_shared<Actor::Memory>(MemoryType(MemoryType::MemInstr), "code", 5000)});
    std::unique_ptr<GraphBindingBase> g(f.tiles.createGraphBinding(f.bindings.back().get()));
    std::string before = plattest::writeMapping(*g->getPlatformBinding());
    Processor *right = f.platform->getTile("right")->getProcessors().front().get();
    EXPECT_FALSE(f.tiles.bindActor(g.get(), "q", ActorBinding(right, nullptr, nullptr)));
    EXPECT_FALSE(f.tiles.isActorBound(g.get(), "q"));
    EXPECT_EQ(plattest::writeMapping(*g->getPlatformBinding()), before);
}

namespace
{
std::vector<std::string> candidateNames(const GraphBindings &list)
{
    std::vector<std::string> n;
    for (const auto &g : list)
        n.push_back(g->getPlatformBinding()->getName());
    return n;
}
} // namespace

TEST(TileBindingTest, MemoryOnlyPinIsTriedOnEachProcessorFromTheSamePartialBinding)
{
    // "initial" puts a's needs for "arm" on tile "twin" but a on no
    // processor: each "arm" processor of the tile (not the "dsp" one) is a
    // candidate, and each starts from the same partial binding.
    Flow f("alloc/arch-twin.xml", true, "alloc/app-memory-pin.xml");
    f.upToBandwidth();
    GraphBindings partial;
    partial.emplace_back(f.tiles.createGraphBinding(f.bindings.back().get()));
    f.tiles.extendPartialBindings("a", partial);
    ASSERT_EQ(candidateNames(partial), (std::vector<std::string>{"0", "1"}));

    const Tile *twin = f.platform->getTile("twin");
    size_t own = 0;
    for (const auto &g : partial)
    {
        SCOPED_TRACE(own);
        for (Scenario *s : f.graph->getScenarios())
        {
            Actor *a = s->getScenarioGraph()->getActor("a");
            for (size_t p = 0; p < twin->getProcessors().size(); p++)
                EXPECT_EQ(g->getProcessorBinding(twin->getProcessors()[p].get())->hasActor(s, a), p == own) << p;
            // The needs stay where the starting mapping put them.
            EXPECT_TRUE(g->getPlatformBinding()->getTileBindings()[0]->getMemoryBinding()->hasActor(s, a));
            const ActorBinding *b = g->findActorBinding(s, a);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->processor, twin->getProcessors()[own].get());
            EXPECT_NE(b->memoryNeed, nullptr);
        }
        own++;
    }

    // The whole step: every stored binding runs each actor on one
    // processor in each scenario.
    Flow whole("alloc/arch-twin.xml", true, "alloc/app-memory-pin.xml");
    whole.upToBandwidth();
    ASSERT_TRUE(whole.bind(4));
    ASSERT_GE(whole.bindings.size(), 3u);
    for (auto b = std::next(whole.bindings.begin()); b != whole.bindings.end(); ++b)
        for (Scenario *s : whole.graph->getScenarios())
            for (const auto &a : s->getScenarioGraph()->getActors())
            {
                int on = 0;
                for (const auto &pb : (*b)->getTileBindings()[0]->getProcessorBindings())
                    on += pb->hasActor(s, a.get());
                EXPECT_EQ(on, 1) << (*b)->getName() << " " << a->getName();
            }

    // With b placed first, the channels wait for a: a memory alone does
    // not place it.
    Flow later("alloc/arch-twin.xml", true, "alloc/app-memory-pin.xml");
    for (Scenario *s : later.graph->getScenarios())
        s->getScenarioGraph()->getActor("b")->setExecutionTime(s, "arm", 50);
    ASSERT_EQ(later.tiles.computeActorBindingOrder(), (std::list<CString>{"b", "a"}));
    later.upToBandwidth();
    ASSERT_TRUE(later.bind(4));
    EXPECT_GE(later.bindings.size(), 2u);
}

TEST(TileBindingTest, CandidatesAreNamedAsOnePerProcessorAndMemory)
{
    // Every tile of the island platform has three memories: the place on a
    // processor stands for the three (processor, memory) places, which
    // bind alike, and takes the name of the last of them.
    Flow f("alloc/arch-island.xml", false);
    f.upToBandwidth();
    GraphBindings partial;
    partial.emplace_back(f.tiles.createGraphBinding(f.bindings.back().get()));
    f.tiles.extendPartialBindings("q", partial); // island or right
    EXPECT_EQ(candidateNames(partial), (std::vector<std::string>{"2", "5"}));
    f.tiles.extendPartialBindings("p", partial); // left, island or right, after each
    EXPECT_EQ(candidateNames(partial), (std::vector<std::string>{"2", "5", "8", "11", "14", "17"}));

    // The whole step keeps (island, island) "5", (left, right) "11" and
    // (right, right) "17"; the selection chooses the smallest name, "11",
    // first, then the farthest from it.
    Flow whole("alloc/arch-island.xml", false);
    whole.upToBandwidth();
    ASSERT_TRUE(whole.bind(2));
    ASSERT_EQ(whole.names(), (std::vector<std::string>{"initial", "11", "5"}));
    const PlatformBinding &first = **std::next(whole.bindings.begin());
    for (Scenario *s : whole.graph->getScenarios())
    {
        EXPECT_EQ(whole.tileOf(first, s, "p"), "left");
        EXPECT_EQ(whole.tileOf(first, s, "q"), "right");
    }
}

TEST(TileBindingTest, BindsAsExtendingEveryCandidateByCopies)
{
    // After the first actor the binding tries each extension on its
    // partial binding and builds only the kept ones. The reference takes
    // the plain way: each extension a copy, every channel bound again,
    // then the pruning. Both must keep the same candidates, bound alike,
    // also when the island's places drop out and when two kept candidates
    // come from one partial binding.
    struct Case
    {
        const char *arch, *app;
        unsigned int max;
    } cases[] = {
        {"alloc/arch-island.xml", "alloc/app-ring.xml", 1},
        {"alloc/arch-island.xml", "alloc/app-ring.xml", 2},
        {"alloc/arch-island.xml", "alloc/app-ring.xml", 3},
        {"alloc/arch-island.xml", "flow/app.xml", 2},
        {"flow/arch.xml", "alloc/app-ring.xml", 4},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.arch) + " " + c.app + " " + std::to_string(c.max));
        Flow f(c.arch, false, c.app);
        f.upToBandwidth();
        GraphBindingBase::RepetitionVectors repetitions;
        std::set<CString> channels;
        for (Scenario *s : f.graph->getScenarios())
        {
            repetitions[s] = computeScenarioRepetitionVector(s->getScenarioGraph(), s);
            for (const auto &ch : s->getScenarioGraph()->getChannels())
                channels.insert(ch->getName());
        }
        GraphBindings expected;
        expected.emplace_back(f.tiles.createGraphBinding(f.bindings.back().get()));
        testing::internal::CaptureStderr();
        for (const CString &name : f.tiles.computeActorBindingOrder())
        {
            f.tiles.extendPartialBindings(name, expected);
            for (auto g = expected.begin(); g != expected.end();)
            {
                bool bound = true;
                for (const CString &ch : channels)
                    bound = bound && f.tiles.bindChannels(ch, g->get());
                if (!bound)
                {
                    g = expected.erase(g);
                    continue;
                }
                (*g)->computeParetoQuantities(repetitions, false);
                ++g;
            }
            f.tiles.removeDominatedBindings(expected);
            f.tiles.selectDiverseBindings(expected, c.max);
        }
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(expected.empty());

        ASSERT_TRUE(f.bind(c.max));
        ASSERT_EQ(f.bindings.size(), expected.size() + 1);
        auto stored = std::next(f.bindings.begin());
        for (const auto &g : expected)
        {
            EXPECT_EQ((*stored)->getName(), g->getPlatformBinding()->getName());
            EXPECT_EQ(plattest::writeMapping(**stored), plattest::writeMapping(*g->getPlatformBinding()));
            ++stored;
        }
    }
}

TEST(TileBindingTest, SaysOnceWhatLeftNoCandidate)
{
    // Changes to the binding "0" after state 4.
    auto overBandwidth = [](Flow &f) {
        Channel *slowPq = f.slow->getScenarioGraph()->getChannel("pq");
        f.bindings.back()->getConstraints()->getConstraints(f.slow)->getConstraints(slowPq)->setBandwidth(1000);
    };
    auto withoutSourceBuffer = [](Flow &f) {
        for (Scenario *s : f.graph->getScenarios())
            f.bindings.back()->getTileBindings()[0]->getMemoryBinding()->removeChannel(
                s, s->getScenarioGraph()->getChannel("ab"));
    };
    struct Case
    {
        const char *what, *arch;
        bool withMapping;
        const char *app;
        unsigned int max;
        std::function<void(Flow &)> change;
        const char *said;
    } cases[] = {
        {"no dsp processor for q", "alloc/arch-narrow.xml", false, "flow/app.xml", 3, nullptr,
         "actor 'q' has no place: no processor of its types (dsp)"},
        {"no code memory large enough", "alloc/arch-tiny.xml", false, "flow/app.xml", 3, nullptr,
         "actor 'q' has no place: memory exhausted: its needs fit in no memory of tile 'right'"},
        {"pq needs more than the interface sends", "flow/arch.xml", true, "flow/app.xml", 3, overBandwidth,
         "channel 'pq' has no binding: connections exhausted: network interface 'left.ni' (out) has bandwidth "
         "0.1 and 4 connections free (one must stay free) in scenario 'slow', it needs bandwidth 1000 and a "
         "connection"},
        {"a pinned channel without its source buffer", "alloc/arch-narrow.xml", true, "alloc/app-pinned-channel.xml",
         3, withoutSourceBuffer, "channel 'ab' has no binding: the starting mapping fixes only part of its place"},
        {"a bound of 0", "flow/arch.xml", true, "flow/app.xml", 0, nullptr, "the maximal number of bindings is 0"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Flow f(c.arch, c.withMapping, c.app);
        f.graph->setThroughputConstraint(0); // every bandwidth fits
        f.upToBandwidth();
        if (c.change)
            c.change(f);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(f.tiles.bindGraphToTiles(c.max));
        std::string err = testing::internal::GetCapturedStderr();
        const std::string line = "[WARNING] No candidate binding left: " + std::string(c.said) + ".\n";
        EXPECT_EQ(flowtest::count(err, line), 1u) << err;
        EXPECT_EQ(flowtest::count(err, "No candidate binding left"), 1u) << err;
        EXPECT_EQ(f.names(), (std::vector<std::string>{"initial", "0"}));
    }

    // A flow that binds says nothing of the kind.
    Flow f;
    f.upToBandwidth();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(f.tiles.bindGraphToTiles(2));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("No candidate"), std::string::npos);
}
