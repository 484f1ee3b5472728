// Memory and network-interface bindings: first-fit placement, sizes and
// bandwidths taken, the strict and non-strict capacity tests, their
// elements in a mapping and its resource usage, and availability when
// other applications claim more than a resource holds.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

// One tile "T" whose memories and interface each test sets up, and the
// application of the fixtures. Actors get memory needs on processor type
// "x" per test.
struct OneTileFixture : public ::testing::Test
{
    // The order of the members matters: tile, the scenarios and the channels are initialised from
    // m and arch above them, and binding, declared after both, is destroyed before the graphs it
    // was built on.
    plattest::TwoTileModel m;
    PlatformGraph arch;
    Tile *tile = arch.createTile("T");
    std::unique_ptr<PlatformBinding> binding;
    Scenario *s1 = m.scenario("s1");
    Scenario *s2 = m.scenario("s2");
    Actor *a = m.actor("s1", "a");
    Actor *b = m.actor("s1", "b");
    Channel *ab = m.channel("s1", "ab");
    Channel *ba = m.channel("s1", "ba");

    // The order of the calls is the order in which first fit tries the memories, so tests create
    // the preferred one first.
    Memory *memory(const char *name, const char *type, unsigned int size)
    {
        Memory *mem = tile->createMemory(name);
        mem->setType(type);
        mem->setSize(size);
        return mem;
    }

    // Both directions get the same limits, so a test can compare the in and out sides without
    // separate numbers.
    NetworkInterface *interface(unsigned int connections, double bandwidth)
    {
        NetworkInterface *ni = tile->createNetworkInterface("n");
        ni->setNrInConnections(connections);
        ni->setNrOutConnections(connections);
        ni->setInBandwidth(bandwidth);
        ni->setOutBandwidth(bandwidth);
        return ni;
    }

    // Builds the binding once the tile is set up.
    void bind() { binding = std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0), &arch, m.app.get(), true); }
    // Valid after bind() alone, as binding is null until then. Index 0 is enough because the
    // architecture has the one tile T.
    MemoryBinding *mb() { return binding->getTileBindings()[0]->getMemoryBinding(); }
    // Needs an interface created before bind() as well; without one there is no element 0 to
    // return.
    NetworkInterfaceBinding *nb() { return binding->getTileBindings()[0]->getNetworkInterfaceBindings()[0].get(); }

    // Gives the actor the needs (type, size) on processor type "x" in s.
    const Actor::ProcessorType &needs(Actor *actor, Scenario *s,
                                      std::initializer_list<std::pair<const char *, unsigned int>> list)
    {
        // Needs are kept per scenario, but the processor type returned is the actor's single "x"
        // record. The scenario must therefore be passed to addActor again, and it has to be the
        // one used here.
        Actor::Memories mems;
        for (const auto &n : list)
            mems.push_back(std::make_shared<Actor::Memory>(MemoryType(CString(n.first)), "need", n.second));
        actor->setMemories(s, "x", mems);
        return actor->getProcessorType("x");
    }

    ChannelBindingConstraints *constraints(Scenario *s, Channel *c)
    {
        // Creates the record when it is missing. The bindings read sizes and bandwidths from it
        // when they test or add up, so a change made here also counts for channels already placed.
        return binding->getConstraints()->getConstraints(s)->getConstraints(c);
    }
    void bufferSizes(Scenario *s, Channel *c, unsigned int src, unsigned int dst, unsigned int mem)
    {
        // Replaces all three sizes at once, so a call that means to change one location must
        // repeat the others. The indices are those of the buffer locations: 0 src, 1 dst, 2 mem.
        BufferSizeVector v;
        v[2] = mem;
        v[0] = src;
        v[1] = dst;
        constraints(s, c)->setBufferSize(v);
    }

    template <class F> std::string written(const char *element, F write)
    {
        // The node made here is the parent for a writer that adds child elements, such as the
        // memory one, and the element itself for a writer that sets attributes on it, such as the
        // interface one.
        CXmlNodePtr node(CNewNode(element));
        write(node.get());
        return plattest::canonical(node.get());
    }
    template <class F> void readInto(const std::string &xml, F read)
    {
        // The parsed document lives until read returns, so the callback must not keep nodes. An
        // error thrown inside passes through to errorOf around the call.
        CXmlDocumentPtr doc = apptest::loadString(xml);
        CXmlNodePtr root(CGetRootNode(doc.get()));
        read(root.get());
    }
};

} // namespace

