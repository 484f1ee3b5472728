// Platform bindings and the mapping element: reading a mapping by replaying
// its bindings, writing it back, the resource usage, copies and lookups.
#include <gtest/gtest.h>

#include <regex>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using apptest::errorOf;
using plattest::writeMapping;
using plattest::writeResourceUsage;
using plattest::writeScenarios;

namespace
{

// The attribute text goes in directly after the tag name, so a non-empty value must start with a
// space. An empty one gives a mapping element without attributes.
std::string mappingDoc(const std::string &body, const std::string &attrs = " name=\"initial\"")
{
    return "<ryvo type=\"fsmsadf\"><mapping" + attrs + ">" + body + "</mapping></ryvo>";
}

// The fixture's mapping element as the writer would give it, without its
// resource usage.
std::string fixtureScenarios(const std::string &file)
{
    // The fixture goes through the same canonical form as the expected texts elsewhere in these
    // tests, so layout differences in the file don't count as differences in content.
    CXmlDocumentPtr doc = apptest::loadFile(testutil::dataPath(file));
    std::string text = plattest::canonical(plattest::element(doc.get(), "mapping").get());
    // The pattern is greedy and its dot doesn't match a line break, so it needs canonical text
    // that has no line breaks within the usage element and holds at most one such element per
    // mapping.
    return std::regex_replace(text, std::regex("<resourceUsage>.*</resourceUsage>"), "");
}

// Each test gets a new instance, so a binding or constraint changed in one test can't show up in
// the next.
struct MappingFixture : public ::testing::Test
{
    // Must stay declared before the scenario pointers: members are initialised in declaration
    // order, and both pointers are looked up through the model.
    plattest::TwoTileModel m;
    Scenario *s1 = m.scenario("s1");
    Scenario *s2 = m.scenario("s2");
};

} // namespace

// Two comparisons close the loop: the first binding against the fixture's own text, then a second
// binding, read from the written text, against the first.
TEST_F(MappingFixture, WrittenMappingReadsBackIntoTheSameBinding)
{
    // The fixture is in the form the writer produces: each scenario's
    // constraints come after its tiles and connections. Its buffers and
    // interface channels still find their sizes and bandwidths.
    auto b1 = m.readMappingFile(testutil::dataPath("platform/mapping-full.xml"));
    EXPECT_EQ(b1->getName(), "initial");
    EXPECT_TRUE(b1->isInitial());
    std::string w1 = writeMapping(*b1);
    EXPECT_EQ(writeScenarios(*b1), fixtureScenarios("platform/mapping-full.xml"));

    // The writer gives only the mapping element, so the root is put around it again. Only the
    // scenarios are compared, because the usage changes its meaning on reading: the total of 9
    // written for p0 comes back as 9 used by others, where the first binding had 1.
    auto b2 = m.readMappingString("<ryvo type=\"fsmsadf\">" + w1 + "</ryvo>");
    EXPECT_EQ(writeScenarios(*b2), writeScenarios(*b1));
}

TEST_F(MappingFixture, ReadMappingHoldsEveryKindOfBinding)
{
    auto b = m.readMappingFile(testutil::dataPath("platform/mapping-full.xml"));
    Actor *a = m.actor("s1", "a");
    Actor *bb = m.actor("s1", "b");
    Channel *ab = m.channel("s1", "ab");
    ProcessorBinding *p0 = plattest::processorBinding(*b, "t0");
    ProcessorBinding *p1 = plattest::processorBinding(*b, "t1");
    // The same actor pointer is asked for in both scenarios and gives a different processor in
    // each, so the scenario is part of the lookup and not just the actor.
    EXPECT_EQ(b->getProcessorBinding(s1, bb), p1);
    EXPECT_EQ(b->getProcessorBinding(s2, bb), p0);
    EXPECT_EQ(p0->getAllocatedTimeSlice(s2), 8);
    EXPECT_EQ(p0->getStaticOrderSchedule(s2).size(), 2u);
    EXPECT_TRUE(p0->getStaticOrderSchedule(s2).isPeriodicFromStart());
    MemoryBinding *mb0 = plattest::tileBinding(*b, "t0")->getMemoryBinding();
    EXPECT_TRUE(mb0->hasActor(s1, a));
    EXPECT_EQ(mb0->getAllocatedMemorySize(s2, m.arch->getTile("t0")->getMemory("dmem0")), 40u + 5 + 2);
    EXPECT_TRUE(plattest::niBinding(*b, "t0")->hasOutChannel(s1, ab));
    EXPECT_TRUE(b->getConnectionBinding(m.arch->getConnection("c01"))->hasChannel(s1, ab));
    EXPECT_DOUBLE_EQ(b->getConstraints()->getConstraints(s1)->getConstraints(ab)->getBandwidth(), 10);
    // The resource usage was read after the scenarios.
    EXPECT_EQ(p0->getWheelsizeUsedForOtherGraphs(), 1);
    // These are the shares of other graphs alone. The totals written for ni1 in the next test are
    // higher by channel ab, which takes one connection and a bandwidth of 10: 1 + 1 = 2 and 2.5 +
    // 10 = 12.5.
    EXPECT_EQ(plattest::niBinding(*b, "t1")->getNrInConnectionsUsedForOtherGraphs(), 1);
    EXPECT_DOUBLE_EQ(plattest::niBinding(*b, "t1")->getInBandwidthUsedForOtherGraphs(), 2.5);
}

