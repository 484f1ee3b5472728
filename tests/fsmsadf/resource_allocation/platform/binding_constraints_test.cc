// Binding constraints: buffer locations and size vectors, the per-channel
// record, the lookups that create what is missing, the constraints element
// and copies for another graph.
#include <gtest/gtest.h>

#include <climits>

#include "tests/fsmsadf/base/app_test_util.h"
#include "fsmsadf/resource_allocation/platform/binding_constraints.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

// The constraints of s1 read from the text of a constraints element.
struct ConstraintsFixture : public ::testing::Test
{
    // Declared first because s1 and ab below are looked up in m while the fixture is built; moving
    // it below them would use it before it exists.
    plattest::TwoTileModel m;
    GraphBindingConstraints constraints;
    Scenario *s1 = m.scenario("s1");
    Channel *ab = m.channel("s1", "ab");

    // Fills the fixture's constraints and hands back the record of ab. The lookup creates a record
    // that is missing, so a non-null result does not prove that the text named ab.
    ChannelBindingConstraints *read(const std::string &constraintsXml)
    {
        CXmlDocumentPtr doc = apptest::loadString(constraintsXml);
        CXmlNodePtr root(CGetRootNode(doc.get()));
        constraints.readXML(s1, root.get());
        return constraints.getConstraints(s1)->getConstraints(ab);
    }

    // Writing goes through the same creating lookup as reading, so a call for a new scenario
    // leaves an empty record behind and changes what hasConstraints answers afterwards.
    std::string written(Scenario *s)
    {
        CXmlNodePtr node(CNewNode("constraints"));
        constraints.writeXML(s, node.get());
        return plattest::canonical(node.get());
    }
};

} // namespace

TEST(BufferLocation, TextsAndNumbers)
{
    EXPECT_EQ(BufferLocation("src").getValue(), 0);
    EXPECT_EQ(BufferLocation("dst").getValue(), 1);
    // Matching is exact and case-sensitive, and there is no error for an unknown text: "Src" and
    // "" both fall back to 2, the same as "mem".
    for (const char *other : {"mem", "", "Src", "DST", "memory"})
        EXPECT_EQ(BufferLocation(other).getValue(), 2) << other;
    EXPECT_EQ(BufferLocation(0).toString(), "src");
    EXPECT_EQ(BufferLocation(1).toString(), "dst");
    // The fallback holds for numbers too: 7 is neither 0 nor 1, so it prints as "mem".
    EXPECT_EQ(BufferLocation(7).toString(), "mem");
    EXPECT_EQ(BufferLocation::toCString(BufferLocation("dst")), "dst");
    EXPECT_TRUE(BufferLocation("x") == BufferLocation(2));
}

TEST(BufferSizeVector, GrowsOnAccessBeyondItsEnd)
{
    BufferSizeVector v;
    // Even a read grows the vector: index 0 of an empty one yields 0 and leaves the size at 1.
    // Code that wants the size must ask before it indexes.
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v.size(), 1u);
    // Writing index 2 extends the size from 1 to 3, and the skipped index 1 is filled with 0.
    v[2] = 7;
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1], 0u);
    EXPECT_EQ(v[2], 7u);
    EXPECT_EQ(v.size(), 3u);
}

TEST_F(ConstraintsFixture, UnsetValuesThrowAndCloneCopiesOnlyWhatIsSet)
{
    ChannelBindingConstraints c(ab);
    // The getters throw instead of returning a default, so a caller must ask the matching has
    // method first or be ready for the error.
    EXPECT_EQ(errorOf([&] { c.getBufferSize(); }), "Channel 'ab' has no buffer size.");
    EXPECT_EQ(errorOf([&] { c.getBandwidth(); }), "Channel 'ab' has no bandwidth.");
    EXPECT_EQ(errorOf([&] { c.getDelay(); }), "Channel 'ab' has no delay.");

    // With the delay alone set, the clone has to carry the 3 and still report the other two as
    // unset, not as set to some default. The clone describes the channel it is given, here ba.
    c.setDelay(3);
    Channel *ba = m.channel("s1", "ba");
    std::unique_ptr<ChannelBindingConstraints> copy(c.clone(ba));
    EXPECT_EQ(copy->getChannel(), ba);
    EXPECT_TRUE(copy->hasDelay());
    EXPECT_EQ(copy->getDelay(), 3);
    EXPECT_FALSE(copy->hasBufferSize());
    EXPECT_FALSE(copy->hasBandwidth());
}

