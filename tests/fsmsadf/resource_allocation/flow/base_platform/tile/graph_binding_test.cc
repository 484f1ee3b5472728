// Graph bindings: the tables taken over from a platform binding, clones,
// binding and unbinding with their roll-back, time-slice ranges, and the
// Pareto quantities with their comparison, distance and report.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>

#include "fsmsadf/resource_allocation/flow/base_platform/tile/graph_binding.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/graph_binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/graph_binding.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;
using plattest::TwoTileModel;

namespace
{

// The two-tile model with the components the tests name.
struct Model : TwoTileModel
{
    // The members are raw pointers into the architecture and application held by the base. Actors
    // and channels are looked up through s1, but the tests pass the same pointers together with
    // s2, so one pointer stands for the actor or channel in both scenarios.
    Model()
    {
        t0 = arch->getTile("t0");
        t1 = arch->getTile("t1");
        p0 = t0->getProcessors().front().get();
        p1 = t1->getProcessors().front().get();
        dmem0 = t0->getMemory("dmem0");
        cmem0 = t0->getMemory("cmem0");
        dmem1 = t1->getMemory("dmem1");
        cmem1 = t1->getMemory("cmem1");
        ni0 = t0->getNetworkInterfaces().front().get();
        ni1 = t1->getNetworkInterfaces().front().get();
        c01 = arch->getConnection("c01");
        s1 = scenario("s1");
        s2 = scenario("s2");
        a = actor("s1", "a");
        b = actor("s1", "b");
        ab = channel("s1", "ab");
        ba = channel("s1", "ba");
    }

    // A binding whose channels have buffer sizes and bandwidths in both
    // scenarios.
    std::unique_ptr<PlatformBinding> constrained(unsigned int buffer = 10, double bandwidth = 1) const
    {
        // The sizes go into the binding's constraints, not into a reservation, so nothing is bound
        // yet. A GraphBindingBase made from the result reads them when it binds a channel.
        std::unique_ptr<PlatformBinding> pb = newBinding("0");
        for (Scenario *s : {s1, s2})
            for (Channel *c : {ab, ba})
            {
                BufferSizeVector sizes;
                // The same size goes to all three places, so a test may bind a channel inside one
                // tile (Mem) or across a connection (Src and Dst) without setting sizes again.
                sizes[BufferLocation::Src] = buffer;
                sizes[BufferLocation::Dst] = buffer;
                sizes[BufferLocation::Mem] = buffer;
                ChannelBindingConstraints *cc = pb->getConstraints()->getConstraints(s)->getConstraints(c);
                cc->setBufferSize(sizes);
                cc->setBandwidth(bandwidth);
            }
        return pb;
    }

    // The order is source memory and interface, destination memory and interface, then the
    // connection. It follows c01 from t0 to t1, which suits ab; ba runs the other way and needs
    // c10.
    ChannelBinding across() const { return ChannelBinding(cmem0, ni0, cmem1, ni1, c01); }

    Tile *t0, *t1;
    Processor *p0, *p1;
    Memory *dmem0, *cmem0, *dmem1, *cmem1;
    NetworkInterface *ni0, *ni1;
    Connection *c01;
    Scenario *s1, *s2;
    Actor *a, *b;
    Channel *ab, *ba;
};

// Whether any of the five resources of a channel across c01 holds it.
bool anyHolds(const GraphBindingBase &g, const Model &m, Scenario *s, Channel *c)
{
    // The interfaces are asked by direction, out at ni0 and in at ni1, so this answers for a
    // channel running from t0 to t1. One true result means that a bind got through at least in
    // part, or that a roll-back left something behind.
    return g.getConnectionBinding(m.c01)->hasChannel(s, c) || g.getMemoryBinding(m.cmem0)->hasChannel(s, c) ||
           g.getNetworkInterfaceBinding(m.ni0)->hasOutChannel(s, c) ||
           g.getMemoryBinding(m.cmem1)->hasChannel(s, c) || g.getNetworkInterfaceBinding(m.ni1)->hasInChannel(s, c);
}

} // namespace

TEST(GraphBindingTest, TakesOverWhatTheBindingBinds)
{
    Model m;
    // A binding with nothing placed gives empty tables. The pointer check below shows that the
    // graph binding works on a platform binding object of its own, so binding through it does not
    // write to the one passed in.
    std::unique_ptr<PlatformBinding> empty = m.newBinding();
    GraphBindingBase none(empty.get());
    EXPECT_TRUE(none.getActorBindings().empty());
    EXPECT_TRUE(none.getChannelBindings().empty());
    EXPECT_NE(none.getPlatformBinding(), empty.get());
    EXPECT_EQ(none.getPlatformBinding()->getName(), empty->getName());

    std::unique_ptr<PlatformBinding> full = m.readMappingFile(testutil::dataPath("platform/mapping-full.xml"));
    GraphBindingBase g(full.get());
    const ActorBinding *a1 = g.findActorBinding(m.s1, m.a);
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->processor, m.p0);
    EXPECT_EQ(a1->memory, m.dmem0); // the last need in list order
    ASSERT_NE(a1->memoryNeed, nullptr);
    EXPECT_EQ(a1->memoryNeed->getName(), "state");
    const ChannelBinding *ab1 = g.findChannelBinding(m.s1, m.ab);
    ASSERT_NE(ab1, nullptr);
    // A channel across a connection has no single memory, just a source and a destination one. A
    // channel inside one tile is the reverse, as ab2 shows below: memory is set and connection is
    // null.
    EXPECT_EQ(ab1->memory, nullptr);
    EXPECT_EQ(ab1->srcMemory, m.cmem0);
    EXPECT_EQ(ab1->dstMemory, m.cmem1);
    EXPECT_EQ(ab1->srcNI, m.ni0);
    EXPECT_EQ(ab1->dstNI, m.ni1);
    EXPECT_EQ(ab1->connection, m.c01);
    // In s2 both actors share t0 and the buffers live in dmem0.
    const ChannelBinding *ab2 = g.findChannelBinding(m.s2, m.ab);
    ASSERT_NE(ab2, nullptr);
    EXPECT_EQ(ab2->memory, m.dmem0);
    EXPECT_EQ(ab2->connection, nullptr);
    EXPECT_EQ(g.findActorBinding(m.s2, m.b)->processor, m.p0);
}