TEST_F(OneTileFixture, FirstFitByKindWithNonStrictNeedsAndStrictBuffers)
{
    // m1 is the first candidate and exactly as large as the need and the buffer below, so the two
    // comparison rules give different answers on the same numbers.
    Memory *m1 = memory("m1", "data", 100);
    Memory *m2 = memory("m2", "shared", 1000);
    bind();
    // A need equal to the free size fits.
    EXPECT_TRUE(mb()->addActor(s1, a, needs(a, s1, {{"data", 100}})));
    ASSERT_EQ(mb()->getActorBindings()[s1].size(), 1u);
    EXPECT_EQ(mb()->getActorBindings()[s1].front().memory, m1);
    EXPECT_EQ(mb()->getActorBindings()[s1].front().processorType.type, "x");

    // A buffer equal to the free size does not: it goes to the shared one.
    bufferSizes(s2, ab, 0, 0, 100);
    EXPECT_TRUE(mb()->addChannel(s2, ab, BufferLocation("mem")));
    ASSERT_EQ(mb()->getChannelBindings()[s2].size(), 1u);
    EXPECT_EQ(mb()->getChannelBindings()[s2].front().memory, m2);
    // The need of s1 fills m1 but takes nothing from s2, because each scenario is counted alone.
    // The buffer left m1 on the strict test, 100 < 100 being false, and m2 keeps 1000 - 100 = 900.
    EXPECT_EQ(mb()->getAllocatedMemorySize(s2, m2), 100u);
    EXPECT_EQ(mb()->getAvailableMemorySize(s2, m2), 900u);

    // Shared memories take no need of another kind.
    EXPECT_FALSE(mb()->addActor(s2, b, needs(b, s2, {{"instr", 1}})));
    // A refused actor leaves no record behind.
    EXPECT_FALSE(mb()->hasActor(s2, b));
}

TEST_F(OneTileFixture, NeedsInOneMemoryDoNotAddUpButAreTestedTogether)
{
    Memory *m1 = memory("m1", "data", 100);
    bind();
    // The test uses the sum, 30 + 50 = 80 of 100, but the size taken afterwards is the largest
    // need, 50. Both needs still get their own record.
    EXPECT_TRUE(mb()->addActor(s1, a, needs(a, s1, {{"data", 30}, {"data", 50}})));
    EXPECT_EQ(mb()->getActorBindings()[s1].size(), 2u);
    EXPECT_EQ(mb()->getAllocatedMemorySize(s1, m1), 50u);

    // Each need alone would fit, and so would the largest, 60; the sum of 140 is over 100, so the
    // whole actor is refused.
    EXPECT_FALSE(mb()->addActor(s2, a, needs(a, s2, {{"data", 30}, {"data", 50}, {"data", 60}})));
    EXPECT_FALSE(mb()->hasActor(s2, a));
    // Adding is all or nothing: needs that did find room must not stay in the list when a later
    // one fails.
    EXPECT_TRUE(mb()->getActorBindings()[s2].empty());
    // Binding again is a no-op once bound.
    EXPECT_TRUE(mb()->addActor(s1, a, needs(a, s1, {{"data", 1000}})));
}

TEST_F(OneTileFixture, AllocatedSizeFollowsEveryChangeOfPlacesAndBufferSizes)
{
    // What a scenario takes of a memory is its largest need plus its
    // buffers, after each add and remove, after a buffer size changes
    // under a placed buffer and after the lists are changed in place.
    Memory *m1 = memory("m1", "data", 1000);
    bind();
    bufferSizes(s1, ab, 0, 0, 30);
    bufferSizes(s1, ba, 0, 0, 5);
    auto allocated = [&] { return mb()->getAllocatedMemorySize(s1, m1); };
    // Buffer sizes alone take nothing; a size starts to count when its channel is placed.
    EXPECT_EQ(allocated(), 0u);
    ASSERT_TRUE(mb()->addChannel(s1, ab, BufferLocation::Mem));
    ASSERT_TRUE(mb()->addChannel(s1, ba, BufferLocation::Mem));
    // Buffers do add up, unlike needs: 30 + 5 = 35.
    EXPECT_EQ(allocated(), 35u);
    ASSERT_TRUE(mb()->addActor(s1, a, needs(a, s1, {{"data", 40}, {"data", 15}})));
    // The larger of the two needs joins the buffers: 40 + 35 = 75.
    EXPECT_EQ(allocated(), 75u);
    ASSERT_TRUE(mb()->addActor(s1, b, needs(b, s1, {{"data", 60}})));
    // The need of b replaces that of a as the largest instead of adding to it: 60 + 35 = 95.
    // Removing b must bring the 40 of a back, so the maximum cannot merely be kept as a running
    // value.
    EXPECT_EQ(allocated(), 95u);
    mb()->removeActor(s1, b);
    EXPECT_EQ(allocated(), 75u);
    // Another scenario takes nothing.
    EXPECT_EQ(mb()->getAllocatedMemorySize(s2, m1), 0u);

    bufferSizes(s1, ab, 0, 0, 100);
    // Nothing was added or removed, yet the total follows the new size: 40 + 100 + 5 = 145. A
    // stored total has to notice changes made in the constraints.
    EXPECT_EQ(allocated(), 145u);
    EXPECT_EQ(mb()->getAvailableMemorySize(s1, m1), 855u);
    mb()->removeChannel(s1, ab);
    EXPECT_EQ(allocated(), 45u);
    // A buffer that does not fit what is left is refused with the new
    // total counted.
    bufferSizes(s1, ab, 0, 0, 955);
    // After the removal 40 + 5 = 45 are taken and 955 are free. A buffer of 955 is not strictly
    // below that and fails, while 954 passes and gives 999.
    EXPECT_FALSE(mb()->addChannel(s1, ab, BufferLocation::Mem));
    bufferSizes(s1, ab, 0, 0, 954);
    EXPECT_TRUE(mb()->addChannel(s1, ab, BufferLocation::Mem));
    EXPECT_EQ(allocated(), 999u);

    // The list is emptied through the accessor, without removeChannel, so a total kept from before
    // would still count the buffers. What remains is the largest need, 40.
    mb()->getChannelBindings()[s1].clear();
    EXPECT_EQ(allocated(), 40u);
    mb()->getActorBindings()[s1].clear();
    EXPECT_EQ(allocated(), 0u);
}