TEST_F(MappingFixture, ResourceUsageIsTheTotalUseAndBecomesOthersUseWhenReadBack)
{
    auto b1 = m.readMappingFile(testutil::dataPath("platform/mapping-full.xml"));
    // The written amounts join what others use with what this mapping allocates. For p0 that is 1
    // for others plus the slice of 8, which gives the 9 expected below.
    std::string usage = writeResourceUsage(*b1);
    EXPECT_EQ(usage,
              plattest::canonical(
                  "<resourceUsage><tile name=\"t0\"><processor name=\"p0\"><arbitration timeslice=\"9\"/></processor>"
                  "<memory name=\"imem0\" size=\"100\"/><memory name=\"dmem0\" size=\"97\"/>"
                  "<memory name=\"cmem0\" size=\"4\"/>"
                  "<networkInterface name=\"ni0\" nrInConnections=\"1\" inBandwidth=\"5\" nrOutConnections=\"1\" "
                  "outBandwidth=\"10\"/></tile>"
                  "<tile name=\"t1\"><processor name=\"p1\"><arbitration timeslice=\"9\"/></processor>"
                  "<memory name=\"imem1\" size=\"50\"/><memory name=\"dmem1\" size=\"60\"/>"
                  "<memory name=\"cmem1\" size=\"13\"/>"
                  "<networkInterface name=\"ni1\" nrInConnections=\"2\" inBandwidth=\"12.5\" nrOutConnections=\"1\" "
                  "outBandwidth=\"5\"/></tile>"
                  "<connection name=\"c01\"/><connection name=\"c10\"/></resourceUsage>"));

    // Handed to the next application, all of it counts as used by others.
    auto next = m.newBinding();
    // The written text has the usage element as its root, so it can go to the usage reader as it
    // is, without a mapping around it.
    CXmlDocumentPtr doc = apptest::loadString(usage);
    CXmlNodePtr root(CGetRootNode(doc.get()));
    next->readResourceUsageXML(root.get());
    // Nothing is allocated in the new binding, so its total is exactly what was read as used by
    // others and the text must come out unchanged.
    EXPECT_EQ(writeResourceUsage(*next), usage);
    // The wheel of p0 is 10. With 9 taken by others and no slice allocated yet, 1 is left.
    EXPECT_EQ(plattest::processorBinding(*next, "t0")->getAvailableWheelsize(s1), 1);
}