TEST(GraphBindingTest, ClonesAreIndependentAndKeepTheirClass)
{
    Model m;
    std::unique_ptr<PlatformBinding> pb = m.constrained();
    // The three kinds run through the same checks because clone() returns a plain base pointer. A
    // derived class that failed to clone itself would come back as a GraphBindingBase and show up
    // in the typeid comparison, which looks at the dynamic type.
    for (int kind = 0; kind < 3; kind++)
    {
        std::unique_ptr<GraphBindingBase> g;
        if (kind == 0)
            g = std::make_unique<GraphBindingBase>(pb.get());
        else if (kind == 1)
            g = std::make_unique<GraphBindingVirtualPlatform>(pb.get());
        else
            g = std::make_unique<GraphBindingVarnelPlatform>(pb.get());
        g->setMinTimeSlice(m.s1, m.p0, 3);
        ASSERT_TRUE(g->bindActor(m.s1, m.a, ActorBinding(m.p0, m.dmem0, nullptr)));

        std::unique_ptr<GraphBindingBase> c(g->clone());
        EXPECT_EQ(typeid(*c), typeid(*g));
        EXPECT_EQ(c->getMinTimeSlice(m.s1, m.p0), 3);
        EXPECT_NE(c->findActorBinding(m.s1, m.a), nullptr);
        // Binding b in the clone alone tests both layers of the copy: the actor table and the
        // processor binding beneath it. The last check of the loop shows the same separation
        // between g and the pb it was built from.
        ASSERT_TRUE(c->bindActor(m.s1, m.b, ActorBinding(m.p1, m.dmem1, nullptr)));
        EXPECT_EQ(g->findActorBinding(m.s1, m.b), nullptr);
        EXPECT_FALSE(g->getProcessorBinding(m.p1)->hasActor(m.s1, m.b));
        EXPECT_TRUE(c->getProcessorBinding(m.p1)->hasActor(m.s1, m.b));
        EXPECT_FALSE(pb->getTileBindings()[0]->getProcessorBindings()[0]->hasActor(m.s1, m.a));
    }
}

TEST(GraphBindingTest, BindActorPlacesOrChangesNothing)
{
    Model m;
    std::unique_ptr<PlatformBinding> pb = m.constrained();
    GraphBindingBase g(pb.get());

    // p0 lies on t0 and dmem1 on t1. The mismatch is raised as an error, unlike a lack of room,
    // which gives false, and the processor holds nothing afterwards.
    EXPECT_EQ(errorOf([&] { g.bindActor(m.s1, m.a, ActorBinding(m.p0, m.dmem1, nullptr)); }),
              "Not all elements belong to the same tile.");
    EXPECT_FALSE(g.getProcessorBinding(m.p0)->hasActor(m.s1, m.a));

    // The memory only chooses the tile: the needs go where they fit.
    ASSERT_TRUE(g.bindActor(m.s1, m.a, ActorBinding(m.p0, m.cmem0, nullptr)));
    // The call named cmem0, yet the 40 needed by a is allocated in dmem0. The table still records
    // the memory as it was passed, so the recorded memory is no proof of where the needs lie.
    EXPECT_EQ(g.getMemoryBinding(m.dmem0)->getAllocatedMemorySize(m.s1, m.dmem0), 40u);
    EXPECT_EQ(g.findActorBinding(m.s1, m.a)->memory, m.cmem0);

    // Without a memory the processor's tile holds the needs.
    ASSERT_TRUE(g.bindActor(m.s2, m.a, ActorBinding(m.p0, nullptr, nullptr)));
    EXPECT_TRUE(g.getMemoryBinding(m.dmem0)->hasActor(m.s2, m.a));
    // With a null memory the table records the tile's first memory, so the entry is not null after
    // a successful bind.
    EXPECT_EQ(g.findActorBinding(m.s2, m.a)->memory, m.t0->getMemories().front().get());

    // Needs that do not fit: nothing of the actor stays in s1 on p1.
    g.getMemoryBinding(m.dmem1)->setMemorySizeUsedForOtherGraphs(m.dmem1, 380);
    EXPECT_FALSE(g.bindActor(m.s1, m.b, ActorBinding(m.p1, m.dmem1, nullptr)));
    EXPECT_FALSE(g.getProcessorBinding(m.p1)->hasActor(m.s1, m.b));
    EXPECT_FALSE(g.getMemoryBinding(m.dmem1)->hasActor(m.s1, m.b));
    EXPECT_EQ(g.findActorBinding(m.s1, m.b), nullptr);

    // Unbinding what is bound frees it; what is not bound changes nothing.
    EXPECT_EQ(g.unbindActor(m.s1, m.a), 1u);
    EXPECT_FALSE(g.getProcessorBinding(m.p0)->hasActor(m.s1, m.a));
    EXPECT_FALSE(g.getMemoryBinding(m.dmem0)->hasActor(m.s1, m.a));
    EXPECT_TRUE(g.getMemoryBinding(m.dmem0)->hasActor(m.s2, m.a));
    // Comparing the written mapping covers the whole platform binding at once, so a change in a
    // resource that the test does not name would be noticed as well.
    std::string before = plattest::writeMapping(*g.getPlatformBinding());
    EXPECT_EQ(g.unbindActor(m.s1, m.a), 0u);
    EXPECT_EQ(g.unbindChannel(m.s1, m.ab), 0u);
    EXPECT_EQ(plattest::writeMapping(*g.getPlatformBinding()), before);
}