TEST_F(OneTileFixture, RecordsOfAnActorAreFoundAndRemovedWhereverTheyLie)
{
    // An actor's needs may lie apart in the list once the lists were
    // changed in place; removal takes all of them and keeps the order of
    // the rest, and re-adding appends again.
    Memory *m1 = memory("m1", "data", 100);
    Memory *m2 = memory("m2", "data", 100);
    bind();
    // 60 goes to m1. With it, 50 would make 110 of 100 there, so it moves on to m2, which splits
    // the actor over two memories. The 30 of b then fits the 40 left in m1.
    ASSERT_TRUE(mb()->addActor(s1, a, needs(a, s1, {{"data", 60}, {"data", 50}})));
    ASSERT_TRUE(mb()->addActor(s1, b, needs(b, s1, {{"data", 30}})));
    auto placed = [&] {
        std::vector<std::pair<CString, CString>> list;
        // std::as_const picks the const accessor, so looking at the list does not hand it out for
        // change and disturb what is under test. at() throws for an unknown scenario where
        // operator[] would create it.
        for (const MemoryBinding::ActorBinding &r : std::as_const(*mb()).getActorBindings().at(s1))
            list.emplace_back(r.actor->getName(), r.memory->getName());
        return list;
    };
    typedef std::vector<std::pair<CString, CString>> Placed;
    EXPECT_EQ(placed(), (Placed{{"a", "m1"}, {"a", "m2"}, {"b", "m1"}}));

    std::list<MemoryBinding::ActorBinding> &records = mb()->getActorBindings()[s1];
    // Moves the last record, that of b, to second place, between the two of a. Splicing relinks
    // the node without copying, so the reference to the list stays good.
    records.splice(std::next(records.begin()), records, std::prev(records.end()));
    EXPECT_EQ(placed(), (Placed{{"a", "m1"}, {"b", "m1"}, {"a", "m2"}}));
    mb()->removeActor(s1, a);
    EXPECT_EQ(placed(), (Placed{{"b", "m1"}}));
    EXPECT_FALSE(mb()->hasActor(s1, a));
    EXPECT_TRUE(mb()->hasActor(s1, b));
    EXPECT_EQ(mb()->getAllocatedMemorySize(s1, m1), 30u);
    EXPECT_EQ(mb()->getAllocatedMemorySize(s1, m2), 0u);

    // The needs set earlier are still on the actor. Beside the 30 of b, 60 fits the 70 left in m1,
    // and 50 on top of that does not, so the split comes out as before.
    ASSERT_TRUE(mb()->addActor(s1, a, a->getProcessorType("x")));
    EXPECT_EQ(placed(), (Placed{{"b", "m1"}, {"a", "m1"}, {"a", "m2"}}));
    mb()->removeActor(s1, b);
    // The second removal finds nothing and must leave the records of a alone.
    mb()->removeActor(s1, b);
    EXPECT_EQ(placed(), (Placed{{"a", "m1"}, {"a", "m2"}}));
    EXPECT_EQ(mb()->getAllocatedMemorySize(s1, m1), 60u);
    EXPECT_EQ(mb()->getAllocatedMemorySize(s1, m2), 50u);

    bufferSizes(s1, ab, 0, 0, 1);
    bufferSizes(s1, ba, 0, 0, 2);
    ASSERT_TRUE(mb()->addChannel(s1, ab, BufferLocation::Mem));
    ASSERT_TRUE(mb()->addChannel(s1, ba, BufferLocation::Mem));
    // Removing and adding ab again moves it behind ba, which the front and back checks below rely
    // on.
    mb()->removeChannel(s1, ab);
    EXPECT_FALSE(mb()->hasChannel(s1, ab));
    ASSERT_TRUE(mb()->addChannel(s1, ab, BufferLocation::Mem));
    const std::list<MemoryBinding::ChannelBinding> &buffers = std::as_const(*mb()).getChannelBindings().at(s1);
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers.front().channel, ba);
    EXPECT_EQ(buffers.back().channel, ab);
    EXPECT_TRUE(mb()->hasChannel(s1, ab) && mb()->hasChannel(s1, ba));
    // The largest need in m1 is 60, and the buffers add 1 and 2.
    EXPECT_EQ(mb()->getAllocatedMemorySize(s1, m1), 63u);
}

