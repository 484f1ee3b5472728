// Static-order schedules: insertion and the periodic start, walking,
// reading and writing, minimising and rebinding.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"
#include "fsmsadf/resource_allocation/scheduling/static_order/static_order_schedule.h"
#include "tests/fsmsadf/resource_allocation/platform/platform_test_util.h"

using namespace FSMSADF;
using apptest::errorOf;

namespace
{

// The helpers let a test state a schedule as a string of one-letter actor names plus the index
// where the periodic part begins, and compare the result in the same form. Entries before that
// index are the transient part, run once; -1 means that there is no periodic part. All names are
// resolved in the scenario graph of s1, which belongs to the model and has to outlive the
// schedules, since their entries point to its actors.
struct ScheduleFixture : public ::testing::Test
{
    plattest::TwoTileModel m;
    ScenarioGraph *g = m.scenario("s1")->getScenarioGraph();
    Actor *a = g->getActor("a");
    Actor *b = g->getActor("b");

    // A schedule of the actors named by the letters, with the given start.
    StaticOrderSchedule make(const std::string &names, int start)
    {
        StaticOrderSchedule s;
        for (char n : names)
            s.appendActor(g->getActor(CString(n)));
        // Set after the entries and without a range check, so tests can also build schedules whose
        // start lies outside them, such as 3 for "abb".
        s.setStartOfPeriodicRegime(start);
        return s;
    }

    static std::string names(const StaticOrderSchedule &s)
    {
        std::string r;
        for (const StaticOrderScheduleEntry &e : s)
            r += e.getActor()->getName();
        return r;
    }

    StaticOrderSchedule read(const std::string &states)
    {
        CXmlDocumentPtr doc = apptest::loadString("<schedule>" + states + "</schedule>");
        CXmlNodePtr root(CGetRootNode(doc.get()));
        StaticOrderSchedule s;
        s.readXML(g, root.get());
        return s;
    }

    static std::string written(const StaticOrderSchedule &s)
    {
        CXmlNodePtr node(CNewNode("schedule"));
        s.writeXML(node.get());
        return plattest::canonical(node.get());
    }
};

} // namespace

TEST_F(ScheduleFixture, EmptySchedule)
{
    StaticOrderSchedule s;
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.getLastIndex(), -1);
    EXPECT_EQ(s.getStartOfPeriodicRegime(), -1);
    EXPECT_EQ(written(s), "<schedule/>");
    // An empty schedule is left as it is, although it has no periodic regime, which is an error
    // for a schedule with entries.
    s.minimize();
    EXPECT_TRUE(s.isEmpty());
}

TEST_F(ScheduleFixture, WalkingTheEntries)
{
    StaticOrderSchedule s = make("abb", -1);
    EXPECT_EQ(s.next(0), 1);
    EXPECT_TRUE(s.isLast(2));
    // The successor of the last entry is the start of the periodic regime: -1 while there is none,
    // then 1 once it is set. Going backwards does not wrap, so the first entry has no predecessor
    // even in a periodic schedule.
    EXPECT_EQ(s.next(2), -1);
    s.setStartOfPeriodicRegime(1);
    EXPECT_EQ(s.next(2), 1);
    EXPECT_FALSE(s.isPeriodicFromStart());
    EXPECT_EQ(s.previous(0), -1);
    EXPECT_EQ(s.previous(2), 1);
    // An index outside the entries, on either side, gives the end iterator, which must be compared
    // before it is dereferenced.
    EXPECT_TRUE(s.getEntry(-1) == s.end());
    EXPECT_TRUE(s.getEntry(3) == s.end());
    EXPECT_EQ(s.getEntry(1)->getActor(), b);
}

TEST_F(ScheduleFixture, InsertingMovesTheStartOnlyWhenStrictlyBeforeIt)
{
    // With start 2, inserting at 1 pushes the first periodic entry to 3. Inserting at 2 keeps the
    // start, so the new entry itself becomes the first periodic one. A start of -1 is no index and
    // must not be moved.
    struct Case
    {
        int start;
        int position; // -1: the end position
        int expectedStart;
    } cases[] = {{2, 1, 3}, {2, 2, 2}, {2, 3, 2}, {2, -1, 2}, {-1, 0, -1}};
    for (const Case &c : cases)
    {
        StaticOrderSchedule s = make("abab", c.start);
        auto pos = c.position < 0 ? s.end() : s.begin() + c.position;
        auto inserted = s.insertEntry(pos, b);
        EXPECT_EQ(inserted->getActor(), b);
        EXPECT_EQ(s.size(), 5u);
        EXPECT_EQ(s.getStartOfPeriodicRegime(), c.expectedStart) << c.start << " " << c.position;
    }
}

TEST_F(ScheduleFixture, ReadingTheStartMarks)
{
    // Only the exact text "true" marks the start; "True" and "1" are ignored without an error.
    // When several states are marked, the last one wins, here index 2.
    struct Case
    {
        const char *marks[3];
        int start;
    } cases[] = {
        {{"", "true", ""}, 1},
        {{"", "True", ""}, -1},
        {{"", "1", ""}, -1},
        {{"true", "", "true"}, 2},
    };
    for (const Case &c : cases)
    {
        std::string states;
        const char *actors = "bab";
        for (int i = 0; i < 3; i++)
        {
            states += std::string("<state actor=\"") + actors[i] + "\"";
            if (*c.marks[i])
                states += std::string(" startOfPeriodicRegime=\"") + c.marks[i] + "\"";
            states += "/>";
        }
        StaticOrderSchedule s = read(states + "<other/>");
        EXPECT_EQ(names(s), "bab");
        EXPECT_EQ(s.getStartOfPeriodicRegime(), c.start);
    }
}