TEST(GraphBindingTest, ChannelAcrossAConnectionRollsBack)
{
    Model m;
    // Each case makes a different resource refuse the channel. For example, a buffer of 300 cannot
    // fit into cmem0, whose size is 200, while the other two cases keep the buffers at 10 and run
    // into the interfaces.
    struct Case
    {
        const char *what;
        unsigned int buffer;
        double bandwidth;
        bool ni1Full;
    } cases[] = {
        {"destination interface out of connections", 10, 1, true},
        {"source memory too small", 300, 1, false},
        {"bandwidth beyond the interfaces", 10, 60, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<PlatformBinding> pb = m.constrained(c.buffer, c.bandwidth);
        GraphBindingBase g(pb.get());
        if (c.ni1Full)
            g.getNetworkInterfaceBinding(m.ni1)->setNrInConnectionsUsedForOtherGraphs(2);
        // The snapshot comes after the connections of ni1 are used up, so that the comparison
        // below sees just what the failed bind changed.
        std::string before = plattest::writeMapping(*g.getPlatformBinding());
        EXPECT_FALSE(g.bindChannelToConnection(m.s1, m.ab, m.across()));
        EXPECT_FALSE(anyHolds(g, m, m.s1, m.ab));
        EXPECT_EQ(g.findChannelBinding(m.s1, m.ab), nullptr);
        EXPECT_EQ(plattest::writeMapping(*g.getPlatformBinding()), before);
    }

    // A reservation held before the call stays when the call fails.
    std::unique_ptr<PlatformBinding> pb = m.constrained();
    GraphBindingBase g(pb.get());
    // Here the connection already holds ab when the call starts. The roll-back may release just
    // what the call itself reserved: c01 must keep the channel while cmem0 must not hold it.
    g.getConnectionBinding(m.c01)->addChannel(m.s1, m.ab);
    g.getNetworkInterfaceBinding(m.ni1)->setNrInConnectionsUsedForOtherGraphs(2);
    EXPECT_FALSE(g.bindChannelToConnection(m.s1, m.ab, m.across()));
    EXPECT_TRUE(g.getConnectionBinding(m.c01)->hasChannel(m.s1, m.ab));
    EXPECT_FALSE(g.getMemoryBinding(m.cmem0)->hasChannel(m.s1, m.ab));

    // cmem1 lies on t1 but ni0 on t0, so the source side is inconsistent. As with actors, this is
    // an error and not a false result.
    EXPECT_EQ(errorOf([&] { g.bindChannelToConnection(m.s1, m.ab, ChannelBinding(m.cmem1, m.ni0, m.cmem1, m.ni1, m.c01)); }),
              "Memory and network interface do not belong to the same tile.");
}

TEST(GraphBindingTest, ChannelBindAndUnbind)
{
    Model m;
    std::unique_ptr<PlatformBinding> pb = m.constrained();
    GraphBindingBase g(pb.get());
    ASSERT_TRUE(g.bindChannelToConnection(m.s1, m.ab, m.across()));
    EXPECT_TRUE(g.getConnectionBinding(m.c01)->hasChannel(m.s1, m.ab));
    EXPECT_TRUE(g.getNetworkInterfaceBinding(m.ni0)->hasOutChannel(m.s1, m.ab));
    EXPECT_TRUE(g.getNetworkInterfaceBinding(m.ni1)->hasInChannel(m.s1, m.ab));
    // Binding is per scenario: the same channel bound in s1 leaves all five resources free of it
    // in s2.
    EXPECT_FALSE(anyHolds(g, m, m.s2, m.ab));
    EXPECT_EQ(g.unbindChannel(m.s1, m.ab), 1u);
    EXPECT_FALSE(anyHolds(g, m, m.s1, m.ab));
    EXPECT_EQ(g.findChannelBinding(m.s1, m.ab), nullptr);

    ASSERT_TRUE(g.bindChannelToMemory(m.s1, m.ba, ChannelBinding(m.dmem1)));
    EXPECT_TRUE(g.getMemoryBinding(m.dmem1)->hasChannel(m.s1, m.ba));
    // No actor is bound here, so the 10 is the Mem buffer size alone.
    EXPECT_EQ(g.getMemoryBinding(m.dmem1)->getAllocatedMemorySize(m.s1, m.dmem1), 10u);
    // A buffer larger than every memory of the tile finds none.
    std::unique_ptr<PlatformBinding> big = m.constrained(450);
    GraphBindingBase h(big.get());
    EXPECT_FALSE(h.bindChannelToMemory(m.s1, m.ba, ChannelBinding(m.dmem1)));
    EXPECT_EQ(h.findChannelBinding(m.s1, m.ba), nullptr);
}

TEST(GraphBindingTest, TimeSliceRanges)
{
    Model m;
    std::unique_ptr<PlatformBinding> pb = m.newBinding();
    GraphBindingBase g(pb.get());
    ProcessorBinding *p0 = g.getProcessorBinding(m.p0);
    // The wheel of p0 is 10. With 3 used by other graphs and 2 already allocated in s1, the most
    // that can still be added is 5 in s1, but 7 in s2, where nothing is allocated yet.
    p0->setWheelsizeUsedForOtherGraphs(3);
    p0->allocateTimeSlice(m.s1, 2);
    EXPECT_EQ(g.getMinTimeSlice(m.s1, m.p0), 0);
    EXPECT_EQ(g.getMaxTimeSlice(m.s1, m.p0), 10 - 2 - 3);
    EXPECT_EQ(g.getMaxTimeSlice(m.s2, m.p0), 10 - 3);
    // Limits that have been set replace the derived ones: the maximum becomes 4 although 5 would
    // still be free.
    g.setMinTimeSlice(m.s1, m.p0, 1);
    g.setMaxTimeSlice(m.s1, m.p0, 4);
    EXPECT_EQ(g.getMinTimeSlice(m.s1, m.p0), 1);
    EXPECT_EQ(g.getMaxTimeSlice(m.s1, m.p0), 4);
    // 7 is exactly what the other graphs leave, so the bound is inclusive. The refused 8 below
    // leaves the earlier slice in place rather than clearing it.
    g.allocateTimeSlice(m.s2, m.p0, 7);
    EXPECT_EQ(g.getTimeSlice(m.s2, m.p0), 7);
    g.allocateTimeSlice(m.s2, m.p0, 8); // beyond the wheel: not stored
    EXPECT_EQ(g.getTimeSlice(m.s2, m.p0), 7);
}

TEST(ParetoQuantitiesTest, ComputedFromActorsSlicesMemoriesAndInterfaces)
{
    Model m;
    std::unique_ptr<PlatformBinding> pb = m.constrained(10, 4);
    GraphBindingBase g(pb.get());
    // Each vector is indexed by actor id, a at 0 and b at 1, so a fires 3 times in s1 and 2 times
    // in s2.
    GraphBindingBase::RepetitionVectors rv{{m.s1, {3, 1}}, {m.s2, {2, 1}}};
    // a on p0: 5 x 3 in s1, 5 x 2 in s2 (25); b on p1: 4 in each (8).
    ASSERT_TRUE(g.bindActor(m.s1, m.a, ActorBinding(m.p0, m.dmem0, nullptr)));
    ASSERT_TRUE(g.bindActor(m.s2, m.a, ActorBinding(m.p0, m.dmem0, nullptr)));
    ASSERT_TRUE(g.bindActor(m.s1, m.b, ActorBinding(m.p1, m.dmem1, nullptr)));
    ASSERT_TRUE(g.bindActor(m.s2, m.b, ActorBinding(m.p1, m.dmem1, nullptr)));
    ASSERT_TRUE(g.bindChannelToConnection(m.s1, m.ab, m.across()));
    // The flag chooses the source of the processing shares: false takes execution times and
    // repetition counts, true takes the allocated time slices.
    g.computeParetoQuantities(rv, false);
    // The reference stays in use after the second computation below, so the test relies on the
    // results being stored in the same object each time.
    const ParetoQuantities &q = g.getParetoQuantities();
    EXPECT_DOUBLE_EQ(q.processing.at(m.p0), 25.0 / 33.0);
    EXPECT_DOUBLE_EQ(q.processing.at(m.p1), 8.0 / 33.0);
    // a is bound in both scenarios, yet dmem0 counts 40 and not 80, because the scenario with the
    // largest use decides and uses are not added up across scenarios.
    EXPECT_DOUBLE_EQ(q.memory.at(m.dmem0), 40.0 / 500.0);
    EXPECT_DOUBLE_EQ(q.memory.at(m.cmem0), 10.0 / 200.0);
    EXPECT_DOUBLE_EQ(q.memory.at(m.dmem1), 60.0 / 400.0);
    // The bandwidth of ab is 4, and the divisor is the interface's in and out bandwidth together,
    // so an interface used in one direction still counts the capacity of the other.
    EXPECT_DOUBLE_EQ(q.communication.at(m.ni0), 4.0 / 200.0);
    EXPECT_DOUBLE_EQ(q.communication.at(m.ni1), 4.0 / 101.0);
    EXPECT_EQ(q.processing.size(), 2u);
    // Memories without an actor or channel get an entry too, which is why six appear although just
    // some of them are used.
    EXPECT_EQ(q.memory.size(), 6u);

    // From the slices: p0 holds 10 and 20 on a wheel of 100 would be 0.15;
    // here 2 and 4 on the wheel of 10 give 6 / 20, p1's 5 on 20 gives 0.25.
    g.getProcessorBinding(m.p0)->allocateTimeSlice(m.s1, 2);
    g.getProcessorBinding(m.p0)->allocateTimeSlice(m.s2, 4);
    g.getProcessorBinding(m.p1)->allocateTimeSlice(m.s1, 5);
    // p1 has a slice in s1 alone, and its 5 is divided by one wheel of 20. Scenarios without a
    // slice are left out of the divisor; with both counted it would be 0.125. The two values, 0.3
    // and 0.25, are then divided by their sum 0.55.
    g.computeParetoQuantities(rv, true);
    EXPECT_DOUBLE_EQ(q.processing.at(m.p0), 0.3 / 0.55);
    EXPECT_DOUBLE_EQ(q.processing.at(m.p1), 0.25 / 0.55);

    // A processor without a slice makes every processing entry NaN.
    std::unique_ptr<PlatformBinding> bare = m.newBinding();
    GraphBindingBase h(bare.get());
    // With no slice at all p0 is 0 / 0, and the NaN spreads to the other shares through the sum
    // they are divided by.
    h.computeParetoQuantities(rv, true);
    EXPECT_TRUE(std::isnan(h.getParetoQuantities().processing.at(m.p0)));
}

TEST(ParetoQuantitiesTest, ComparisonDistanceAndReport)
{
    Model m;
    ParetoQuantities a, b;
    a.processing = {{m.p0, 0.5}, {m.p1, 0.5}};
    a.memory = {{m.dmem0, 0.1}};
    b.processing = {{m.p0, 0.25}, {m.p1, 0.75}};
    b.memory = {{m.dmem0, 0.3}};
    // The comparison is a partial order. Between a and b neither direction holds: b is smaller on
    // p0, but larger on p1 and in dmem0. Equal quantities compare as true.
    EXPECT_TRUE(a <= a);
    EXPECT_FALSE(a <= b); // p0: 0.25 < 0.5
    EXPECT_FALSE(b <= a);
    EXPECT_DOUBLE_EQ(a.distance(a), 0.0);
    // The distance is the sum of squared differences without a root: 0.25 squared twice for the
    // processors and 0.2 squared for dmem0 give 0.0625 + 0.0625 + 0.04 = 0.165.
    EXPECT_NEAR(a.distance(b), 0.165, 1e-12);

    // Comparisons with NaN are false in both directions, so an entry that is NaN never counts as a
    // violation. Code that ranks bindings therefore cannot use this order to sort out NaN shares.
    ParetoQuantities nan = a;
    nan.processing[m.p0] = std::nan("");
    EXPECT_TRUE(a <= nan);
    EXPECT_TRUE(nan <= a);

    ParetoQuantities fewer;
    fewer.processing = {{m.p0, 0.5}};
    EXPECT_TRUE(fewer <= a); // keys of the other that this lacks are not read
    // The keys of the left side are looked up in the right side, so swapping the operands turns a
    // plain true into an error: fewer has no entry for p1. distance follows the same rule, and an
    // empty left side gives 0.
    std::string error = errorOf([&] { return a <= fewer; });
    EXPECT_NE(error.find("fsmsadf/resource_allocation/flow/base_platform/tile/graph_binding:"), std::string::npos);
    EXPECT_NE(error.find(": Unequal dimensions."), std::string::npos) << error;
    EXPECT_NE(errorOf([&] { a.distance(fewer); }).find(": Unequal dimensions."), std::string::npos);
    EXPECT_EQ(ParetoQuantities().distance(a), 0.0);

    ParetoQuantities one;
    one.processing = {{m.p0, 0.25}};
    one.memory = {{m.dmem0, 0.5}};
    one.communication = {{m.ni0, 0.125}};
    std::ostringstream out;
    one.print(out);
    EXPECT_EQ(out.str(), "processing:\n  t0.p0 -> 0.25\nmemory:\n  t0.dmem0 -> 0.5\ncommunication:\n  t0.ni0 -> 0.125\n");
}

// The worked figures: wheels of 100, memories of 1000, interfaces of 10
// each way.
TEST(ParetoQuantitiesTest, WorkedFigures)
{
    TwoTileModel m;
    std::unique_ptr<PlatformGraph> arch;
    // errorOf returns an empty string when nothing is thrown, so a reading error shows its message
    // here instead of ending in a null arch below. The application still comes from the model; the
    // processor types arm and dsp must match its execution times.
    ASSERT_EQ(errorOf([&] { arch = plattest::readArchString(R"(<architectureGraph name="round">
      <tile name="t0">
        <processor name="p0" type="arm"><arbitration type="TDMA" wheelsize="100" contextSwitchOverhead="0" slotLength="1" preemptive="true"/></processor>
        <memory name="imem0" size="1000" type="instr"/>
        <memory name="dmem0" size="1000" type="data"/>
        <memory name="cmem0" size="1000" type="shared"/>
        <networkInterface name="ni0" nrInConnections="4" nrOutConnections="4" inBandwidth="10" outBandwidth="10"/>
      </tile>
      <tile name="t1">
        <processor name="p1" type="dsp"><arbitration type="TDMA" wheelsize="100" contextSwitchOverhead="0" slotLength="1" preemptive="true"/></processor>
        <memory name="imem1" size="1000" type="instr"/>
        <memory name="dmem1" size="1000" type="data"/>
        <memory name="cmem1" size="1000" type="shared"/>
        <networkInterface name="ni1" nrInConnections="4" nrOutConnections="4" inBandwidth="10" outBandwidth="10"/>
      </tile>
      <connection name="c01" srcTile="t0" srcNetworkInterface="ni0" dstTile="t1" dstNetworkInterface="ni1" latency="1"/>
      <connection name="c10" srcTile="t1" srcNetworkInterface="ni1" dstTile="t0" dstNetworkInterface="ni0" latency="1"/>
    </architectureGraph>)"); }), "");
    Tile *t0 = arch->getTile("t0"), *t1 = arch->getTile("t1");
    Processor *p0 = t0->getProcessors().front().get(), *p1 = t1->getProcessors().front().get();
    Memory *dmem0 = t0->getMemory("dmem0"), *cmem0 = t0->getMemory("cmem0"), *cmem1 = t1->getMemory("cmem1");
    NetworkInterface *ni0 = t0->getNetworkInterfaces().front().get();
    NetworkInterface *ni1 = t1->getNetworkInterfaces().front().get();
    Connection *c01 = arch->getConnection("c01"), *c10 = arch->getConnection("c10");
    Scenario *s1 = m.scenario("s1"), *s2 = m.scenario("s2");
    Actor *a = m.actor("s1", "a"), *b = m.actor("s1", "b");
    Channel *ab = m.channel("s1", "ab"), *ba = m.channel("s1", "ba");

    // Processing: a takes 5 x 3 in s1 and 4 x 2 in s2 on p0 (23), b takes
    // 23 x 3 on p1 (69): shares 0.25 and 0.75.
    a->setExecutionTime(s2, "arm", 4);
    b->setExecutionTime(s1, "dsp", 23);
    GraphBindingBase::RepetitionVectors rv{{s1, {3, 3}}, {s2, {2, 0}}};
    // The binding is constructed directly so that it joins the architecture read above with the
    // model's application.
    PlatformBinding empty(GraphComponent(nullptr, 0, "0"), arch.get(), m.app.get(), true);
    GraphBindingBase g(&empty);
    ASSERT_TRUE(g.bindActor(s1, a, ActorBinding(p0, dmem0, nullptr)));
    ASSERT_TRUE(g.bindActor(s2, a, ActorBinding(p0, dmem0, nullptr)));
    ASSERT_TRUE(g.bindActor(s1, b, ActorBinding(p1, nullptr, nullptr)));
    g.computeParetoQuantities(rv, false);
    EXPECT_DOUBLE_EQ(g.getParetoQuantities().processing.at(p0), 0.25);
    EXPECT_DOUBLE_EQ(g.getParetoQuantities().processing.at(p1), 0.75);

    // Slices 10 and 20 on p0 (30 / 200 = 0.15), 45 in one scenario on p1.
    g.allocateTimeSlice(s1, p0, 10);
    g.allocateTimeSlice(s2, p0, 20);
    g.allocateTimeSlice(s1, p1, 45);
    // p1's 45 is again divided by one wheel of 100, giving 0.45, while p0's 30 is divided by two.
    // The sum of both is 0.6.
    g.computeParetoQuantities(rv, true);
    EXPECT_DOUBLE_EQ(g.getParetoQuantities().processing.at(p0), 0.15 / 0.6);
    EXPECT_DOUBLE_EQ(g.getParetoQuantities().processing.at(p1), 0.45 / 0.6);

    // Memory: at most 250 of dmem0 in any scenario (a's largest need of 40
    // and a buffer of 210 in s1). Interface ni0: 4 out and 1 in of 10 each
    // way.
    PlatformBinding constrained(GraphComponent(nullptr, 0, "0"), arch.get(), m.app.get(), true);
    auto sizes = [](unsigned int mem, unsigned int src, unsigned int dst) {
        BufferSizeVector v;
        v[BufferLocation::Src] = src;
        v[BufferLocation::Dst] = dst;
        v[BufferLocation::Mem] = mem;
        return v;
    };
    for (Scenario *s : {s1, s2})
        for (Channel *c : {ab, ba})
        {
            ChannelBindingConstraints *cc = constrained.getConstraints()->getConstraints(s)->getConstraints(c);
            // The large buffer of 210 applies to ab in s1, where it is bound to a memory, so its
            // Src and Dst sizes can be 0. The other combinations get 1 in each place, which keeps
            // cmem0 and cmem1 far from full.
            cc->setBufferSize(c == ab && s == s1 ? sizes(210, 0, 0) : sizes(1, 1, 1));
            cc->setBandwidth(c == ab ? 4 : 1);
        }
    GraphBindingBase h(&constrained);
    ASSERT_TRUE(h.bindActor(s1, a, ActorBinding(p0, dmem0, nullptr)));
    ASSERT_TRUE(h.bindActor(s1, b, ActorBinding(p0, dmem0, nullptr)));
    ASSERT_TRUE(h.bindChannelToMemory(s1, ab, ChannelBinding(dmem0)));
    // In s2 the two channels cross in opposite directions, so each interface carries 4 one way and
    // 1 the other: 5 of 20 is 0.25. s1 uses no interface, and this does not lower the share, since
    // the busiest scenario counts.
    ASSERT_TRUE(h.bindChannelToConnection(s2, ab, ChannelBinding(cmem0, ni0, cmem1, ni1, c01)));
    ASSERT_TRUE(h.bindChannelToConnection(s2, ba, ChannelBinding(cmem1, ni1, cmem0, ni0, c10)));
    h.computeParetoQuantities(rv, false);
    EXPECT_DOUBLE_EQ(h.getParetoQuantities().memory.at(dmem0), 0.25);
    EXPECT_DOUBLE_EQ(h.getParetoQuantities().communication.at(ni0), 0.25);
    EXPECT_DOUBLE_EQ(h.getParetoQuantities().communication.at(ni1), 0.25);
}

namespace
{

// The processing shares as the scan of every processor's actor lists gives
// them: per processor the sum, in list order and in doubles, of each
// actor's execution time times its repetition count, then each sum over
// the sum of all.
std::map<const Processor *, double> processingByScan(const GraphBindingBase &g, const Model &m,
                                                     const GraphBindingBase::RepetitionVectors &rv)
{
    std::map<const Processor *, double> load;
    double total = 0;
    for (const Processor *p : {m.p0, m.p1})
    {
        double sum = 0;
        // The const overload is taken on purpose: the other one hands out lists that can be
        // changed, as the random test below does, and a reference scan should just read.
        for (const auto &[s, actors] : std::as_const(*g.getProcessorBinding(p)).getActorBindings())
            for (const Actor *a : actors)
            {
                auto counts = rv.find(s);
                // A scenario missing from the vectors counts as zero repetitions, but a vector too
                // short for an actor's id throws through at().
                int64_t count = counts == rv.end() ? 0 : counts->second.at(a->getId());
                // The product is formed in 64-bit integers and rounded to double once. The order
                // of the additions matters too, because above 2^53 doubles no longer hold each
                // integer and another order may give another sum.
                sum += double(int64_t(a->getExecutionTime(s, p->getType())) * count);
            }
        load[p] = sum;
        total += sum;
    }
    // When nothing is bound the total is 0 and the shares become NaN.
    for (auto &entry : load)
        entry.second /= total;
    return load;
}

std::map<const Processor *, double> processingOf(const GraphBindingBase &g)
{
    const ParetoQuantities::Processing &q = g.getParetoQuantities().processing;
    // The copy has the same map type as the scan's result, so the two compare with ==. That
    // demands equal doubles, with no tolerance for a total that drifted in its last bit.
    return std::map<const Processor *, double>(q.begin(), q.end());
}

} // namespace

TEST(ParetoQuantitiesTest, RunningProcessingTotalsAgreeWithAScanOfTheLists)
{
    // Binding, unbinding, trying and undoing, changes made to the processor
    // bindings directly and in their handed-out lists, other repetition
    // vectors and clones: after each, the shares are those of the scan.
    Model m;
    std::unique_ptr<PlatformBinding> pb = m.constrained(1, 1);
    GraphBindingBase g(pb.get());
    GraphBindingBase::RepetitionVectors rv{{m.s1, {3, 1}}, {m.s2, {2, 7}}};
    GraphBindingBase::RepetitionVectors other{{m.s1, {1, 5}}, {m.s2, {4, 1}}};
    // The seed is fixed and the mt19937 sequence is laid down by the standard, so a failing step
    // can be repeated. Taking the remainder avoids the standard distributions, whose results
    // differ between libraries.
    std::mt19937 random(11);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    Scenario *scenarios[] = {m.s1, m.s2};
    Actor *actors[] = {m.a, m.b};
    Processor *processors[] = {m.p0, m.p1};
    Memory *memories[] = {m.dmem0, m.dmem1};
    std::unique_ptr<GraphBindingBase> copy;
    // Keeps the first computation from having every share NaN (0 / 0).
    ASSERT_TRUE(g.bindActor(m.s1, m.a, ActorBinding(m.p0, m.dmem0, nullptr)));
    for (int step = 0; step < 600; step++)
    {
        Scenario *s = scenarios[pick(2)];
        Actor *a = actors[pick(2)];
        int where = pick(2);
        ActorBinding place(processors[where], memories[where], nullptr);
        // This processor is drawn independently of the place above, so the direct changes may list
        // an actor on both processors at once. Both sides count each listing.
        ProcessorBinding *direct = g.getProcessorBinding(processors[pick(2)]);
        switch (pick(9))
        {
        case 0:
        case 1:
            // Unbinding first lets the actor move to the other tile. The result of bindActor is
            // ignored, since a refused bind changes nothing and the comparison after the switch
            // must hold either way.
            g.unbindActor(s, a);
            g.bindActor(s, a, place);
            break;
        case 2:
            g.unbindActor(s, a);
            break;
        case 3:
        {
            // The former place must be recorded before the bind overwrites it. Computing while the
            // actor is tried makes the totals follow the trial, so the comparison after the switch
            // shows whether the undo took it out again. A failed bind needs no undo.
            GraphBindingBase::ActorPlaceBefore before = g.actorPlaceBefore(s, a, place);
            if (g.bindActor(s, a, place))
            {
                g.computeParetoQuantities(rv, false);
                ASSERT_EQ(processingOf(g), processingByScan(g, m, rv)) << "step " << step;
                g.restoreActorPlace(before);
            }
            break;
        }
        case 4:
            direct->addActor(s, a);
            break;
        case 5:
            direct->removeActor(s, a);
            break;
        case 6:
            // The list is changed behind the processor binding's own methods and may then hold the
            // actor twice. Totals updated just by addActor and removeActor would miss this entry.
            direct->getActorBindings()[s].push_back(a);
            break;
        case 7:
            // rv stays the same object while its counts change, so totals kept for earlier counts
            // cannot be recognised by the address of the vectors.
            std::swap(rv, other);
            break;
        default:
            // The clone is computed before g is, so it has to cope with whatever state of the
            // totals it took over in the middle of a run of changes.
            copy.reset(g.clone());
            copy->computeParetoQuantities(rv, false);
            ASSERT_EQ(processingOf(*copy), processingByScan(*copy, m, rv)) << "step " << step;
            break;
        }
        g.computeParetoQuantities(rv, false);
        ASSERT_EQ(processingOf(g), processingByScan(g, m, rv)) << "step " << step;
    }
}

TEST(ParetoQuantitiesTest, ProcessingLoadsBeyondExactDoublesAreSummedAsTheScanSumsThem)
{
    // p0 holds b in s1 (128), a in s2 (128) and b in s2 (128), then a in
    // s1 (2^60) before b in the list: in list order the doubles round the
    // three 128s away (2^60), while the exact sum 2^60 + 384 rounds to
    // 2^60 + 512. p1 holds 2^60, so the shares show the difference.
    Model m;
    std::unique_ptr<PlatformBinding> pb = m.constrained(1, 1);
    GraphBindingBase g(pb.get());
    // 2^30 still fits an int, and as time and as count it gives a load of 2^60. Neighbouring
    // doubles are 256 apart there, so adding 128 is a tie that rounds back to 2^60.
    const int big = 1 << 30;
    m.a->setExecutionTime(m.s1, "arm", big);
    m.a->setExecutionTime(m.s1, "dsp", big);
    m.b->setExecutionTime(m.s1, "arm", 128);
    m.a->setExecutionTime(m.s2, "arm", 128);
    m.b->setExecutionTime(m.s2, "arm", 128);
    GraphBindingBase::RepetitionVectors rv;
    rv[m.s1].resize(2);
    rv[m.s2].resize(2);
    rv[m.s1][m.a->getId()] = big;
    rv[m.s1][m.b->getId()] = 1;
    rv[m.s2][m.a->getId()] = 1;
    rv[m.s2][m.b->getId()] = 1;

    ActorBinding onP0(m.p0, m.dmem0, nullptr);
    ASSERT_TRUE(g.bindActor(m.s1, m.b, onP0));
    ASSERT_TRUE(g.bindActor(m.s2, m.a, onP0));
    ASSERT_TRUE(g.bindActor(m.s2, m.b, onP0));
    // Going through the processor binding lets a stand on p1 while it is bound to p0 below, which
    // gives both processors a load of 2^60.
    g.getProcessorBinding(m.p1)->addActor(m.s1, m.a);
    g.computeParetoQuantities(rv, false);
    EXPECT_EQ(processingOf(g), processingByScan(g, m, rv));
    ASSERT_TRUE(g.bindActor(m.s1, m.a, onP0));
    g.computeParetoQuantities(rv, false);
    EXPECT_EQ(processingOf(g), processingByScan(g, m, rv));
    // EXPECT_EQ is needed here: with the exact sum, p0's share would lie one representable step
    // above 0.5, and EXPECT_DOUBLE_EQ would accept that.
    EXPECT_EQ(g.getParetoQuantities().processing.at(m.p0), 0.5);
    EXPECT_EQ(g.getParetoQuantities().processing.at(m.p1), 0.5);

    // Back within exact doubles the running totals serve again.
    g.getProcessorBinding(m.p1)->removeActor(m.s1, m.a);
    g.unbindActor(m.s1, m.a);
    rv[m.s1][m.a->getId()] = 1;
    // This computation falls between the smaller count and the next bind, so the bind below has to
    // update totals that were set up again within the exact range. The loads end as 2^30 on p1 and
    // 3 x 128 = 384 on p0.
    g.computeParetoQuantities(rv, false);
    ASSERT_TRUE(g.bindActor(m.s1, m.a, ActorBinding(m.p1, m.dmem1, nullptr)));
    g.computeParetoQuantities(rv, false);
    EXPECT_EQ(processingOf(g), processingByScan(g, m, rv));
    EXPECT_EQ(g.getParetoQuantities().processing.at(m.p1), double(big) / double(big + 384));
}

TEST(ParetoQuantitiesTest, AnActorWithoutAnExecutionTimeIsReportedByTheScan)
{
    // The first computation keeps a total; an actor bound later whose type
    // has no time is still reported with the scan's message.
    Model m;
    std::unique_ptr<PlatformBinding> pb = m.constrained(1, 1);
    GraphBindingBase g(pb.get());
    GraphBindingBase::RepetitionVectors rv{{m.s1, {1, 1}}, {m.s2, {1, 1}}};
    ASSERT_TRUE(g.bindActor(m.s1, m.a, ActorBinding(m.p0, m.dmem0, nullptr)));
    g.computeParetoQuantities(rv, false);
    // b joins after the first computation and loses its times before the second. An update that
    // took a missing time as zero would give shares without complaint; the error must still come,
    // with the actor's name in it.
    g.getProcessorBinding(m.p0)->addActor(m.s1, m.b);
    m.b->getProcessorType("arm").executionTimes.clear();
    EXPECT_EQ(errorOf([&] { g.computeParetoQuantities(rv, false); }), "Actor 'b' has no execution time.");
}
