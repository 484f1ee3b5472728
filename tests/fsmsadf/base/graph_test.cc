// The application graph: default scenario, lookups, copies and their
// independence, the order of scenarios, persistent tokens, replacing
// scenario graphs.
#include <gtest/gtest.h>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using namespace apptest;

TEST(Graph, NewGraphHasOnlyItsDefaultScenario)
{
    Graph g;
    // The default scenario is kept apart from the set: the set is empty, yet the lookup by name
    // further down finds "_default_".
    EXPECT_TRUE(g.getScenarios().empty());
    EXPECT_TRUE(g.getScenarioGraphs().empty());
    EXPECT_EQ(g.getFSM(), nullptr);
    EXPECT_EQ(g.getThroughputConstraint(), 0);
    Scenario *d = g.getDefaultScenario();
    EXPECT_EQ(g.getScenario("_default_"), d);
    EXPECT_EQ(d->getId(), 0u);
    EXPECT_EQ(d->getGraph(), &g);
    EXPECT_EQ(d->getScenarioGraph(), nullptr);
    // Both lookups throw for an unknown name and never return null, so callers need no null check
    // but must expect the error.
    EXPECT_EQ(errorOf([&] { g.getScenario("s"); }), "Graph does not contain a scenario with name 's'.");
    EXPECT_EQ(errorOf([&] { g.getScenarioGraph("x"); }), "Graph does not contain a scenario graph with name 'x'.");

    std::unique_ptr<Graph> read = readGraphFile(testutil::dataPath("appgraph/minimal.xml"));
    Scenario *first = *read->getScenarios().begin();
    // The first scenario read gets id 0, the same as the default scenario. An id therefore does
    // not tell these two apart, which is why the next check compares pointers.
    EXPECT_EQ(first->getId(), 0u);
    EXPECT_NE(first, read->getDefaultScenario());
}

TEST(Graph, CopyAsKeepsOwnValuesOnly)
{
    std::unique_ptr<Graph> g = readGraphFile(testutil::dataPath("appgraph/full.xml"));
    GraphComponent parent(nullptr, 3, "p");
    // Parent and id come from the argument, while the name is kept from the source: "ignored"
    // never shows up and the copy is still "codec".
    std::unique_ptr<Graph> c(g->copyAs(GraphComponent(&parent, 7, "ignored")));
    EXPECT_EQ(c->getName(), "codec");
    EXPECT_EQ(c->getParent(), &parent);
    EXPECT_EQ(c->getId(), 7u);
    EXPECT_DOUBLE_EQ(c->getThroughputConstraint(), 0.0125);
    // Scenarios, scenario graphs and the FSM stay behind. The throughput constraint is a plain
    // value of the graph and is carried over.
    EXPECT_TRUE(c->getScenarios().empty());
    EXPECT_TRUE(c->getScenarioGraphs().empty());
    EXPECT_EQ(c->getFSM(), nullptr);
    // The shell makes a default scenario of its own, so values stored under the source's default
    // scenario cannot be looked up with this one.
    EXPECT_NE(c->getDefaultScenario(), g->getDefaultScenario());
}

