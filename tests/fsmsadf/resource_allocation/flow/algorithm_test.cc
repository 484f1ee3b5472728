// The algorithm objects of the flow: the input checks of init and their
// order, the starting binding, the look-ups by name, the tile binding's
// look-up tables and its throughput check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/binding.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/memory_dim.h"
#include "fsmsadf/resource_allocation/flow/base_platform/time_slice_allocation.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/memory_dim.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/memory_dim.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

// Holds what an algorithm object is given. The algorithms get raw pointers to these members, so an
// Inputs object has to stay alive for as long as they are used.
struct Inputs
{
    // The default application has scenarios that share one scenario graph, so a test that needs
    // init to succeed has to call isolateScenarios on it first.
    Inputs(const char *app = "flow/app.xml")
        : graph(apptest::readGraphFile(testutil::dataPath(app))),
          arch(plattest::readArchFile(testutil::dataPath("flow/arch.xml")))
    {
    }
    std::unique_ptr<Graph> graph;
    std::unique_ptr<PlatformGraph> arch;
    // Starts empty and is declared last, so it is destroyed first: the bindings that init puts
    // here point to the graph and the platform above.
    PlatformBindings bindings;
};

// Sets the inputs (each may be left out) and runs init; the message it
// throws, "" when none.
template <class Algo> std::string initError(Graph *g, PlatformGraph *p, PlatformBindings *b)
{
    // A new object for each call, so no pointer set in an earlier case can hide one that is
    // missing now. Null pointers go through the setters unchanged, and it is init that has to
    // report them.
    Algo algo;
    algo.setApplicationGraph(g);
    algo.setPlatformGraph(p);
    algo.setPlatformBindings(b);
    return errorOf([&] { algo.init(); });
}

// Opens the tables for the tests.
struct TableProbe : TileBindingAlgoVirtualPlatform
{
    using TileBindingAlgoBase::actorsByName;
    using TileBindingAlgoBase::channelsByName;
    using TileBindingAlgoBase::processorsOfActor;
    using TileBindingAlgoBase::repetitionVectors;
    using TileBindingAlgoBase::scenariosOfActor;
    using TileBindingAlgoBase::scenariosOfChannel;
};

// Replaces the analysis with a preset number, so the comparison with the constraint can be tested
// without any schedule. The override ignores its argument, which is why a null binding can be
// passed.
struct FixedThroughput : TileBindingAlgoBase
{
    double throughput = 0;
    double analyzeThroughput(PlatformBinding *) override { return throughput; }
};

// Gives "tile.processor" for each entry in list order, so a comparison also checks the order. The
// tile name keeps apart processors that have the same name on different tiles.
std::vector<std::string> processorNames(const std::list<Processor *> &ps)
{
    std::vector<std::string> names;
    for (const Processor *p : ps)
        names.push_back(p->getTile()->getName() + "." + p->getName());
    return names;
}

} // namespace

// A row that breaks several rules at once shows which check comes first. With shared scenarios and
// neither platform nor bindings, memory dimensioning reports the scenarios but tile binding
// reports the platform. Tile binding looks at the scenarios only after the platform and the list
// of bindings.
TEST(AlgorithmInitTest, ChecksInTheirOrder)
{
    Inputs shared;   // scenarios share a scenario graph
    Inputs isolated; // scenarios isolated
    // This changes the graph in place, so the isolated and the shared variant each need their own
    // Inputs.
    isolated.graph->isolateScenarios();
    Graph *s = shared.graph.get();
    Graph *i = isolated.graph.get();
    PlatformGraph *p = shared.arch.get();
    PlatformBindings *b = &shared.bindings;

    struct Case
    {
        // A null pointer in one of these three fields means that the input is left out.
        Graph *g;
        PlatformGraph *p;
        PlatformBindings *b;
        // The expected message depends on the kind of algorithm, not on the platform type, so each
        // of the two strings is checked against both the Virtual and the Varnel class.
        const char *memoryDim;
        const char *tileBinding;
    } cases[] = {
        {nullptr, p, b, "No application graph given.", "No application graph given."},
        {s, nullptr, nullptr, "Graph has no isolated scenarios.", "No platform graph given."},
        {s, p, nullptr, "Graph has no isolated scenarios.", "No list of platform bindings given."},
        {s, p, b, "Graph has no isolated scenarios.", "Graph has no isolated scenarios."},
        {i, nullptr, b, "No platform graph given.", "No platform graph given."},
        {i, p, nullptr, "No list of platform bindings given.", "No list of platform bindings given."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.memoryDim) + " / " + c.tileBinding);
        EXPECT_EQ(initError<MemoryDimAlgoVirtualPlatform>(c.g, c.p, c.b), c.memoryDim);
        EXPECT_EQ(initError<MemoryDimAlgoVarnelPlatform>(c.g, c.p, c.b), c.memoryDim);
        EXPECT_EQ(initError<TileBindingAlgoVirtualPlatform>(c.g, c.p, c.b), c.tileBinding);
        EXPECT_EQ(initError<TileBindingAlgoVarnelPlatform>(c.g, c.p, c.b), c.tileBinding);
    }
    // Three rows pass this list and fail in init, so it stays empty only if the checks come before
    // the starting binding is created.
    EXPECT_TRUE(shared.bindings.empty());
}