TEST_F(OneTileFixture, ChannelBuffersByLocation)
{
    // A src buffer is placed in the commout memory and a dst buffer in the commin one, each looked
    // up by the kind of memory that suits its end of the channel.
    Memory *in = memory("in", "commin", 50);
    Memory *out = memory("out", "commout", 50);
    bind();
    // Different sizes for src and dst show which one is counted: the 3 below is the src size, read
    // for the location the channel was placed at.
    bufferSizes(s1, ab, 3, 4, 0);
    EXPECT_TRUE(mb()->addChannel(s1, ab, BufferLocation("src")));
    EXPECT_EQ(mb()->getChannelBindings()[s1].front().memory, out);
    // The same channel at another location: accepted, nothing added.
    EXPECT_TRUE(mb()->addChannel(s1, ab, BufferLocation("dst")));
    EXPECT_EQ(mb()->getChannelBindings()[s1].size(), 1u);
    EXPECT_EQ(mb()->getAllocatedMemorySize(s1, out), 3u);
    EXPECT_EQ(mb()->getAllocatedMemorySize(s1, in), 0u);
    // The channel has to be removed before it can change its location, since adding a placed
    // channel returns without looking at the location.
    mb()->removeChannel(s1, ab);
    EXPECT_TRUE(mb()->addChannel(s1, ab, BufferLocation("dst")));
    EXPECT_EQ(mb()->getChannelBindings()[s1].front().memory, in);

    // No data memory: the buffer size is never read, so no error either.
    EXPECT_FALSE(mb()->addChannel(s2, ba, BufferLocation("mem")));
    // Here a commout memory exists, so the test gets as far as reading the size, which s2 has not
    // set for ba.
    EXPECT_EQ(errorOf([&] { mb()->addChannel(s2, ba, BufferLocation("src")); }), "Channel 'ba' has no buffer size.");
}

TEST_F(OneTileFixture, NoMemoriesAtAll)
{
    bind();
    bufferSizes(s1, ab, 0, 0, 0);
    EXPECT_FALSE(mb()->addChannel(s1, ab, BufferLocation("mem")));
    // A need of 0 still asks for a memory of its kind, and so does a buffer of size 0.
    EXPECT_FALSE(mb()->addActor(s1, a, needs(a, s1, {{"data", 0}})));
    // An actor without needs binds nothing and succeeds.
    EXPECT_TRUE(mb()->addActor(s1, b, needs(b, s1, {})));
    // True from addActor means that nothing was refused, not that a record exists; hasActor stays
    // false for an actor without needs.
    EXPECT_FALSE(mb()->hasActor(s1, b));
    mb()->removeActor(s2, a);
    mb()->removeChannel(s2, ab);
    // Removing from a scenario without a list creates an empty one, so the key is present although
    // nothing was ever bound.
    EXPECT_TRUE(mb()->getActorBindings().count(s2));
    EXPECT_TRUE(mb()->getChannelBindings().count(s2));
}