TEST_F(ScheduleFixture, WritingAndReaderErrors)
{
    EXPECT_EQ(written(make("ab", 1)),
              "<schedule><state actor=\"a\"/><state actor=\"b\" startOfPeriodicRegime=\"true\"/></schedule>");
    EXPECT_EQ(written(make("ab", -1)), "<schedule><state actor=\"a\"/><state actor=\"b\"/></schedule>");

    EXPECT_EQ(errorOf([&] { read("<state actor=\"a\"/><state/>"); }), "Static-order schedule state has no actor.");
    EXPECT_EQ(errorOf([&] { read("<state actor=\"q\"/>"); }), "Graph 'g' has no actor with name 'q'.");

    StaticOrderSchedule s = make("a", 0);
    // Appending an entry without an actor is accepted; the error only comes when the schedule is
    // written, as there is no name to write.
    s.appendActor(nullptr);
    std::string e = errorOf([&] { written(s); });
    // The message starts with the source position, so only its fixed beginning and its text are
    // compared. The line number between them may change freely.
    EXPECT_EQ(e.rfind("fsmsadf/resource_allocation/scheduling/static_order/static_order_schedule:", 0), 0u) << e;
    EXPECT_NE(e.find(": State not associated with an actor."), std::string::npos) << e;
}

TEST_F(ScheduleFixture, Minimizing)
{
    // First the periodic part is cut to its shortest repeating unit, then whole units are removed
    // from the end of the transient part. For "ababab" from 2, abab becomes ab and the transient
    // ab goes too, leaving start 0. For "abb" from 2, the transient ab loses its b, giving "ab"
    // from 1. "babab" keeps its leading b, which is only part of a unit, and "abaab" keeps its
    // transient part because it ends in ba, not ab.
    struct Case
    {
        const char *entries;
        int start;
        const char *minimized;
        int minimizedStart;
    } cases[] = {
        {"ababab", 2, "ab", 0},
        {"babab", 1, "bab", 1},
        {"aba", 0, "aba", 0},
        {"aaa", 0, "a", 0},
        {"abb", 2, "ab", 1},
        {"abaab", 3, "abaab", 3},
    };
    for (const Case &c : cases)
    {
        StaticOrderSchedule s = make(c.entries, c.start);
        s.minimize();
        EXPECT_EQ(names(s), c.minimized) << c.entries << " from " << c.start;
        EXPECT_EQ(s.getStartOfPeriodicRegime(), c.minimizedStart) << c.entries << " from " << c.start;
    }

    // A start equal to the number of entries leaves no periodic entries, and is rejected just like
    // -1.
    for (int start : {-1, 3})
    {
        StaticOrderSchedule s = make("abb", start);
        std::string e = errorOf([&] { s.minimize(); });
        EXPECT_EQ(e.rfind("fsmsadf/resource_allocation/scheduling/static_order/static_order_schedule:", 0), 0u) << e;
        EXPECT_NE(e.find(": No periodic regime in the schedule"), std::string::npos) << e;
    }
}

TEST_F(ScheduleFixture, ActorCountsIncludeTheTransientPart)
{
    StaticOrderSchedule::ActorCounts counts = make("bab", 1).getActorCounts();
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[a], 1u);
    EXPECT_EQ(counts[b], 2u);
}

TEST_F(ScheduleFixture, RebindMovesToNamesakesAndDropsTheRest)
{
    // The clone has actors of the same names but as objects of its own, which is what rebinding
    // looks for. Taking a out of it leaves entries without a namesake.
    std::unique_ptr<Graph> other(m.app->clone(GraphComponent(nullptr, 0)));
    ScenarioGraph *og = other->getScenario("s1")->getScenarioGraph();
    std::unique_ptr<Actor> removed = og->removeActor("a");

    // Both a entries lie before the start, and each one dropped moves it down by one: 3, 2, 1.
    StaticOrderSchedule s = make("abab", 3);
    s.rebind(og);
    EXPECT_EQ(names(s), "bb");
    EXPECT_EQ(s.getStartOfPeriodicRegime(), 1);
    // Names are equal in both graphs, so only the pointer shows that the entry has moved to the
    // other graph.
    EXPECT_EQ(s[0].getActor(), og->getActor("b"));

    // Removing the entry at the start makes its successor the first
    // periodic entry.
    StaticOrderSchedule t = make("bab", 1);
    t.rebind(og);
    EXPECT_EQ(names(t), "bb");
    EXPECT_EQ(t.getStartOfPeriodicRegime(), 1);
}

TEST_F(ScheduleFixture, IterationsPerPeriod)
{
    // Repetition vector (1, 1): a periodic part of four entries holds two
    // iterations.
    EXPECT_EQ(make("abab", 0).getNrIterationsPerPeriod(g, m.scenario("s1")), 2);
    EXPECT_EQ(make("babab", 1).getNrIterationsPerPeriod(g, m.scenario("s1")), 2);
    EXPECT_EQ(make("ab", 0).getNrIterationsPerPeriod(g, m.scenario("s1")), 1);

    // Inconsistent rates give a repetition vector of zeros: a sum of 0.
    a->getPort("o")->setRate(m.scenario("s2"), 2);
    // A sum of zero cannot divide the four periodic entries, so the answer falls back to one
    // iteration.
    EXPECT_EQ(make("abab", 0).getNrIterationsPerPeriod(g, m.scenario("s2")), 1);
}