// A copy is written exactly as the original and shares no model object
// with it; only the memory-need records are shared.
TEST(Graph, CloneAndCopyConstructorAreDeepCopies)
{
    std::unique_ptr<Graph> g = readGraphFile(testutil::dataPath("appgraph/full.xml"));
    GraphComponent parent(nullptr, 9, "p");
    std::unique_ptr<Graph> clone(g->clone(GraphComponent(&parent, 4)));
    // The copy is made from the clone and not from the original, so anything the clone lost would
    // be missing here too.
    Graph copy(*clone);
    EXPECT_EQ(writeGraph(*clone), writeGraph(*g));
    EXPECT_EQ(writeGraph(copy), writeGraph(*g));
    EXPECT_EQ(clone->getParent(), &parent);
    // The copy constructor takes over neither parent nor id: the clone has parent p and id 4, the
    // copy has no parent and id 0.
    EXPECT_EQ(copy.getParent(), nullptr);
    EXPECT_EQ(copy.getId(), 0u);

    for (const Graph *c : {static_cast<const Graph *>(clone.get()), static_cast<const Graph *>(&copy)})
    {
        // Walks the original's set in step with the copy's. This pairs the right scenarios only
        // because copies keep the creation order.
        auto orig = g->getScenarios().begin();
        for (Scenario *s : c->getScenarios())
        {
            EXPECT_NE(s, *orig);
            EXPECT_EQ(s->getName(), (*orig)->getName());
            EXPECT_EQ(s->getId(), (*orig)->getId());
            EXPECT_EQ(s->getGraph(), c);
            // Looking the graph up by name in the copy and comparing pointers shows that the
            // scenario was linked to the copied graph and does not still point into the original.
            EXPECT_EQ(s->getScenarioGraph(), c->getScenarioGraph(s->getScenarioGraph()->getName()));
            ++orig;
        }
        for (const auto &sg : c->getScenarioGraphs())
        {
            ScenarioGraph *osg = g->getScenarioGraph(sg->getName());
            EXPECT_NE(sg.get(), osg);
            EXPECT_EQ(sg->getGraph(), c);
            for (const auto &a : sg->getActors())
            {
                Actor *oa = osg->getActor(a->getName());
                EXPECT_NE(a.get(), oa);
                EXPECT_EQ(a->getScenarioGraph(), sg.get());
                for (const auto &p : a->getPorts())
                {
                    EXPECT_NE(p.get(), oa->getPort(p->getName()));
                    // The channel is dereferenced without a check, so each port in this data file
                    // has to be connected. Its owner must be the copied graph, or the copy would
                    // reach back into the original.
                    EXPECT_EQ(p->getChannel()->getScenarioGraph(), sg.get());
                }
            }
        }
        for (const auto &st : c->getFSM()->getStates())
            EXPECT_EQ(st->getScenario()->getGraph(), c);
    }

    Actor *dec = g->getScenarioGraph("main")->getActor("dec");
    Actor *cdec = clone->getScenarioGraph("main")->getActor("dec");
    // The values are stored per scenario object, so each side has to ask with its own "fast". The
    // two lookups then give the same record.
    EXPECT_EQ(cdec->getMemories(clone->getScenario("fast"), "dsp").front(),
              dec->getMemories(g->getScenario("fast"), "dsp").front());
}

TEST(Graph, CopyWithoutFsm)
{
    SmallModel m;
    Graph copy(m.g);
    // A graph without an FSM copies to one without an FSM; neither the copy constructor nor clone
    // may assume that there is one.
    EXPECT_EQ(copy.getFSM(), nullptr);
    EXPECT_EQ(copy.getName(), "app");
    std::unique_ptr<Graph> clone(m.g.clone(GraphComponent(nullptr, 0)));
    EXPECT_EQ(clone->getFSM(), nullptr);
}

// The set runs by creation of the scenario objects, not by id, name or
// address, and copies keep that order.
TEST(Graph, ScenariosVisitedInCreationOrder)
{
    SmallModel m;
    // The names and ids are chosen to go against creation order. Sorting by name would give "a b
    // s1 s2", and a gets the high id 99 only to show that changing an id does not move a scenario
    // in the set.
    m.addScenario("b", m.sg)->setId(0);
    m.addScenario("a", m.sg)->setId(99);
    auto names = [](const Graph &g) {
        std::string out;
        for (Scenario *s : g.getScenarios())
            out += std::string(s->getName()) + " ";
        return out;
    };
    EXPECT_EQ(names(m.g), "s1 s2 b a ");
    std::unique_ptr<Graph> clone(m.g.clone(GraphComponent(nullptr, 0)));
    EXPECT_EQ(names(*clone), "s1 s2 b a ");
    EXPECT_EQ(names(Graph(*clone)), "s1 s2 b a ");
}

