// Processor, connection and tile bindings: actors, schedules and TDMA
// slices per scenario, channels on connections, the child bindings of a
// tile, and their elements in a mapping and its resource usage.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

// Every test gets a new fixture, so what one test allocates or binds never reaches the next. The
// members are initialised in the order they are declared: the model comes first because the
// binding is created over its graphs, and the scenario, actor, channel and child binding pointers
// are then looked up in those two. All of these pointers are borrowed, so none may be used after
// the model or the binding has gone. The tests change one child binding directly and check it
// through its getters or through the element it writes.
struct BindingFixture : public ::testing::Test
{
    plattest::TwoTileModel m;
    std::unique_ptr<PlatformBinding> binding = m.newBinding();
    Scenario *s1 = m.scenario("s1");
    Scenario *s2 = m.scenario("s2");
    Actor *a = m.actor("s1", "a");
    Actor *b = m.actor("s1", "b");
    Channel *ab = m.channel("s1", "ab");
    Channel *ba = m.channel("s1", "ba");
    ProcessorBinding *p0 = plattest::processorBinding(*binding, "t0"); // wheel 10
    // Taken by position, so the connection named c01 has to stay the first one of the fixture's
    // architecture graph.
    ConnectionBinding *c01 = binding->getConnectionBindings()[0].get();

    // The callback fills a new element of the given name, which lets one helper serve both the
    // scenario writers and the resource usage writers. The node is owned here and freed on return;
    // only its canonical text leaves.
    template <class F> std::string written(const char *element, F write)
    {
        CXmlNodePtr node(CNewNode(element));
        write(node.get());
        return plattest::canonical(node.get());
    }

    // Callers keep the returned document in a local for as long as they use nodes taken from it.
    CXmlDocumentPtr doc(const std::string &xml) { return apptest::loadString(xml); }
};

} // namespace

TEST_F(BindingFixture, TimeSlicesReplaceEachOtherPerScenario)
{
    p0->setWheelsizeUsedForOtherGraphs(4);
    // The wheel has 10 units and other graphs use 4, so 6 are left: a slice of 6 just fits, 0 fits
    // as well and 7 does not. The refused allocation of 7 leaves the slice of s1 at 0.
    EXPECT_TRUE(p0->canAllocateTimeSlice(s1, 6));
    EXPECT_TRUE(p0->canAllocateTimeSlice(s1, 0));
    EXPECT_FALSE(p0->canAllocateTimeSlice(s1, 7));
    EXPECT_FALSE(p0->allocateTimeSlice(s1, 7));
    EXPECT_EQ(p0->getAllocatedTimeSlice(s1), 0);

    EXPECT_TRUE(p0->allocateTimeSlice(s1, 6));
    // 10 of the wheel less 4 for other graphs less the 6 just allocated.
    EXPECT_EQ(p0->getAvailableWheelsize(s1), 0);
    // This succeeds although nothing is available, because the new slice takes the place of the
    // old 6 of the same scenario instead of being added to it.
    EXPECT_TRUE(p0->allocateTimeSlice(s1, 3));
    EXPECT_EQ(p0->getAllocatedTimeSlice(s1), 3);
    // Slices of different scenarios are not summed: s1 holds 3 and s2 can still take all 6. The
    // largest one counts for the processor.
    EXPECT_TRUE(p0->allocateTimeSlice(s2, 6));
    EXPECT_EQ(p0->getMaxAllocatedTimeSlice(), 6);

    p0->setWheelsizeUsedForOtherGraphs(8);
    // Raising the use by other graphs does not check or shrink slices already given, so the result
    // can be negative: 10 - 8 - 6 = -4.
    EXPECT_EQ(p0->getAvailableWheelsize(s2), -4);
}