TEST_F(OneTileFixture, UsageIsLargestAllocationPlusOthers)
{
    Memory *mem = memory("m", "data", 1000);
    bind();
    mb()->addActor(s1, a, needs(a, s1, {{"data", 300}}));
    mb()->addActor(s2, a, needs(a, s2, {{"data", 500}}));
    readInto("<memory name=\"m\" size=\"100\"/>", [&](CXmlNode *n) { mb()->readResourceUsageXML(mem, n); });
    EXPECT_EQ(mb()->getMemorySizeUsedForOtherGraphs(mem), 100u);
    // What is free depends on the scenario: s1 takes 300 and the other applications 100, whatever
    // s2 holds.
    EXPECT_EQ(mb()->getAvailableMemorySize(s1, mem), 1000u - 300 - 100);
    EXPECT_EQ(mb()->getMaxAllocatedMemorySize(mem), 500u);
    // The usage written is the larger scenario plus the others, 500 + 100 = 600, not the sum of
    // both scenarios.
    EXPECT_EQ(written("tile", [&](CXmlNode *n) { mb()->writeResourceUsageXML(n); }),
              "<tile><memory name=\"m\" size=\"600\"/></tile>");
    std::unique_ptr<MemoryBinding> copy(mb()->clone(GraphComponent(binding->getTileBindings()[0].get(), 0, "MemBinding")));
    // The clone carries the claim of the other applications as well as the placed actors; without
    // it a copy would see more room than the original.
    EXPECT_EQ(copy->getMemorySizeUsedForOtherGraphs(mem), 100u);
    EXPECT_EQ(copy->getActorBindings()[s2].size(), 1u);
}

TEST_F(OneTileFixture, OverclaimedMemoryHasNothingFree)
{
    // What other applications use is read from a document and can claim
    // more than the memory holds; nothing is free then (no wrap-around).
    Memory *mem = memory("m", "data", 500);
    bind();
    readInto("<memory name=\"m\" size=\"600\"/>", [&](CXmlNode *n) { mb()->readResourceUsageXML(mem, n); });
    EXPECT_EQ(mb()->getAvailableMemorySize(s1, mem), 0u);
    EXPECT_FALSE(mb()->addActor(s1, a, needs(a, s1, {{"data", 40}})));
    bufferSizes(s1, ab, 0, 0, 1);
    EXPECT_FALSE(mb()->addChannel(s1, ab, BufferLocation("mem")));

    // Allocation and others together beyond the size, each alone within.
    mb()->setMemorySizeUsedForOtherGraphs(mem, 0);
    EXPECT_TRUE(mb()->addActor(s2, a, needs(a, s2, {{"data", 300}})));
    mb()->setMemorySizeUsedForOtherGraphs(mem, 300);
    // Setting the claim does not test what is already placed. The two 300s exceed 500, and the
    // result is held at 0.
    EXPECT_EQ(mb()->getAvailableMemorySize(s2, mem), 0u);
    bufferSizes(s2, ab, 0, 0, 1);
    EXPECT_FALSE(mb()->addChannel(s2, ab, BufferLocation("mem")));
}

TEST_F(OneTileFixture, MemoryElementsArePlacedAgainByFirstFit)
{
    Memory *m1 = memory("m1", "data", 100);
    memory("m2", "data", 100);
    bind();
    // Needs and sizes must be known before the element is read, because reading places the actor
    // and channel as the add methods do.
    needs(a, s1, {{"data", 10}});
    bufferSizes(s1, ab, 0, 0, 5);
    readInto("<memory name=\"m2\"><channel name=\"ab\" bufferType=\"mem\"/><actor name=\"a\" processorType=\"x\"/>"
             "</memory>",
             [&](CXmlNode *n) { mb()->readXML(s1, n); });
    // The element names m2, but placement starts again at the first memory with room, so both land
    // in m1. The writer then lists actors before channels and keeps m2 as an empty element.
    EXPECT_EQ(mb()->getActorBindings()[s1].front().memory, m1);
    EXPECT_EQ(mb()->getChannelBindings()[s1].front().memory, m1);
    EXPECT_EQ(written("tile", [&](CXmlNode *n) { mb()->writeXML(s1, n); }),
              "<tile><memory name=\"m1\"><actor name=\"a\" processorType=\"x\"/><channel name=\"ab\" "
              "bufferType=\"mem\"/></memory><memory name=\"m2\"/></tile>");
}