TEST(Graph, PersistentTokens)
{
    Graph empty;
    // No scenario graph at all is an error, whereas a graph whose channels name no tokens gives an
    // empty list, as checked below.
    EXPECT_EQ(errorOf([&] { empty.getPersistentTokens(); }), "No scenario graphs found.");

    SmallModel m;
    Actor *a = m.sg->createActor();
    Actor *b = m.sg->createActor();
    Channel *c = m.sg->createChannel(a, b);
    EXPECT_TRUE(m.g.getPersistentTokens().empty());

    auto *other = new ScenarioGraph(GraphComponent(&m.g, 1, "other"));
    m.g.addScenarioGraph(other);
    Channel *d = other->createChannel(other->createActor(), other->createActor());
    c->setPersistentTokenNames(CStrings{"y", "x"});
    d->setPersistentTokenNames(CStrings{"x", "y"});
    // The first graph lists y, x and the second x, y. The order within a channel plays no part in
    // the match, and the result comes back as x, y.
    EXPECT_EQ(m.g.getPersistentTokens(), (CStrings{"x", "y"}));
    // Both graphs still have two names, so comparing the counts would not be enough: y is missing
    // here and z is new.
    d->setPersistentTokenNames(CStrings{"x", "z"});
    EXPECT_EQ(errorOf([&] { m.g.getPersistentTokens(); }), "Persistent initial tokens do not match in all scenarios.");
}

TEST(Graph, ReplaceScenarioGraphKeepsTheOldOneAlive)
{
    SmallModel m;
    // Kept so that the replaced scenario graph can be reached through one of its own actors after
    // the call.
    Actor *old = m.sg->createActor();
    auto *replacement = new ScenarioGraph(GraphComponent(&m.g, 1, "new"));
    m.g.replaceScenarioGraph(m.sg, replacement);
    // Both scenarios of the small model run "sg", so both have to be moved to the replacement, not
    // just the first one found.
    EXPECT_EQ(m.s1->getScenarioGraph(), replacement);
    EXPECT_EQ(m.s2->getScenarioGraph(), replacement);
    ASSERT_EQ(m.g.getScenarioGraphs().size(), 1u);
    EXPECT_EQ(m.g.getScenarioGraphs().front().get(), replacement);
    // Still alive (the sanitizer build reports a use after free otherwise).
    EXPECT_EQ(old->getScenarioGraph()->getName(), "sg");

    // An old graph that is not in the list: nothing re-pointed, new appended.
    auto *third = new ScenarioGraph(GraphComponent(&m.g, 2, "third"));
    m.g.replaceScenarioGraph(m.sg, third);
    EXPECT_EQ(m.s1->getScenarioGraph(), replacement);
    EXPECT_EQ(m.g.getScenarioGraphs().size(), 2u);

    // A replaced FSM stays alive as well.
    FSM *first = new FSM(GraphComponent(&m.g, 0));
    m.g.setFSM(first);
    m.g.setFSM(new FSM(GraphComponent(&m.g, 0)));
    // Reads through the first FSM after the second took its place, which needs the graph to keep
    // the replaced one.
    EXPECT_EQ(first->getGraph(), &m.g);
}

TEST(Graph, PrintDump)
{
    std::unique_ptr<Graph> g = readGraphFile(testutil::dataPath("appgraph/minimal.xml"));
    std::ostringstream out;
    g->print(out);
    std::string text = out.str();
    // The text is cut at the first "Scenario (", which does not match "ScenarioGraph (", so this
    // compares the graph's own header exactly. The checks after it only look for their part
    // somewhere in the dump.
    EXPECT_EQ(text.substr(0, text.find("Scenario (")), "Graph (app)\nid:        0\n\n");
    EXPECT_NE(text.find("Scenario (s)\nid:        0\ngraph:     g\n\n"), std::string::npos);
    EXPECT_NE(text.find("ScenarioGraph (g)\nid:        0\ntype:      t\n\nActor (a)\n"), std::string::npos);
    EXPECT_NE(text.find("FSM\ninitial state: s\nstate: q0\nscenario: s\ndestination: q0\n\n"), std::string::npos);
}