TEST_F(BindingFixture, LargestSliceIsAtLeastZero)
{
    EXPECT_EQ(p0->getMaxAllocatedTimeSlice(), 0);
    // The allocation is only bounded from above, so a negative slice is accepted. The maximum
    // starts from zero and is not pulled down by it.
    EXPECT_TRUE(p0->allocateTimeSlice(s1, -3));
    EXPECT_EQ(p0->getMaxAllocatedTimeSlice(), 0);
    // A slice under the default scenario is outside the graph's set.
    EXPECT_TRUE(p0->allocateTimeSlice(m.app->getDefaultScenario(), 9));
    EXPECT_EQ(p0->getMaxAllocatedTimeSlice(), 0);
}

TEST_F(BindingFixture, ActorsPerScenarioWithoutDuplicates)
{
    EXPECT_TRUE(p0->addActor(s1, a));
    // Adding an actor that is already bound still reports success; only the size of the list shows
    // that nothing was added.
    EXPECT_TRUE(p0->addActor(s1, a));
    EXPECT_EQ(p0->getActorBindings()[s1].size(), 1u);
    EXPECT_TRUE(p0->hasActor(s1, a));
    EXPECT_FALSE(p0->hasActor(s2, a));
    // Asking for an actor creates no entry for the scenario. The check uses count() because
    // operator[] would insert the key it is meant to find missing.
    EXPECT_FALSE(p0->getActorBindings().count(s2));
    // Removing, unlike asking, leaves an empty list behind for a scenario that had none. Code that
    // walks the map must therefore expect scenarios without actors.
    p0->removeActor(s2, a);
    ASSERT_TRUE(p0->getActorBindings().count(s2));
    EXPECT_TRUE(p0->getActorBindings()[s2].empty());
    p0->removeActor(s1, a);
    EXPECT_FALSE(p0->hasActor(s1, a));
}

TEST_F(BindingFixture, SchedulesAreKeptPerScenario)
{
    EXPECT_EQ(errorOf([&] { p0->getStaticOrderSchedule(s1); }), "Scenario 's1' has no schedule.");
    StaticOrderSchedule s;
    s.appendActor(a);
    p0->setStaticOrderSchedule(s1, s);
    EXPECT_TRUE(p0->hasStaticOrderSchedule(s1));
    // The getter returns a reference to the stored schedule, so the change shows up in the map.
    // The schedule passed in was copied and keeps its start of -1.
    p0->getStaticOrderSchedule(s1).setStartOfPeriodicRegime(0);
    EXPECT_EQ(p0->getStaticOrderSchedules()[s1].getStartOfPeriodicRegime(), 0);
    EXPECT_EQ(s.getStartOfPeriodicRegime(), -1);
    p0->removeStaticOrderSchedule(s1);
    EXPECT_FALSE(p0->hasStaticOrderSchedule(s1));
}

TEST_F(BindingFixture, ProcessorElementOfAScenario)
{
    // Writing: arbitration always, a schedule only when there is one.
    p0->addActor(s1, a);
    EXPECT_EQ(written("processor", [&](CXmlNode *n) { p0->writeXML(s1, n); }),
              "<processor name=\"p0\"><actor name=\"a\"/><arbitration timeslice=\"0\"/></processor>");
    EXPECT_EQ(written("processor", [&](CXmlNode *n) { p0->writeXML(s2, n); }),
              "<processor name=\"p0\"><arbitration timeslice=\"0\"/></processor>");

    // Reading: a slice beyond the wheel is dropped without a message; a
    // schedule directly under processor is not read.
    auto d = doc("<processor name=\"p0\"><actor name=\"b\"/><arbitration timeslice=\"12\"><schedule>"
                 "<state actor=\"b\" startOfPeriodicRegime=\"true\"/></schedule></arbitration>"
                 "<schedule><state actor=\"a\"/></schedule></processor>");
    // The slice of 12 exceeds the wheel of 10, so the slice of s2 stays 0 while the rest of the
    // element is still read. The schedule inside arbitration has one entry, b, and the size check
    // would show if the outer one had been appended to it.
    CXmlNodePtr root(CGetRootNode(d.get()));
    p0->readXML(s2, root.get());
    EXPECT_TRUE(p0->hasActor(s2, b));
    EXPECT_EQ(p0->getAllocatedTimeSlice(s2), 0);
    ASSERT_TRUE(p0->hasStaticOrderSchedule(s2));
    EXPECT_EQ(p0->getStaticOrderSchedule(s2).size(), 1u);
    EXPECT_EQ(written("processor", [&](CXmlNode *n) { p0->writeXML(s2, n); }),
              "<processor name=\"p0\"><actor name=\"b\"/><arbitration timeslice=\"0\"><schedule>"
              "<state actor=\"b\" startOfPeriodicRegime=\"true\"/></schedule></arbitration></processor>");
}