TEST_F(OneTileFixture, MemoryElementErrors)
{
    Memory *mem = memory("m", "data", 100);
    bind();
    // The checks run in order: the name, then the second attribute, then the lookup or placement.
    // The last row passes both attribute checks and fails when the size of the buffer is needed.
    struct Case
    {
        const char *xml;
        const char *message;
    } cases[] = {
        {"<memory><actor processorType=\"arm\"/></memory>", "Mapped actor has no name identifier."},
        {"<memory><actor name=\"a\"/></memory>", "Mapped actor has no processorType identifier."},
        {"<memory><actor name=\"a\" processorType=\"risc\"/></memory>",
         "Actor 'a' does not support processor type 'risc'."},
        {"<memory><channel bufferType=\"mem\"/></memory>", "Mapped channel has no name identifier."},
        {"<memory><channel name=\"ab\"/></memory>", "Mapped actor has no bufferType identifier."},
        {"<memory><channel name=\"ab\" bufferType=\"mem\"/></memory>", "Channel 'ab' has no buffer size."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { readInto(c.xml, [&](CXmlNode *n) { mb()->readXML(s1, n); }); }), c.message) << c.xml;
    EXPECT_EQ(errorOf([&] { readInto("<memory name=\"m\"/>", [&](CXmlNode *n) { mb()->readResourceUsageXML(mem, n); }); }),
              "Memoy resource usage has no size.");
    // This memory belongs to no tile, so the binding holds no entry for it, and asking for its
    // free size is an error, not 0.
    Memory stranger(GraphComponent(nullptr, 0, "s"));
    EXPECT_EQ(errorOf([&] { mb()->getAvailableMemorySize(s1, &stranger); }), "MemorySizeUsedForOtherGraphs not found");
}

TEST_F(OneTileFixture, InterfaceTakesAtMostConnectionsMinusOneChannels)
{
    interface(2, 100);
    bind();
    // The bandwidths are tiny against 100, so the number of connections alone decides here.
    constraints(s1, ab)->setBandwidth(1);
    constraints(s1, ba)->setBandwidth(1);
    EXPECT_TRUE(nb()->addInChannel(s1, ab));
    EXPECT_FALSE(nb()->addInChannel(s1, ba));
    EXPECT_EQ(nb()->getAllocatedNrInConnections(s1), 1u);
    // One connection is still counted as available when ba is refused: a channel needs more than
    // one free, so that one is left over after it.
    EXPECT_EQ(nb()->getAvailableNrInConnections(s1), 1u);
    // Already bound: accepted again without a test, not added twice.
    EXPECT_TRUE(nb()->addInChannel(s1, ab));
    EXPECT_EQ(nb()->getInChannels()[s1].size(), 1u);
    // The other side and the other scenario are tested on their own.
    EXPECT_TRUE(nb()->addOutChannel(s1, ba));
    EXPECT_TRUE(nb()->hasOutChannel(s1, ba));
    EXPECT_FALSE(nb()->hasInChannel(s1, ba));
}

TEST_F(OneTileFixture, OneConnectionTakesNoChannel)
{
    interface(1, 100);
    bind();
    constraints(s1, ab)->setBandwidth(1);
    // One free connection is not more than one, so the interface can take no channel in either
    // direction.
    EXPECT_FALSE(nb()->addInChannel(s1, ab));
    EXPECT_FALSE(nb()->addOutChannel(s1, ab));
}

TEST_F(OneTileFixture, BandwidthMustStayStrictlyBelowWhatIsFree)
{
    interface(5, 100);
    bind();
    nb()->setInBandwidthUsedForOtherGraphs(40);
    constraints(s1, ab)->setBandwidth(35);
    ASSERT_TRUE(nb()->addInChannel(s1, ab));
    // 100 less 40 for the others and 35 for ab leaves 25. A bandwidth of exactly 25 is refused and
    // 24.5 passes, for a total of 35 + 24.5 = 59.5.
    EXPECT_DOUBLE_EQ(nb()->getAvailableInBandwidth(s1), 25);
    constraints(s1, ba)->setBandwidth(25);
    EXPECT_FALSE(nb()->hasResourcesForInChannel(s1, ba));
    constraints(s1, ba)->setBandwidth(24.5);
    EXPECT_TRUE(nb()->addInChannel(s1, ba));
    EXPECT_DOUBLE_EQ(nb()->getAllocatedInBandwidth(s1), 59.5);

    // Bandwidths are kept per scenario: those set for s1 do not serve s2.
    EXPECT_EQ(errorOf([&] { nb()->addOutChannel(s2, ab); }), "Channel 'ab' has no bandwidth.");
}

TEST_F(OneTileFixture, OverclaimedInterfaceHasNoConnectionLeft)
{
    interface(2, 100);
    bind();
    constraints(s1, ab)->setBandwidth(1);
    // The claims exceed the 2 connections on both sides, on one of them with the largest 32-bit
    // unsigned value. The free count must stop at 0, since a wrapped difference would look like
    // plenty of room.
    readInto("<networkInterface name=\"n\" nrInConnections=\"3\" inBandwidth=\"0\" nrOutConnections=\"4294967295\" "
             "outBandwidth=\"0\"/>",
             [&](CXmlNode *n) { nb()->readResourceUsageXML(n); });
    EXPECT_EQ(nb()->getAvailableNrInConnections(s1), 0u);
    EXPECT_EQ(nb()->getAvailableNrOutConnections(s1), 0u);
    EXPECT_FALSE(nb()->addInChannel(s1, ab));
    EXPECT_FALSE(nb()->addOutChannel(s1, ab));
}