TEST_F(ConstraintsFixture, LookupsCreateEmptyRecordsThatAreWritten)
{
    // Asking with hasConstraints creates nothing, so it is asked before the lookup that does.
    EXPECT_FALSE(constraints.hasConstraints(s1));
    ChannelBindingConstraints *c = constraints.getConstraints(s1)->getConstraints(ab);
    EXPECT_TRUE(constraints.hasConstraints(s1));
    EXPECT_TRUE(constraints.getConstraints(s1)->hasConstraints(ab));
    EXPECT_FALSE(c->hasBufferSize() || c->hasBandwidth() || c->hasDelay());
    // A record without values is still written, as an element without children. A lookup made just
    // to inspect a channel therefore shows up in the output.
    EXPECT_EQ(written(s1), "<constraints><channelConstraints name=\"ab\"/></constraints>");
    // Writing a scenario never seen creates its empty record.
    EXPECT_EQ(written(m.scenario("s2")), "<constraints/>");
    EXPECT_TRUE(constraints.hasConstraints(m.scenario("s2")));
}

TEST_F(ConstraintsFixture, ReadingBufferSizes)
{
    // A missing attribute reads as UINT_MAX, while text that is no number reads as 0. The prefix
    // picks the base: "0x10" is 16 and "010" is octal, so 8.
    struct Case
    {
        const char *bufferSize;
        unsigned int src, dst, mem;
    } cases[] = {
        {"<bufferSize/>", UINT_MAX, UINT_MAX, UINT_MAX},
        {"<bufferSize mem=\"5\"/>", UINT_MAX, UINT_MAX, 5},
        {"<bufferSize src=\"0x10\" dst=\"010\" mem=\"x\"/>", 16, 8, 0},
    };
    // The rows share one record, so each read also has to replace what the row before it left.
    for (const Case &c : cases)
    {
        ChannelBindingConstraints *r =
            read(std::string("<constraints><channelConstraints name=\"ab\">") + c.bufferSize +
                 "</channelConstraints></constraints>");
        ASSERT_TRUE(r->hasBufferSize()) << c.bufferSize;
        BufferSizeVector v = r->getBufferSize();
        // Checked before the indexing below, which would itself stretch a shorter vector to 3
        // entries and hide the difference.
        EXPECT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0], c.src) << c.bufferSize;
        EXPECT_EQ(v[1], c.dst) << c.bufferSize;
        EXPECT_EQ(v[2], c.mem) << c.bufferSize;
    }
}

TEST_F(ConstraintsFixture, WrittenConstraintsReadBack)
{
    ChannelBindingConstraints *c = constraints.getConstraints(s1)->getConstraints(ab);
    BufferSizeVector v;
    // Index 2 comes first and makes all three entries at once; the order of the assignments does
    // not matter, as the index alone tells src (0), dst (1) and mem (2) apart.
    v[2] = 3;
    v[0] = 1;
    v[1] = 2;
    c->setBufferSize(v);
    // Written with six significant digits, so 1.2345678 comes back as 1.23457 and a round trip is
    // not exact for bandwidths. The buffer sizes and the negative delay survive unchanged.
    c->setBandwidth(1.2345678);
    c->setDelay(-4);
    std::string w = written(s1);
    EXPECT_EQ(w, "<constraints><channelConstraints name=\"ab\"><bufferSize mem=\"3\" src=\"1\" dst=\"2\"/>"
                 "<bandwidth min=\"1.23457\"/><delay min=\"-4\"/></channelConstraints></constraints>");

    // A fresh object, so that the values compared below can have come from the text alone.
    GraphBindingConstraints back;
    CXmlDocumentPtr doc = apptest::loadString(w);
    CXmlNodePtr root(CGetRootNode(doc.get()));
    back.readXML(s1, root.get());
    ChannelBindingConstraints *r = back.getConstraints(s1)->getConstraints(ab);
    EXPECT_EQ(r->getBufferSize(), c->getBufferSize());
    EXPECT_DOUBLE_EQ(r->getBandwidth(), 1.23457);
    EXPECT_EQ(r->getDelay(), -4);
}