TEST_F(BindingFixture, ProcessorElementErrors)
{
    // A missing actor name is reported by the binding itself, whereas a missing timeslice surfaces
    // as the message of the XML layer. Once an arbitration element is present, its timeslice is
    // mandatory.
    struct Case
    {
        const char *xml;
        const char *message;
    } cases[] = {
        {"<processor><actor/></processor>", "Mapped actor has no name identifier."},
        {"<processor><actor name=\"q\"/></processor>", "Graph 'g' has no actor with name 'q'."},
        {"<processor><arbitration/></processor>", "(CGetAttribute) Node does not have requested attribute."},
    };
    for (const Case &c : cases)
    {
        auto d = doc(c.xml);
        CXmlNodePtr root(CGetRootNode(d.get()));
        EXPECT_EQ(errorOf([&] { p0->readXML(s1, root.get()); }), c.message);
    }
}

TEST_F(BindingFixture, ProcessorResourceUsageIsLargestSlicePlusOthers)
{
    // Usage is written as the largest slice over the scenarios plus the use by other graphs:
    // max(3, 5) + 4 = 9. Reading sets only the part for other graphs and leaves the slices per
    // scenario alone, so reading back a written usage counts this graph's share as belonging to
    // others.
    p0->allocateTimeSlice(s1, 3);
    p0->allocateTimeSlice(s2, 5);
    auto d = doc("<processor name=\"p0\"><arbitration timeslice=\"4\"/></processor>");
    CXmlNodePtr root(CGetRootNode(d.get()));
    p0->readResourceUsageXML(root.get());
    EXPECT_EQ(p0->getWheelsizeUsedForOtherGraphs(), 4);
    EXPECT_EQ(written("processor", [&](CXmlNode *n) { p0->writeResourceUsageXML(n); }),
              "<processor name=\"p0\"><arbitration timeslice=\"9\"/></processor>");
    // Without arbitration the usage read changes nothing.
    auto e = doc("<processor name=\"p0\"/>");
    CXmlNodePtr eroot(CGetRootNode(e.get()));
    p0->readResourceUsageXML(eroot.get());
    EXPECT_EQ(p0->getWheelsizeUsedForOtherGraphs(), 4);
}

TEST_F(BindingFixture, ConnectionBindingChannels)
{
    EXPECT_TRUE(c01->addChannel(s1, ab));
    EXPECT_TRUE(c01->addChannel(s1, ab));
    EXPECT_EQ(c01->getChannelBindings()[s1].size(), 1u);
    EXPECT_TRUE(c01->hasResourcesForChannel(s1, ba));

    // Duplicates put in through the map are removed one at a time.
    c01->getChannelBindings()[s1].push_back(ab);
    c01->removeChannel(s1, ab);
    EXPECT_TRUE(c01->hasChannel(s1, ab));
    c01->removeChannel(s1, ab);
    EXPECT_FALSE(c01->hasChannel(s1, ab));

    // As with actors on a processor, removal creates an empty list for s2, which is then written
    // as an element with nothing but its name.
    c01->removeChannel(s2, ab);
    EXPECT_TRUE(c01->getChannelBindings().count(s2));
    EXPECT_EQ(written("connection", [&](CXmlNode *n) { c01->writeXML(s2, n); }), "<connection name=\"c01\"/>");
    EXPECT_EQ(written("connection", [&](CXmlNode *n) { c01->writeResourceUsageXML(n); }),
              "<connection name=\"c01\"/>");
}