// What does not fit is left out, as the allocation would leave it out, and
// a warning names it.
TEST_F(MappingFixture, WhatDoesNotFitIsLeftOutWithAWarning)
{
    // Capturing has to start before the read, since that is when the warnings are printed. The
    // whole output is compared, so an extra warning or a different order fails the test as well.
    testing::internal::CaptureStderr();
    auto b = m.readMappingFile(testutil::dataPath("platform/mapping-excess.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[WARNING] Starting mapping: Time slice 12 of processor 'p0' of tile 't0' in scenario 's1' does not "
              "fit; left out.\n"
              "[WARNING] Starting mapping: Buffer (mem) of channel 'ab' in the memories of tile 't0' in scenario 's1' "
              "does not fit; left out.\n"
              "[WARNING] Starting mapping: Outgoing channel 'ba' on network interface 'ni0' of tile 't0' in scenario "
              "'s1' does not fit; left out.\n"
              "[WARNING] Starting mapping: Incoming channel 'ba' on network interface 'ni1' of tile 't1' in scenario "
              "'s1' does not fit; left out.\n");

    // The text is cut where s2 begins, so that the searches below can't be satisfied by an element
    // of s2. This relies on s1 being written first.
    std::string w = writeScenarios(*b);
    std::string s1Part = w.substr(0, w.find("<scenario name=\"s2\""));
    // p0's slice of 12 was dropped; p1's slice equals its wheel and fits.
    EXPECT_NE(s1Part.find("<processor name=\"p0\"><actor name=\"a\"/><arbitration timeslice=\"0\"/>"), std::string::npos);
    // Dropping a slice doesn't drop the actor: p0 above keeps actor a with a slice of 0, while p1
    // keeps both its actor and its slice.
    EXPECT_NE(s1Part.find("<processor name=\"p1\"><actor name=\"b\"/><arbitration timeslice=\"20\"/>"), std::string::npos);
    // ab's 600 tokens fit nowhere; ba went to dmem0 though listed under cmem0.
    EXPECT_NE(s1Part.find("<memory name=\"dmem0\"><channel name=\"ba\" bufferType=\"mem\"/></memory><memory name=\"cmem0\"/>"),
              std::string::npos);
    // The buffer attribute is part of the search because ab itself is still listed on both network
    // interfaces. Searching for the channel name alone would find those entries.
    EXPECT_EQ(s1Part.find("<channel name=\"ab\" bufferType"), std::string::npos);
    // One outgoing channel on ni0; ba's bandwidth does not fit on ni1.
    EXPECT_NE(s1Part.find("<networkInterface name=\"ni0\"><channel name=\"ab\" out=\"true\"/></networkInterface>"),
              std::string::npos);
    // The full element is matched, closing tag included, so a second channel listed on the
    // interface would make the search fail.
    EXPECT_NE(s1Part.find("<networkInterface name=\"ni1\"><channel name=\"ab\" in=\"true\"/></networkInterface>"),
              std::string::npos);

    // The usage is what was really allocated.
    std::string usage = writeResourceUsage(*b);
    // Dropped items must not be counted. Channel ba is missing from both interfaces, which leaves
    // ni0 with no incoming and ni1 with no outgoing connection, and cmem0 stays at 0 because the
    // buffer of ba is counted in dmem0.
    for (const char *expected :
         {"<processor name=\"p0\"><arbitration timeslice=\"0\"/>", "<processor name=\"p1\"><arbitration timeslice=\"20\"/>",
          "<memory name=\"dmem0\" size=\"199\"/>", "<memory name=\"cmem0\" size=\"0\"/>",
          "<networkInterface name=\"ni0\" nrInConnections=\"0\" inBandwidth=\"0\" nrOutConnections=\"1\" outBandwidth=\"10\"/>",
          "<networkInterface name=\"ni1\" nrInConnections=\"1\" inBandwidth=\"10\" nrOutConnections=\"0\" outBandwidth=\"0\"/>"})
        EXPECT_NE(usage.find(expected), std::string::npos) << expected << "\n" << usage;
}

// A claim above the capacity must give a free amount of 0. A plain unsigned subtraction would wrap
// around to a huge value instead, and everything would seem to fit.
TEST_F(MappingFixture, UsageClaimingMoreThanAResourceHoldsLeavesNothingFree)
{
    auto b = m.readMappingString(mappingDoc(
        "<resourceUsage><tile name=\"t0\"><memory name=\"dmem0\" size=\"600\"/>"
        "<networkInterface name=\"ni0\" nrInConnections=\"5\" inBandwidth=\"0\" nrOutConnections=\"0\" "
        "outBandwidth=\"0\"/></tile></resourceUsage>"));
    MemoryBinding *mb0 = plattest::tileBinding(*b, "t0")->getMemoryBinding();
    Memory *dmem0 = m.arch->getTile("t0")->getMemory("dmem0");
    EXPECT_EQ(mb0->getAvailableMemorySize(s1, dmem0), 0u);
    Actor *a = m.actor("s1", "a");
    // The instruction need fits imem0, the data need nowhere.
    EXPECT_FALSE(mb0->addActor(s1, a, a->getProcessorType("arm")));
    // Adding an actor is all or nothing: although the instruction part has room, the failed data
    // part must leave no trace of the actor in the binding.
    EXPECT_FALSE(mb0->hasActor(s1, a));

    NetworkInterfaceBinding *ni0 = plattest::niBinding(*b, "t0");
    EXPECT_EQ(ni0->getAvailableNrInConnections(s1), 0u);
    // The usage claims no incoming bandwidth on ni0, so with a demand of just 1 it is the number
    // of connections that makes the channel fail.
    b->getConstraints()->getConstraints(s1)->getConstraints(m.channel("s1", "ba"))->setBandwidth(1);
    EXPECT_FALSE(ni0->addInChannel(s1, m.channel("s1", "ba")));
}

TEST_F(MappingFixture, CloneWritesTheSameMapping)
{
    auto b = m.readMappingFile(testutil::dataPath("platform/mapping-full.xml"));
    // The caller owns the clone and supplies its identity. The id is new, but the name repeats the
    // original's, because the name is written out and the texts are compared below.
    std::unique_ptr<PlatformBinding> c(b->clone(GraphComponent(nullptr, 3, "initial")));
    EXPECT_EQ(c->getId(), 3u);
    EXPECT_EQ(writeMapping(*c), writeMapping(*b));
    EXPECT_EQ(c->getApplicationGraph(), b->getApplicationGraph());
    // The tile bindings must point back to the clone. A pointer copied from the original would
    // lead into the wrong binding, and would dangle once the original is gone.
    EXPECT_EQ(c->getTileBindings()[0]->getPlatformBinding(), c.get());
    EXPECT_NE(c->getConstraints(), b->getConstraints());

    // The clone shares nothing that changes.
    std::string before = writeMapping(*b);
    // One change is made in each kind of part: processor, constraints, memory, network interface
    // and connection. A part still shared with the original would alter the original's text too.
    ProcessorBinding *cp1 = plattest::processorBinding(*c, "t1");
    cp1->addActor(s2, m.actor("s2", "a"));
    cp1->allocateTimeSlice(s2, 3);
    cp1->setWheelsizeUsedForOtherGraphs(2);
    c->getConstraints()->getConstraints(s2)->getConstraints(m.channel("s2", "ab"))->setDelay(9);
    plattest::tileBinding(*c, "t0")->getMemoryBinding()->removeActor(s1, m.actor("s1", "a"));
    plattest::niBinding(*c, "t0")->removeOutChannel(s1, m.channel("s1", "ab"));
    c->getConnectionBindings()[0]->removeChannel(s1, m.channel("s1", "ab"));
    EXPECT_EQ(writeMapping(*b), before);
    // Guards the check above it: if the changes had no effect on the clone, an unchanged original
    // would prove nothing.
    EXPECT_NE(writeMapping(*c), before);
}

TEST_F(MappingFixture, EmptyBindingListsEveryResourceInEveryScenario)
{
    auto b = m.newBinding("x");
    std::string w = writeMapping(*b);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(w.rfind("<mapping name=\"x\" appGraph=\"app2\" archGraph=\"arch2\"><scenario name=\"s1\"><tile name=\"t0\">", 0),
              0u);
    for (const char *scenario : {"s1", "s2"})
        EXPECT_NE(w.find(std::string("<scenario name=\"") + scenario + "\">"), std::string::npos);
    // The last connection is directly followed by the constraints and the end of the scenario,
    // which fixes the writing order. The constraints element is written even when it is empty.
    EXPECT_NE(w.find("<connection name=\"c10\"/><constraints/></scenario>"), std::string::npos);
    EXPECT_NE(w.find("<resourceUsage><tile name=\"t0\"><processor name=\"p0\"><arbitration timeslice=\"0\"/>"),
              std::string::npos);

    // One tile, no connections: one tile and one constraints element each.
    auto arch = plattest::readArchString("<ryvo type=\"fsmsadf\"><architectureGraph name=\"one\"><tile name=\"T\"/>"
                                         "</architectureGraph></ryvo>");
    // The binding receives plain pointers while the architecture and application stay owned
    // outside it. The architecture is declared first and so outlives the binding.
    PlatformBinding one(GraphComponent(nullptr, 0), arch.get(), m.app.get(), true);
    EXPECT_EQ(writeMapping(one),
              "<mapping name=\"\" appGraph=\"app2\" archGraph=\"one\"><scenario name=\"s1\"><tile name=\"T\"/>"
              "<constraints/></scenario><scenario name=\"s2\"><tile name=\"T\"/><constraints/></scenario>"
              "<resourceUsage><tile name=\"T\"/></resourceUsage></mapping>");
}

TEST_F(MappingFixture, ScenarioElements)
{
    // Without a name the binding keeps the name it was built with.
    auto unnamed = m.readMappingString(mappingDoc("", ""));
    // With both arguments empty the mapping element has no name attribute at all, which is not the
    // same as an empty name in the text.
    EXPECT_EQ(unnamed->getName(), "");
    EXPECT_FALSE(unnamed->isInitial());

    // Two elements of one scenario read into it; the default scenario is
    // read but never written; a usage before the scenarios is read after
    // them, so p0's slice of 8 fits although the usage claims 5.
    auto b = m.readMappingString(mappingDoc(
        "<resourceUsage><tile name=\"t0\"><processor name=\"p0\"><arbitration timeslice=\"5\"/></processor></tile>"
        "</resourceUsage>"
        "<scenario name=\"s1\"><tile name=\"t0\"><processor name=\"p0\"><actor name=\"a\"/></processor></tile></scenario>"
        "<scenario name=\"s1\"><tile name=\"t0\"><processor name=\"p0\"><actor name=\"b\"/>"
        "<arbitration timeslice=\"8\"/></processor></tile></scenario>"
        "<scenario name=\"_default_\"><tile name=\"t1\"><processor name=\"p1\"><arbitration timeslice=\"2\"/>"
        "</processor></tile></scenario>"));
    // Had the usage been applied first, p0 would have had only 10 - 5 = 5 left and the slice of 8
    // would have been dropped.
    ProcessorBinding *p0 = plattest::processorBinding(*b, "t0");
    EXPECT_TRUE(p0->hasActor(s1, m.actor("s1", "a")));
    EXPECT_TRUE(p0->hasActor(s1, m.actor("s1", "b")));
    EXPECT_EQ(p0->getAllocatedTimeSlice(s1), 8);
    EXPECT_EQ(p0->getWheelsizeUsedForOtherGraphs(), 5);
    // The default scenario is taken from the application graph. Its slice is really held in the
    // binding, so its absence from the text below is the writer's choice and not a failed read.
    EXPECT_EQ(plattest::processorBinding(*b, "t1")->getAllocatedTimeSlice(m.app->getDefaultScenario()), 2);
    EXPECT_EQ(writeMapping(*b).find("_default_"), std::string::npos);
}

TEST_F(MappingFixture, ReaderErrors)
{
    // Messages are compared in full, so a change to the wording in the reader has to be repeated
    // in this table.
    struct Case
    {
        // Goes inside a named mapping element, so each entry holds only the part that triggers the
        // error.
        const char *body;
        const char *message;
    } cases[] = {
        {"<scenario/>", "Scenario has no name identifier."},
        {"<scenario name=\"s9\"/>", "Graph does not contain a scenario with name 's9'."},
        {"<scenario name=\"s1\"><tile/></scenario>", "Tile has no name identifier."},
        {"<scenario name=\"s1\"><tile name=\"t9\"/></scenario>",
         "Platfrom graph does not contain a connection with name 't9'."},
        {"<scenario name=\"s1\"><connection/></scenario>", "Connection has no name identifier."},
        {"<scenario name=\"s1\"><connection name=\"c9\"/></scenario>",
         "Platfrom graph does not contain a connection with name 'c9'."},
        {"<scenario name=\"s1\"><constraints><channelConstraints/></constraints></scenario>",
         "channelConstraints has no name identifier."},
        {"<resourceUsage><tile/></resourceUsage>", "Tile has no name identifier."},
        {"<resourceUsage><connection name=\"c9\"/></resourceUsage>",
         "Platfrom graph does not contain a connection with name 'c9'."},
        {"<resourceUsage><connection/></resourceUsage>", "Connection has no name identifier."},
        // The default scenario has no scenario graph to find actors in.
        {"<scenario name=\"_default_\"><tile name=\"t0\"><processor name=\"p0\"><actor name=\"a\"/></processor></tile>"
         "</scenario>",
         "Scenario '_default_' has no scenario graph."},
    };
    // All the cases read against the same model, and the body is printed on failure to show which
    // entry went wrong.
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { m.readMappingString(mappingDoc(c.body)); }), c.message) << c.body;
}

TEST_F(MappingFixture, LookupsCompareIdentity)
{
    auto b = m.newBinding();
    // This second graph reuses the names t0 and c01, which do have bindings in the model. A lookup
    // by name would find those, while a lookup by identity has to throw.
    PlatformGraph other;
    Tile *t = other.createTile("t0");
    Connection *k = other.createConnection("c01");
    EXPECT_EQ(errorOf([&] { b->getTileBinding(t); }), "Tile 't0' has no binding.");
    EXPECT_EQ(errorOf([&] { b->getConnectionBinding(k); }), "Connection 'c01' has no binding.");
    // An actor that isn't bound yet is a normal state and gives null, unlike an unknown tile or
    // connection, which is an error.
    EXPECT_EQ(b->getProcessorBinding(s1, m.actor("s1", "a")), nullptr);
    EXPECT_EQ(b->getTileBinding(m.arch->getTile("t1")), b->getTileBindings()[1].get());
}