TEST(AlgorithmInitTest, StartingBindingAndLookups)
{
    Inputs in;
    in.graph->isolateScenarios();
    MemoryDimAlgoVirtualPlatform memory;
    TileBindingAlgoVarnelPlatform tiles;
    memory.setApplicationGraph(in.graph.get());
    memory.setPlatformGraph(in.arch.get());
    // Both algorithms get the same list, so a binding added by the init of one is visible to the
    // other.
    memory.setPlatformBindings(&in.bindings);
    tiles.setApplicationGraph(in.graph.get());
    tiles.setPlatformGraph(in.arch.get());
    tiles.setPlatformBindings(&in.bindings);

    // Neither finds a binding in an empty list.
    EXPECT_EQ(errorOf([&] { memory.getInitialPlatformBinding(); }), "No initial platform binding exists");
    EXPECT_EQ(errorOf([&] { tiles.getPlatformBinding("0"); }), "No platform binding exists with name '0'");

    // The first init on an empty list creates "initial"; the second one
    // finds the list filled and adds nothing.
    memory.init();
    tiles.init();
    ASSERT_EQ(in.bindings.size(), 1u);
    // The list keeps ownership. The pointer stays usable to the end of the test because this list
    // is not changed again.
    PlatformBinding *initial = in.bindings.front().get();
    EXPECT_EQ(initial->getName(), "initial");
    EXPECT_EQ(initial->getTileBindings().size(), 2u);
    EXPECT_EQ(initial->getConnectionBindings().size(), 2u);
    // Compares addresses: the binding has to refer to the very objects that were set, not to
    // copies.
    EXPECT_EQ(initial->getApplicationGraph(), in.graph.get());
    EXPECT_EQ(initial->getPlatformGraph(), in.arch.get());
    EXPECT_EQ(memory.getInitialPlatformBinding(), initial);
    EXPECT_EQ(tiles.getInitialPlatformBinding(), initial);
    EXPECT_EQ(memory.getPlatformBinding("initial"), initial);

    // A list without "initial" is left alone by init, and look-ups take
    // the first binding of a name.
    PlatformBindings others;
    // Both clones are named "0" and differ only in their id, 0 and 1, so the id shows which of
    // them a look-up by name returned. The list takes ownership of each clone.
    others.push_back(std::unique_ptr<PlatformBinding>(initial->clone(GraphComponent(nullptr, 0, "0"))));
    others.push_back(std::unique_ptr<PlatformBinding>(initial->clone(GraphComponent(nullptr, 1, "0"))));
    memory.setPlatformBindings(&others);
    tiles.setPlatformBindings(&others);
    memory.init();
    tiles.init();
    EXPECT_EQ(others.size(), 2u);
    EXPECT_EQ(tiles.getPlatformBinding("0")->getId(), 0u);
    EXPECT_EQ(errorOf([&] { tiles.getInitialPlatformBinding(); }), "No initial platform binding exists");

    // No setter was called here, so the look-up has to report the missing list. With an empty list
    // it reports the missing name instead.
    MemoryDimAlgoVarnelPlatform unset;
    EXPECT_EQ(errorOf([&] { unset.getPlatformBinding("x"); }), "No list of platform bindings given.");
}