TEST_F(BindingFixture, ConnectionElementReadsInDocumentOrder)
{
    // The unknown element is skipped and the second ba is dropped as a duplicate, so the order
    // written is that of first appearance: ba, ab.
    auto d = doc("<connection name=\"c01\"><channel name=\"ba\"/><x/><channel name=\"ab\"/><channel name=\"ba\"/>"
                 "</connection>");
    CXmlNodePtr root(CGetRootNode(d.get()));
    c01->readXML(s1, root.get());
    EXPECT_EQ(written("connection", [&](CXmlNode *n) { c01->writeXML(s1, n); }),
              "<connection name=\"c01\"><channel name=\"ba\"/><channel name=\"ab\"/></connection>");

    // The connection has no name here either, yet the error is about the channel: this reader does
    // not check the name of its own element.
    auto e = doc("<connection><channel/></connection>");
    CXmlNodePtr eroot(CGetRootNode(e.get()));
    EXPECT_EQ(errorOf([&] { c01->readXML(s1, eroot.get()); }), "Mapped channel has no name identifier.");
}

TEST_F(BindingFixture, ActorChangesAreHandedOutWhileAllAreKnown)
{
    // Tuples give the changes an equality, so a whole record can be compared in one expectation.
    typedef std::vector<std::tuple<Scenario *, const Actor *, bool>> Changes;
    auto take = [&](bool &known) {
        std::vector<ProcessorBinding::ActorChange> changes{{s2, b, true}}; // replaced, not added to
        known = p0->takeActorChanges(changes);
        Changes list;
        for (const ProcessorBinding::ActorChange &c : changes)
            list.emplace_back(c.scenario, c.actor, c.added);
        return list;
    };
    bool known = true;
    p0->addActor(s1, a);
    // The first call starts the recording. The addition of a before it cannot be reported, so the
    // caller has to look at the full lists once.
    take(known);
    EXPECT_FALSE(known); // nothing was recorded before the first call

    // Only what changes a list is recorded, in order.
    p0->addActor(s1, b);
    p0->addActor(s1, b);
    p0->removeActor(s2, a);
    p0->removeActor(s1, a);
    p0->addActor(s1, a);
    // Five calls leave three changes. The second addition of b and the removal of a from s2, where
    // it was not bound, alter no list. Removing a and adding it again are both kept and do not
    // cancel out.
    EXPECT_EQ(take(known), (Changes{{s1, b, true}, {s1, a, false}, {s1, a, true}}));
    EXPECT_TRUE(known);
    EXPECT_EQ(take(known), Changes{});
    EXPECT_TRUE(known);

    // Lists handed out for change, replaced or re-keyed, and a clone: the
    // changes are not known until the next call.
    auto forgets = [&](auto change) {
        // The first call makes sure recording is on, so that the change alone causes the unknown
        // answer that follows. That answer also restarts the recording, which the last call
        // confirms.
        take(known);
        change();
        take(known);
        EXPECT_FALSE(known);
        take(known);
        EXPECT_TRUE(known);
    };
    // A change made through the returned map cannot be observed by the binding, so handing out the
    // map already has to give up the record.
    forgets([&] { p0->getActorBindings()[s1].push_back(a); });
    forgets([&] { p0->setActorBindings(ProcessorBinding::ActorBindings()); });
    forgets([&] { p0->rebindToScenarioGraphs(); });
    std::unique_ptr<ProcessorBinding> copy(p0->clone(*p0));
    std::vector<ProcessorBinding::ActorChange> changes;
    EXPECT_FALSE(copy->takeActorChanges(changes));

    // A record that nobody takes is dropped at its bound.
    take(known);
    for (int i = 0; i < 3000; i++)
    {
        p0->addActor(s1, b);
        p0->removeActor(s1, b);
    }
    take(known);
    EXPECT_FALSE(known);
}

