// Scenario FSMs: the edge-labelled machine of an application FSM, its
// minimal form, the matrix-labelled machines and scenario synchronisation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fsmsadf/analysis/base/scenario_fsm.h"
#include "fsmsadf/base/actor.h"
#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/port.h"
#include "tests/fsmsadf/base/app_test_util.h"

namespace
{
// Builds small applications from XML text, or one machine by hand, runs the scenario FSM functions
// on them and compares edges, state labels, graph contents and error texts. application() parses
// the graph that most tests start from, and edgeTexts() flattens a machine into strings so that
// one assertion covers its edges and their order. The functions under test return raw pointers
// that the caller owns, so a result goes straight into a unique_ptr, or into delete where an error
// is expected. Matrix labels can point into a ScenarioMatrices object, which must then outlive the
// machine built from it.
typedef FSM::Labeled::FiniteStateMachine<unsigned int, CString> Machine;

// An application with scenarios s1 and s2 on one scenario graph (a -> b,
// `tokens` initial tokens) and the given FSM element.
std::unique_ptr<FSMSADF::Graph> application(const std::string &fsm, unsigned int tokens = 0,
                                            bool withChannel = true)
{
    // Without the channel element both ports stay unconnected, which is how the last test reaches
    // the error for a graph that has no channel.
    const std::string channel =
        withChannel ? "<channel name=\"c\" srcActor=\"a\" srcPort=\"p\" dstActor=\"b\" dstPort=\"q\" initialTokens=\"" +
                          std::to_string(tokens) + "\"/>"
                    : "";
    // Both scenarios name the same graph g and set no rates of their own, so lookups under s1 or
    // s2 give the port rates written here, 2 and 3.
    return apptest::readGraphString(apptest::appDocument(
        "<applicationGraph name=\"app\"><fsmsadf><scenariograph name=\"g\" type=\"t\">"
        "<actor name=\"a\" type=\"A\"><port name=\"p\" type=\"out\" rate=\"2\"/></actor>"
        "<actor name=\"b\" type=\"B\"><port name=\"q\" type=\"in\" rate=\"3\"/></actor>" +
        channel +
        "</scenariograph></fsmsadf><fsmsadfProperties><scenarios>"
        "<scenario name=\"s1\" graph=\"g\"/><scenario name=\"s2\" graph=\"g\"/>"
        "</scenarios></fsmsadfProperties>" +
        fsm + "</applicationGraph>"));
}

// "src-label->dst" by state labels, in edge-set order.
std::vector<std::string> edgeTexts(const Machine &m)
{
    // The edge set holds abstract edges, so source, label and destination need downcasts. These
    // are valid only for edges and states of a Machine, hence the parameter type.
    std::vector<std::string> r;
    for (FSM::Abstract::Edge *e : *m.getEdges())
        r.push_back(std::to_string(static_cast<Machine::StateType *>(e->getSource())->getLabel()) + "-" +
                    std::string(static_cast<Machine::EdgeType *>(e)->getLabel()) + "->" +
                    std::to_string(static_cast<Machine::StateType *>(e->getDestination())->getLabel()));
    return r;
}

TEST(ScenarioFsmTest, TwoScenariosAlternating)
{
    // An edge carries the scenario of the state it enters: A (s1) to B (s2) becomes "0-s2->1" and
    // the way back "1-s1->0". State numbers follow the order in the document, A = 0 and B = 1.
    auto g = application("<fsm initialstate=\"A\"><state name=\"A\" scenario=\"s1\"><transition destination=\"B\"/>"
                         "</state><state name=\"B\" scenario=\"s2\"><transition destination=\"A\"/></state></fsm>");
    std::unique_ptr<FSMSADF::EdgeLabeledScenarioFSM> edgeLabeled(FSMSADF::createEdgeLabeledScenarioFSM(g->getFSM()));
    EXPECT_EQ(edgeTexts(*edgeLabeled), (std::vector<std::string>{"0-s2->1", "1-s1->0"}));
    EXPECT_EQ(edgeLabeled->getInitialState()->getLabel(), 0u);

    // Nothing can be merged here: state 0 leaves with s2 and state 1 with s1, so the two states
    // are not equivalent and the minimal machine equals the edge-labelled one.
    std::unique_ptr<Machine> minimal(FSMSADF::createMinimalScenarioFSM(g->getFSM()));
    EXPECT_EQ(minimal->getStates()->size(), 2u);
    EXPECT_EQ(edgeTexts(*minimal), (std::vector<std::string>{"0-s2->1", "1-s1->0"}));
}

TEST(ScenarioFsmTest, MinimalMachines)
{
    // The edges are expected in edge-set order, and initial is the label of the initial state in
    // the minimal machine, not its position in the document.
    struct Case
    {
        const char *what;
        std::string fsm;
        std::vector<std::string> edges;
        unsigned int initial;
    };
    // In the cycle, x, y and z each have one outgoing edge labelled s1, so they fall into one
    // block and a single self-loop remains. In the last case x still gets block 0 although z is
    // initial, so the expected initial label is 1: blocks are not numbered from the initial state.
    const Case cases[] = {
        {"a cycle through one scenario",
         "<fsm initialstate=\"x\"><state name=\"x\" scenario=\"s1\"><transition destination=\"y\"/></state>"
         "<state name=\"y\" scenario=\"s1\"><transition destination=\"z\"/></state>"
         "<state name=\"z\" scenario=\"s1\"><transition destination=\"x\"/></state></fsm>",
         {"0-s1->0"},
         0},
        // Two states without transitions are equivalent; the first state's
        // two edges into their block both stay.
        {"states without transitions",
         "<fsm initialstate=\"x\"><state name=\"x\" scenario=\"s1\"><transition destination=\"y\"/>"
         "<transition destination=\"z\"/></state>"
         "<state name=\"y\" scenario=\"s2\"/><state name=\"z\" scenario=\"s2\"/></fsm>",
         {"0-s2->1", "0-s2->1"},
         0},
        {"initial state in the second block",
         "<fsm initialstate=\"z\"><state name=\"x\" scenario=\"s1\"><transition destination=\"y\"/>"
         "<transition destination=\"z\"/></state>"
         "<state name=\"y\" scenario=\"s2\"/><state name=\"z\" scenario=\"s2\"/></fsm>",
         {"0-s2->1", "0-s2->1"},
         1},
    };
    for (const Case &c : cases)
    {
        auto g = application(c.fsm);
        std::unique_ptr<Machine> minimal(FSMSADF::createMinimalScenarioFSM(g->getFSM()));
        EXPECT_EQ(edgeTexts(*minimal), c.edges) << c.what;
        EXPECT_EQ(minimal->getInitialState()->getLabel(), c.initial) << c.what;
    }
}

TEST(ScenarioFsmTest, MatrixLabelledMachines)
{
    // One state with two self-loops, labelled s1 and s2.
    Machine m;
    // The label 7 differs from the 0 that a fresh numbering would give, so the check on the
    // initial state below shows that labels are carried over.
    auto *s = new Machine::StateType(7);
    m.addState(s);
    m.setInitialState(s);
    m.addEdge(s, "s1", s);
    m.addEdge(s, "s2", s);

    FSMSADF::ScenarioMatrices matrices;
    // set() takes ownership and returns a plain pointer to the stored matrix, kept here to fill it
    // and to compare identities later.
    MaxPlus::Matrix *s1 = matrices.set("s1", std::make_unique<MaxPlus::Matrix>(2));
    MaxPlus::Matrix *s2 = matrices.set("s2", std::make_unique<MaxPlus::Matrix>(2));
    // i / 2 is the row and i % 2 the column, giving s1 = (0 1; 2 3) and s2 = (3 2; 1 0). Neither
    // is the larger one everywhere, so their maximum (3 2; 2 3) equals neither input.
    for (unsigned int i = 0; i < 4; i++)
    {
        s1->put(i / 2, i % 2, MaxPlus::MPTime(double(i)));
        s2->put(i / 2, i % 2, MaxPlus::MPTime(double(3 - i)));
    }

    std::unique_ptr<FSMSADF::MatrixLabeledScenarioFSM> plain(FSMSADF::createMatrixLabeledScenarioFSM(&m, &matrices));
    ASSERT_EQ(plain->getEdges()->size(), 2u);
    EXPECT_EQ(plain->getInitialState()->getLabel(), 7u);
    // The edge set is reached by iterator, not by index, so the helper steps i places from the
    // start. i must be below the edge count; the ASSERT_EQ on the size before each use stops the
    // test otherwise.
    auto edge = [](const FSMSADF::MatrixLabeledScenarioFSM &fsm, unsigned int i) {
        auto it = fsm.getEdges()->begin();
        std::advance(it, i);
        return static_cast<FSMSADF::MatrixLabeledScenarioFSM::EdgeType *>(*it);
    };
    // Pointers are compared, not values: the plain machine labels its edges with the map's own
    // matrices and makes no copies.
    EXPECT_EQ(edge(*plain, 0)->getLabel(), s1);
    EXPECT_EQ(edge(*plain, 1)->getLabel(), s2);

    // Two edges with the same source and destination become one, labelled with the element-wise
    // maximum of their matrices. Entry (0, 0), for example, is max(0, 3) = 3.
    std::unique_ptr<FSMSADF::MatrixLabeledScenarioFSM> merged(
        FSMSADF::createMergedMatrixLabeledScenarioFSM(&m, &matrices));
    ASSERT_EQ(merged->getEdges()->size(), 1u);
    const MaxPlus::Matrix *max = edge(*merged, 0)->getLabel();
    EXPECT_NE(max, s1);
    const double expected[] = {3, 2, 2, 3};
    for (unsigned int i = 0; i < 4; i++)
        EXPECT_EQ(double(max->get(i / 2, i % 2)), expected[i]);
    // The map's matrices are untouched.
    EXPECT_EQ(double(s1->get(0, 0)), 0);

    // The matrices stay unfilled because both errors depend on presence and size, not on values.
    // The first call fails on the edge labelled s2, for which no matrix is stored yet.
    FSMSADF::ScenarioMatrices partial;
    partial.set("s1", std::make_unique<MaxPlus::Matrix>(2));
    EXPECT_EQ(apptest::errorOf([&] { delete FSMSADF::createMatrixLabeledScenarioFSM(&m, &partial); }),
              "Scenario 's2' has no matrix.");
    // Now both names are present but the sizes are 2 and 3. The merging variant is called because
    // it has to take a maximum, which needs equal sizes.
    partial.set("s2", std::make_unique<MaxPlus::Matrix>(3));
    EXPECT_EQ(apptest::errorOf([&] { delete FSMSADF::createMergedMatrixLabeledScenarioFSM(&m, &partial); }),
              "Matrices are of different size inMatrix::maximum(Matrix*, Matrix*, Matrix*");
}

TEST(ScenarioFsmTest, ScenarioMatricesOwnTheirMatrices)
{
    // On an empty map find() answers with a null pointer, while at() and getMatrixSize() raise an
    // error.
    FSMSADF::ScenarioMatrices matrices;
    EXPECT_TRUE(matrices.empty());
    EXPECT_EQ(apptest::errorOf([&] { matrices.getMatrixSize(); }), "There are no scenario matrices.");
    EXPECT_EQ(matrices.find("a"), nullptr);
    EXPECT_EQ(apptest::errorOf([&] { matrices.at("a"); }), "Scenario 'a' has no matrix.");

    // A matrix stored again under a name replaces (and releases) the one
    // held there; the sanitiser build reports a leak otherwise.
    matrices.set("b", std::make_unique<MaxPlus::Matrix>(3));
    matrices.set("a", std::make_unique<MaxPlus::Matrix>(1));
    MaxPlus::Matrix *b = matrices.set("b", std::make_unique<MaxPlus::Matrix>(2));
    EXPECT_EQ(matrices.size(), 2u);
    EXPECT_EQ(matrices.find("b"), b);
    EXPECT_EQ(matrices.at("b")->getSize(), 2u);
    // Name order: "a" comes first whatever the order of storing.
    EXPECT_EQ(matrices.getMatrixSize(), 1u);
    // Iteration follows the same name order. "b:2" shows the later matrix in place of the first
    // one of size 3, and sizes 1 and 2 side by side show that set() does not demand equal sizes.
    std::vector<std::string> names;
    for (const auto &[name, m] : matrices)
        names.push_back(std::string(name) + ":" + std::to_string(m->getSize()));
    EXPECT_EQ(names, (std::vector<std::string>{"a:1", "b:2"}));
}

TEST(ScenarioFsmTest, SynchronizeScenarios)
{
    const std::string fsm = "<fsm initialstate=\"x\"><state name=\"x\" scenario=\"s1\">"
                            "<transition destination=\"x\"/></state></fsm>";
    // The run with 3 tokens shows where the initial tokens of the channel end up; the run with 0
    // covers an empty list of token names.
    for (unsigned int tokens : {0u, 3u})
    {
        auto g = application(fsm, tokens);
        std::unique_ptr<FSMSADF::Graph> copy(FSMSADF::synchronizeScenarios(g.get()));
        EXPECT_EQ(copy->getName(), "app");
        EXPECT_EQ(g->getScenarioGraphs().front()->getActors().size(), 2u); // the original is unchanged
        FSMSADF::ScenarioGraph *sg = copy->getScenarioGraphs().front().get();
        // Scenarios are taken from the copy, not from g, because rates and times are looked up by
        // scenario pointer and the copy has its own scenarios.
        FSMSADF::Scenario *dflt = copy->getDefaultScenario();
        FSMSADF::Scenario *s1 = copy->getScenario("s1");

        // The added actor has execution time 0, so its firings take no time themselves.
        FSMSADF::Actor *sync = sg->getActor("sync-actor");
        EXPECT_EQ(sync->getDefaultProcessorType(), "sync");
        EXPECT_EQ(sync->getExecutionTime(s1, "sync"), 0);

        // One token on a self-loop with rate 1 lets the actor fire only once at a time, so its
        // firings follow one another.
        FSMSADF::Channel *self = sg->getChannel("sync-selfedge");
        EXPECT_EQ(self->getSrcActor(), sync);
        EXPECT_EQ(self->getDstActor(), sync);
        EXPECT_EQ(self->getInitialTokens(), 1u);
        EXPECT_EQ(self->getPersistentTokenNames(), CStrings{"sync-selfedge-persistent-token"});
        EXPECT_EQ(self->getSrcPort()->getRate(dflt), 1u);

        // The end at a keeps the rate 2 of port p and the sync end has rate 1, so one firing of a
        // supplies two firings of the sync actor.
        FSMSADF::Channel *src = sg->getChannel("sync-src");
        EXPECT_EQ(src->getSrcActor()->getName(), "a");
        EXPECT_EQ(src->getDstActor(), sync);
        EXPECT_EQ(src->getSrcPort()->getRate(s1), 2u);
        EXPECT_EQ(src->getDstPort()->getRate(s1), 1u);
        EXPECT_EQ(src->getInitialTokens(), 0u);

        // The end at b keeps rate 3, and the initial tokens of the original channel sit here,
        // behind the sync actor, while sync-src starts empty.
        FSMSADF::Channel *dst = sg->getChannel("sync-dst");
        EXPECT_EQ(dst->getSrcActor(), sync);
        EXPECT_EQ(dst->getDstActor()->getName(), "b");
        EXPECT_EQ(dst->getDstPort()->getRate(s1), 3u);
        EXPECT_EQ(dst->getInitialTokens(), tokens);
        // Token names are numbered from 0, so 3 tokens give the suffixes 0, 1 and 2.
        CStrings names;
        for (unsigned int i = 0; i < tokens; i++)
            names.push_back("sync-dst-persistent-" + CString(i));
        EXPECT_EQ(dst->getPersistentTokenNames(), names);
    }

    auto bare = application(fsm, 0, false);
    EXPECT_EQ(apptest::errorOf([&] { delete FSMSADF::synchronizeScenarios(bare.get()); }),
              "Scenario graph 'g' has no channel to synchronise with.");
}
} // namespace