TEST(TileBindingTablesTest, NamesScenariosAndProcessors)
{
    Inputs in("flow/shared-names.xml");
    // This document has to come with isolated scenarios, since the test does not isolate them
    // itself and init would throw.
    ASSERT_TRUE(in.graph->hasIsolatedScenarios());
    TableProbe tiles;
    tiles.setApplicationGraph(in.graph.get());
    tiles.setPlatformGraph(in.arch.get());
    tiles.setPlatformBindings(&in.bindings);
    tiles.init();

    Scenario *s1 = in.graph->getScenario("s1");
    Scenario *s2 = in.graph->getScenario("s2");
    // The vectors of the two scenarios differ, so a table that stored one result for both would
    // fail.
    EXPECT_EQ(tiles.repetitionVectors.at(s1), (RepetitionVector{1, 1}));
    EXPECT_EQ(tiles.repetitionVectors.at(s2), (RepetitionVector{2, 1}));

    // Each scenario graph has its own actor named "a". One name therefore leads to two objects,
    // listed with that of s1 first, and front and back below rely on there being exactly two.
    ASSERT_EQ(tiles.actorsByName.at("a").size(), 2u);
    Actor *a1 = tiles.actorsByName.at("a").front();
    Actor *a2 = tiles.actorsByName.at("a").back();
    EXPECT_EQ(a1, s1->getScenarioGraph()->getActor("a"));
    EXPECT_EQ(a2, s2->getScenarioGraph()->getActor("a"));
    // This table is keyed by the actor object, not by its name, so each "a" maps to its own
    // scenario only.
    EXPECT_EQ(tiles.scenariosOfActor.at(a1), Graph::Scenarios{s1});
    EXPECT_EQ(tiles.scenariosOfActor.at(a2), Graph::Scenarios{s2});

    // "a": arm and dsp in s1, only dsp in s2; "d": no common type.
    EXPECT_EQ(processorNames(tiles.processorsOfActor.at("a")), (std::vector<std::string>{"right.cpu"}));
    // An actor name without a common processor type gets no entry at all; an empty list stored
    // under "d" would fail here too.
    EXPECT_EQ(tiles.processorsOfActor.count("d"), 0u);

    ASSERT_EQ(tiles.channelsByName.at("da").size(), 2u);
    Channel *da2 = tiles.channelsByName.at("da").back();
    EXPECT_EQ(da2, s2->getScenarioGraph()->getChannel("da"));
    EXPECT_EQ(tiles.scenariosOfChannel.at(da2), Graph::Scenarios{s2});
    // Counts channel objects, not names: the two channels named "da" are separate keys.
    EXPECT_EQ(tiles.scenariosOfChannel.size(), 4u);
}

TEST(TileBindingThroughputTest, ComparesWithTheConstraint)
{
    // The scenarios are not isolated and init is never called, as the throughput check needs only
    // the application graph.
    Inputs in; // throughput constraint 0.01
    // The row with 0.01 equals the constraint and counts as met. Every ordered comparison with NaN
    // is false, so a check that only rejected values below the constraint would accept the last
    // row.
    struct Case
    {
        double throughput;
        bool met;
    } cases[] = {
        {0.005, false},
        {0.01, true},
        {0.5, true},
        // A throughput that is not a number was never measured.
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case &c : cases)
    {
        FixedThroughput tiles;
        tiles.setApplicationGraph(in.graph.get());
        tiles.throughput = c.throughput;
        // The capture has to start before the check and be read before the next round starts
        // another one. The whole text is compared, so any additional output fails the test.
        testing::internal::CaptureStderr();
        bool met = tiles.checkThroughputConstraint(nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(met, c.met) << c.throughput;
        EXPECT_EQ(err, "          Throughput of binding: " + std::string(CString(c.throughput)) + "\n" +
                           (c.met ? "[INFO   ] Binding satisfies throughput constraint.\n"
                                  : "[INFO   ] Binding does not meet throughput constraint.\n"));
    }

    // The operations only a platform type can do.
    TileBindingAlgoBase base;
    // The base class can be instantiated, so a platform class that lacks an override fails only
    // when the operation is called, with the name of the function in the message.
    EXPECT_EQ(errorOf([&] { base.constructTileSchedules(1); }),
              "FSMSADF::TileBindingAlgoBase::constructTileSchedules: This should be implemented in the platform "
              "specific implementation");
    EXPECT_EQ(errorOf([&] { base.analyzeThroughput(nullptr); }),
              "FSMSADF::TileBindingAlgoBase::analyzeThroughput: This function should be implemented by the "
              "platform specific implementation");
    // The shared schedule construction takes the slice rules from the
    // object; the base class has none, so it refuses rather than crash.
    EXPECT_EQ(errorOf([&] { FSMSADF::constructTileSchedules(base, 1); }),
              "FSMSADF::constructTileSchedules: the tile binding algorithm has no time-slice rules.");
}