TEST_F(BindingFixture, ClonedChildBindingsAreIndependent)
{
    p0->addActor(s1, a);
    p0->allocateTimeSlice(s1, 2);
    p0->setWheelsizeUsedForOtherGraphs(1);
    // The copy refers to the same processor and takes over the slice and the use by other graphs,
    // but has lists of its own: b added to the copy does not appear in the source. The connection
    // binding below behaves alike.
    std::unique_ptr<ProcessorBinding> pc(p0->clone(GraphComponent(p0->getTileBinding(), 0, "p0")));
    EXPECT_EQ(pc->getProcessor(), p0->getProcessor());
    EXPECT_EQ(pc->getWheelsizeUsedForOtherGraphs(), 1);
    EXPECT_EQ(pc->getAllocatedTimeSlice(s1), 2);
    pc->addActor(s1, b);
    EXPECT_FALSE(p0->hasActor(s1, b));

    c01->addChannel(s1, ab);
    std::unique_ptr<ConnectionBinding> cc(c01->clone(GraphComponent(binding.get(), 0, "c01")));
    cc->addChannel(s1, ba);
    EXPECT_FALSE(c01->hasChannel(s1, ba));
    EXPECT_TRUE(cc->hasChannel(s1, ab));
}

TEST(TileBinding, ChildBindingsFollowTheTile)
{
    plattest::TwoTileModel m;
    auto arch = plattest::readArchString(
        "<ryvo type=\"fsmsadf\"><architectureGraph name=\"x\"><tile name=\"T\">"
        "<processor name=\"pa\" type=\"arm\"/><processor name=\"pb\" type=\"dsp\"/>"
        "<networkInterface name=\"n\" nrInConnections=\"1\" nrOutConnections=\"1\" inBandwidth=\"1\" "
        "outBandwidth=\"1\"/></tile></architectureGraph></ryvo>");
    // With the last argument true the constructor also creates the child bindings, down to those
    // inside the tile, so no further call is needed.
    PlatformBinding binding(GraphComponent(nullptr, 0), arch.get(), m.app.get(), true);
    ASSERT_EQ(binding.getTileBindings().size(), 1u);
    TileBinding *tb = binding.getTileBindings()[0].get();
    EXPECT_EQ(tb->getPlatformBinding(), &binding);
    ASSERT_EQ(tb->getProcessorBindings().size(), 2u);
    EXPECT_EQ(tb->getProcessorBindings()[1]->getName(), "pb");
    EXPECT_EQ(tb->getProcessorBindings()[1]->getId(), 1u);
    EXPECT_EQ(tb->getProcessorBindings()[1]->getTileBinding(), tb);
    // The tile has no memory element, yet it gets one memory binding, with a fixed name and id, so
    // callers need not test for its absence.
    ASSERT_TRUE(tb->getMemoryBinding());
    EXPECT_EQ(tb->getMemoryBinding()->getName(), "MemBinding");
    EXPECT_EQ(tb->getMemoryBinding()->getId(), 0u);
    EXPECT_EQ(tb->getNetworkInterfaceBindings().size(), 1u);
    EXPECT_EQ(tb->getProcessorBinding(arch->getTile("T")->getProcessor("pb")), tb->getProcessorBindings()[1].get());

    // A memory binding without memories must leave no trace, neither in the scenarios nor in the
    // resource usage of the mapping.
    std::string w = plattest::writeMapping(binding);
    EXPECT_EQ(w.find("<memory"), std::string::npos);

    // The children of the copy must point back to the copy. If they kept the tile binding they
    // were cloned from, they would dangle once that one is deleted.
    std::unique_ptr<TileBinding> copy(tb->clone(GraphComponent(&binding, tb->getId(), tb->getName())));
    ASSERT_EQ(copy->getProcessorBindings().size(), 2u);
    EXPECT_EQ(copy->getProcessorBindings()[0]->getName(), "pa");
    EXPECT_EQ(copy->getProcessorBindings()[0]->getTileBinding(), copy.get());
    EXPECT_EQ(copy->getMemoryBinding()->getMemories(), tb->getMemoryBinding()->getMemories());
    EXPECT_EQ(copy->getMemoryBinding()->getTileBinding(), copy.get());
    EXPECT_EQ(copy->getNetworkInterfaceBindings()[0]->getNetworkInterface(),
              tb->getNetworkInterfaceBindings()[0]->getNetworkInterface());

    // A processor of another tile has no binding here.
    Processor *other = m.arch->getTile("t0")->getProcessor("p0");
    EXPECT_EQ(errorOf([&] { tb->getProcessorBinding(other); }), "Processor 'p0' has no binding.");
    NetworkInterface *otherNi = m.arch->getTile("t0")->getNetworkInterface("ni0");
    EXPECT_EQ(errorOf([&] { tb->getNetworkInterfaceBinding(otherNi); }), "Network interface 'ni0' has no binding.");
}