TEST_F(OneTileFixture, InterfaceElementOfAScenario)
{
    interface(5, 100);
    bind();
    // Set before the element is read, as adding a channel needs its bandwidth.
    constraints(s1, ab)->setBandwidth(1);
    constraints(s1, ba)->setBandwidth(2);
    // One element can bind both sides, and a channel may have several elements. The value must be
    // exactly "true": "TRUE" binds nothing and gives no error.
    readInto("<networkInterface name=\"n\"><channel name=\"ab\" in=\"true\" out=\"true\"/>"
             "<channel name=\"ba\" in=\"TRUE\"/><channel name=\"ba\" out=\"true\"/></networkInterface>",
             [&](CXmlNode *n) { nb()->readXML(s1, n); });
    EXPECT_TRUE(nb()->hasInChannel(s1, ab));
    EXPECT_TRUE(nb()->hasOutChannel(s1, ab));
    EXPECT_FALSE(nb()->hasInChannel(s1, ba));
    // The writer goes through the in channels first and then the out channels, so the single
    // element read for ab comes out as two.
    EXPECT_EQ(written("networkInterface", [&](CXmlNode *n) { nb()->writeXML(s1, n); }),
              "<networkInterface name=\"n\"><channel name=\"ab\" in=\"true\"/><channel name=\"ab\" out=\"true\"/>"
              "<channel name=\"ba\" out=\"true\"/></networkInterface>");

    EXPECT_EQ(errorOf([&] { readInto("<networkInterface><channel in=\"true\"/></networkInterface>",
                                     [&](CXmlNode *n) { nb()->readXML(s1, n); }); }),
              "Mapped channel has no name identifier.");
    // Read on its own, before the scenario's bandwidths are known.
    EXPECT_EQ(errorOf([&] { readInto("<networkInterface><channel name=\"ab\" in=\"true\"/></networkInterface>",
                                     [&](CXmlNode *n) { nb()->readXML(s2, n); }); }),
              "Channel 'ab' has no bandwidth.");
    // As with the memories, removing from a scenario without a list creates its empty list.
    nb()->removeInChannel(s2, ab);
    EXPECT_TRUE(nb()->getInChannels().count(s2));
}

TEST_F(OneTileFixture, InterfaceUsageIsLargestUsePlusOthers)
{
    interface(9, 100);
    bind();
    constraints(s1, ab)->setBandwidth(10.5);
    constraints(s2, ab)->setBandwidth(3);
    constraints(s2, ba)->setBandwidth(4);
    nb()->addInChannel(s1, ab);
    nb()->addInChannel(s2, ab);
    nb()->addInChannel(s2, ba);
    readInto("<networkInterface name=\"n\" nrInConnections=\"2\" inBandwidth=\"2\" nrOutConnections=\"1\" "
             "outBandwidth=\"0.5\"/>",
             [&](CXmlNode *n) { nb()->readResourceUsageXML(n); });
    // The two maxima are taken separately and come from different scenarios: s2 has the most
    // connections, 2, and s1 the most bandwidth, 10.5 against 3 + 4 = 7.
    EXPECT_EQ(nb()->getMaxAllocatedNrInConnections(), 2u);
    EXPECT_DOUBLE_EQ(nb()->getMaxAllocatedInBandwidth(), 10.5);
    // Each maximum gets the claim of the others on top: 2 + 2 = 4 connections and 10.5 + 2 = 12.5
    // bandwidth. Nothing is bound on the out side, so the claim stands alone there.
    EXPECT_EQ(written("networkInterface", [&](CXmlNode *n) { nb()->writeResourceUsageXML(n); }),
              "<networkInterface name=\"n\" nrInConnections=\"4\" inBandwidth=\"12.5\" nrOutConnections=\"1\" "
              "outBandwidth=\"0.5\"/>");

    std::unique_ptr<NetworkInterfaceBinding> copy(nb()->clone(GraphComponent(binding->getTileBindings()[0].get(), 0, "n")));
    EXPECT_EQ(copy->getNrInConnectionsUsedForOtherGraphs(), 2);
    EXPECT_DOUBLE_EQ(copy->getOutBandwidthUsedForOtherGraphs(), 0.5);
    // The copy has its own channel lists, so a removal there must not reach the original.
    copy->removeInChannel(s2, ba);
    EXPECT_TRUE(nb()->hasInChannel(s2, ba));

    // Attributes and messages are matched by index: leaving out entry i must give message i, so
    // both lists have to be kept in the same order.
    const std::vector<std::string> attrs = {"nrInConnections=\"1\"", "inBandwidth=\"1\"", "nrOutConnections=\"1\"",
                                            "outBandwidth=\"1\""};
    const char *messages[] = {"Network interface usage has no nrInConnections.", "Network interface usage has no inBandwidth.",
                              "Network interface usage has no nrOutConnections.", "Network interface usage has no outBandwidth."};
    for (size_t missing = 0; missing < attrs.size(); missing++)
    {
        std::string xml = plattest::elementWithout("networkInterface", attrs, missing);
        EXPECT_EQ(errorOf([&] { readInto(xml, [&](CXmlNode *n) { nb()->readResourceUsageXML(n); }); }), messages[missing]);
    }
}