TEST_F(ConstraintsFixture, LaterElementsForOneChannelReplaceEarlierValues)
{
    // The unknown element x is skipped. No bandwidth is set at the end, since the one bandwidth
    // element has no min.
    ChannelBindingConstraints *r = read("<constraints><x/><channelConstraints name=\"ab\"><delay min=\"1\"/>"
                                        "<bandwidth/></channelConstraints><channelConstraints name=\"ab\">"
                                        "<delay min=\"2\"/></channelConstraints></constraints>");
    EXPECT_EQ(r->getDelay(), 2);
    EXPECT_FALSE(r->hasBandwidth());
    EXPECT_EQ(constraints.getConstraints(s1)->getChannelConstraints().size(), 1u);
}

TEST_F(ConstraintsFixture, ReaderErrors)
{
    EXPECT_EQ(errorOf([&] { read("<constraints><channelConstraints/></constraints>"); }),
              "channelConstraints has no name identifier.");
    EXPECT_EQ(errorOf([&] { read("<constraints><channelConstraints name=\"zz\"/></constraints>"); }),
              "Graph 'g' has no channel with name 'zz'.");
    // The default scenario runs no scenario graph, so it has no channels.
    EXPECT_EQ(errorOf([&] {
                  // The read helper is bound to s1, so the default scenario needs its own parse
                  // here.
                  CXmlDocumentPtr doc =
                      apptest::loadString("<constraints><channelConstraints name=\"ab\"/></constraints>");
                  CXmlNodePtr root(CGetRootNode(doc.get()));
                  constraints.readXML(m.app->getDefaultScenario(), root.get());
              }),
              "Scenario '_default_' has no scenario graph.");
}

TEST_F(ConstraintsFixture, CloneForAnotherGraphMatchesByName)
{
    ChannelBindingConstraints *c = read("<constraints><channelConstraints name=\"ab\"><bandwidth min=\"2.5\"/>"
                                        "</channelConstraints><channelConstraints name=\"ba\"/></constraints>");
    (void)c;
    // Gives s2 an empty record, so that the copy has to carry over scenarios without any channel
    // as well.
    constraints.getConstraints(m.scenario("s2"));
    std::unique_ptr<Graph> other(m.app->clone(GraphComponent(nullptr, 0)));
    std::unique_ptr<GraphBindingConstraints> copy(constraints.clone(other.get()));

    Scenario *os1 = other->getScenario("s1");
    // These checks come before the getConstraints calls on the copy, which would create a missing
    // record and make the later comparisons meaningless.
    ASSERT_TRUE(copy->hasConstraints(os1));
    ASSERT_TRUE(copy->hasConstraints(other->getScenario("s2")));
    EXPECT_FALSE(copy->hasConstraints(s1));
    Channel *oab = os1->getScenarioGraph()->getChannel("ab");
    ASSERT_TRUE(copy->getConstraints(os1)->hasConstraints(oab));
    // The copied record must point at the channel of the cloned graph; a pointer to the original
    // ab would tie the copy to the graph it was made to leave.
    EXPECT_EQ(copy->getConstraints(os1)->getConstraints(oab)->getChannel(), oab);
    EXPECT_DOUBLE_EQ(copy->getConstraints(os1)->getConstraints(oab)->getBandwidth(), 2.5);
    EXPECT_FALSE(copy->getConstraints(os1)->getConstraints(os1->getScenarioGraph()->getChannel("ba"))->hasBandwidth());

    // A scenario the target lacks makes the copy fail with its lookup.
    Graph empty;
    EXPECT_EQ(errorOf([&] { std::unique_ptr<GraphBindingConstraints> x(constraints.clone(&empty)); }),
              "Graph does not contain a scenario with name 's1'.");
}