TEST_F(BindingFixture, TileElementReading)
{
    TileBinding *t0 = plattest::tileBinding(*binding, "t0");
    // Children in any order; unknown children skipped; a scenario's memory
    // element may name a memory the tile does not have.
    auto d = doc("<tile name=\"t0\"><networkInterface name=\"ni0\"/><actor name=\"b\"/>"
                 "<processor name=\"p0\"><actor name=\"a\"/></processor>"
                 "<memory name=\"nowhere\"><actor name=\"a\" processorType=\"arm\"/></memory></tile>");
    CXmlNodePtr root(CGetRootNode(d.get()));
    // An actor directly below the tile is skipped, so b stays unbound. The memory name is not
    // looked up here, and a is bound in the tile's memory binding all the same.
    t0->readXML(s1, root.get());
    EXPECT_TRUE(p0->hasActor(s1, a));
    EXPECT_FALSE(p0->hasActor(s1, b));
    EXPECT_TRUE(t0->getMemoryBinding()->hasActor(s1, a));

    // The flag picks the reader. For a memory the scenario reader only asks for a name, while the
    // usage reader also needs that memory to exist in the tile and a size to be given.
    struct Case
    {
        const char *xml;
        bool usage;
        const char *message;
    } cases[] = {
        {"<tile><processor/></tile>", false, "Processor has no name identifier."},
        {"<tile><memory/></tile>", false, "Memory has no name identifier."},
        {"<tile><networkInterface/></tile>", false, "Network interface has no name identifier."},
        {"<tile><processor name=\"zz\"/></tile>", false, "Tile does not contain a processor with name 'zz'."},
        {"<tile><networkInterface name=\"zz\"/></tile>", false,
         "Tile does not contain a network interface withh name 'zz'."},
        {"<tile><processor/></tile>", true, "Processor has no name identifier."},
        {"<tile><memory name=\"nowhere\" size=\"1\"/></tile>", true, "Tile does not contain a memory with name 'nowhere'."},
        {"<tile><memory name=\"dmem0\"/></tile>", true, "Memoy resource usage has no size."},
    };
    for (const Case &c : cases)
    {
        auto e = doc(c.xml);
        CXmlNodePtr eroot(CGetRootNode(e.get()));
        EXPECT_EQ(errorOf([&] {
                      if (c.usage)
                          t0->readResourceUsageXML(eroot.get());
                      else
                          t0->readXML(s2, eroot.get());
                  }),
                  c.message)
            << c.xml;
    }
}