TEST_F(OneTileFixture, PlacedBufferAndChannelAreTestedAsIfPlacedAnew)
{
    Memory *data = memory("d", "data", 100);
    interface(3, 10);
    bind();
    mb()->setMemorySizeUsedForOtherGraphs(data, 20);
    bufferSizes(s1, ab, 0, 0, 30);
    bufferSizes(s1, ba, 0, 0, 10);
    ASSERT_TRUE(mb()->addChannel(s1, ab, BufferLocation::Mem));
    ASSERT_TRUE(mb()->addChannel(s1, ba, BufferLocation::Mem));
    // The record stays in its list for the rest of the test, so the reference remains valid while
    // sizes and claims change around it.
    const MemoryBinding::ChannelBinding &placedAb = mb()->getChannelBindings()[s1].front();
    // ab's own 30 are left out: 100 - 20 - 10 = 70 free for it.
    MemoryBinding::Fit fit = mb()->placedChannelFit(s1, placedAb);
    EXPECT_TRUE(fit.fits);
    EXPECT_EQ(fit.need, 30u);
    EXPECT_EQ(fit.free, 70u);
    // Grown to what is free it no longer fits (strictly below), nor when
    // the others claim more than the memory holds.
    bufferSizes(s1, ab, 0, 0, 70);
    // The answer changes without the buffer being placed again, because its size is read from the
    // constraints at each call: 70 is not below 70, and 69 is.
    EXPECT_FALSE(mb()->placedChannelFit(s1, placedAb).fits);
    bufferSizes(s1, ab, 0, 0, 69);
    EXPECT_TRUE(mb()->placedChannelFit(s1, placedAb).fits);
    mb()->setMemorySizeUsedForOtherGraphs(data, 500);
    fit = mb()->placedChannelFit(s1, placedAb);
    EXPECT_FALSE(fit.fits);
    EXPECT_EQ(fit.free, 0u);

    // On an interface with 3 connections one must stay free: with both
    // channels listed, each still fits when its own share is left out,
    // unless others take a connection or the bandwidth has grown.
    constraints(s1, ab)->setBandwidth(4);
    constraints(s1, ba)->setBandwidth(2);
    ASSERT_TRUE(nb()->addOutChannel(s1, ab));
    ASSERT_TRUE(nb()->addOutChannel(s1, ba));
    NetworkInterfaceBinding::Fit link = nb()->placedOutChannelFit(s1, ab);
    EXPECT_TRUE(link.fits);
    EXPECT_DOUBLE_EQ(link.need, 4);
    // The share of ab is left out and that of ba counted: 10 - 2 = 8 bandwidth and 3 - 1 = 2
    // connections.
    EXPECT_DOUBLE_EQ(link.freeBandwidth, 8);
    EXPECT_EQ(link.freeConnections, 2u);
    constraints(s1, ab)->setBandwidth(8);
    EXPECT_FALSE(nb()->placedOutChannelFit(s1, ab).fits);
    // Back to a bandwidth that fits, so the refusal below comes from the connections alone: 3 less
    // one for ba and one for the others leaves 1, and more than 1 is needed.
    constraints(s1, ab)->setBandwidth(4);
    nb()->setNrOutConnectionsUsedForOtherGraphs(1);
    EXPECT_FALSE(nb()->placedOutChannelFit(s1, ab).fits);
    // Not listed on the other side: nothing of its own is left out there.
    link = nb()->placedInChannelFit(s1, ab);
    // Neither channel is bound on the in side, so the full 10 and all 3 connections are reported;
    // the claim set above is for the out side.
    EXPECT_DOUBLE_EQ(link.freeBandwidth, 10);
    EXPECT_EQ(link.freeConnections, 3u);
}
