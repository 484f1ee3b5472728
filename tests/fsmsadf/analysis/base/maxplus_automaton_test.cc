// Throughput of FSM-SADF graphs through the max-plus automaton, checked
// against values found without it: the state-space throughput of the
// extracted SDF graph for one scenario, and for several scenarios the
// scenario sequences simulated with max-plus matrix-vector products on
// matrices derived by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/fsm/fsm.h"
#include "fsmsadf/analysis/base/maxplus_automaton.h"
#include "fsmsadf/analysis/base/scenario_fsm.h"
#include "fsmsadf/base/graph.h"
#include "sdf/analysis/mcm/karp.h"
#include "sdf/analysis/mcm/mcmgraph.h"
#include "sdf/analysis/throughput/statespace.h"
#include "sdf/base/timed/graph.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/support/mcm_graphs.h"
#include "tests/test_util.h"

using namespace FSMSADF;

namespace
{
const double NI = -std::numeric_limits<double>::infinity(); // minus infinity in hand matrices

// ---- Application documents written from small tables ------------------------

struct Ch
{
    std::string name, src, dst;
    unsigned int tokens = 0;
    std::string persistentNames = "";
    unsigned int srcRate = 1, dstRate = 1;
};

struct SG
{
    std::string name;
    std::vector<std::string> actors;
    std::vector<Ch> channels;
};

struct Sc
{
    std::string name, graph;
    std::map<std::string, int> times; // execution time per actor
};

struct St
{
    std::string name, scenario;
    std::vector<std::string> destinations;
};

std::string appText(const std::vector<SG> &graphs, const std::vector<Sc> &scenarios, const std::vector<St> &states)
{
    std::ostringstream x;
    x << "<applicationGraph name=\"app\"><fsmsadf>";
    for (const SG &g : graphs)
    {
        x << "<scenariograph name=\"" << g.name << "\" type=\"t\">";
        for (const std::string &a : g.actors)
        {
            x << "<actor name=\"" << a << "\" type=\"T\">";
            for (const Ch &c : g.channels)
            {
                if (c.src == a)
                    x << "<port name=\"o_" << c.name << "\" type=\"out\" rate=\"" << c.srcRate << "\"/>";
                if (c.dst == a)
                    x << "<port name=\"i_" << c.name << "\" type=\"in\" rate=\"" << c.dstRate << "\"/>";
            }
            x << "</actor>";
        }
        for (const Ch &c : g.channels)
        {
            x << "<channel name=\"" << c.name << "\" srcActor=\"" << c.src << "\" srcPort=\"o_" << c.name
              << "\" dstActor=\"" << c.dst << "\" dstPort=\"i_" << c.name << "\" initialTokens=\"" << c.tokens
              << "\"";
            if (!c.persistentNames.empty())
                x << " persistentTokenNames=\"" << c.persistentNames << "\"";
            x << "/>";
        }
        x << "</scenariograph>";
    }
    x << "</fsmsadf><fsmsadfProperties><scenarios>";
    for (const Sc &s : scenarios)
    {
        x << "<scenario name=\"" << s.name << "\" graph=\"" << s.graph << "\">";
        for (const auto &t : s.times)
            x << "<actorProperties actor=\"" << t.first << "\"><processor type=\"cpu\" default=\"true\">"
              << "<executionTime time=\"" << t.second << "\"/></processor></actorProperties>";
        x << "</scenario>";
    }
    x << "</scenarios></fsmsadfProperties><fsm initialstate=\"" << states.front().name << "\">";
    for (const St &s : states)
    {
        x << "<state name=\"" << s.name << "\" scenario=\"" << s.scenario << "\">";
        for (const std::string &d : s.destinations)
            x << "<transition destination=\"" << d << "\"/>";
        x << "</state>";
    }
    x << "</fsm></applicationGraph>";
    return apptest::appDocument(x.str());
}

std::unique_ptr<Graph> readApp(const std::vector<SG> &graphs, const std::vector<Sc> &scenarios,
                               const std::vector<St> &states)
{
    return apptest::readGraphString(appText(graphs, scenarios, states));
}

// Actors a and b, each with a self-loop holding one token ("ta", "tb"),
// and optionally a channel without tokens from a to b ("L": b waits for a)
// or from b to a ("U": a waits for b).
SG twoLoops(const std::string &name, const std::string &cross)
{
    SG g{name, {"a", "b"}, {{"la", "a", "a", 1, "ta"}, {"lb", "b", "b", 1, "tb"}}};
    if (cross == "L")
        g.channels.push_back({"ab", "a", "b"});
    if (cross == "U")
        g.channels.push_back({"ba", "b", "a"});
    return g;
}

// ---- Independent reference: simulate scenario sequences ----------------------

typedef std::vector<std::vector<double>> Mat;

// x := M x in max-plus algebra.
std::vector<double> multiply(const Mat &m, const std::vector<double> &x)
{
    std::vector<double> y(x.size(), NI);
    for (size_t r = 0; r < x.size(); r++)
        for (size_t c = 0; c < x.size(); c++)
            y[r] = std::max(y[r], m[r][c] + x[c]);
    return y;
}

// Iterations per time unit of the periodic scenario sequence, from the
// growth of the token times over many periods.
double simulatedThroughput(const std::vector<Mat> &sequence)
{
    std::vector<double> x(sequence.front().size(), 0.0);
    const int warmUp = 200, periods = 2000;
    for (int p = 0; p < warmUp; p++)
        for (const Mat &m : sequence)
            x = multiply(m, x);
    const double before = *std::max_element(x.begin(), x.end());
    for (int p = 0; p < periods; p++)
        for (const Mat &m : sequence)
            x = multiply(m, x);
    const double after = *std::max_element(x.begin(), x.end());
    return double(periods) * sequence.size() / (after - before);
}

// The worst throughput over every scenario sequence that repeats a word
// of up to maxLength scenarios, with any scenario following any other.
double worstSequenceThroughput(const std::vector<Mat> &scenarios, size_t maxLength)
{
    double worst = std::numeric_limits<double>::infinity();
    std::function<void(std::vector<Mat> &)> extend = [&](std::vector<Mat> &word) {
        if (!word.empty())
            worst = std::min(worst, simulatedThroughput(word));
        if (word.size() == maxLength)
            return;
        for (const Mat &m : scenarios)
        {
            word.push_back(m);
            extend(word);
            word.pop_back();
        }
    };
    std::vector<Mat> word;
    extend(word);
    return worst;
}

Mat lower(double ta, double tb) { return {{ta, NI}, {ta + tb, tb}}; }
Mat upper(double ta, double tb) { return {{ta, ta + tb}, {NI, tb}}; }
Mat diagonal(double ta, double tb) { return {{ta, NI}, {NI, tb}}; }

void expectMatrix(const MaxPlus::Matrix *m, const Mat &expected, const std::string &what)
{
    ASSERT_NE(m, nullptr) << what;
    ASSERT_EQ(m->getSize(), expected.size()) << what;
    for (unsigned int r = 0; r < expected.size(); r++)
        for (unsigned int c = 0; c < expected.size(); c++)
        {
            const double v = double(m->get(r, c));
            if (expected[r][c] == NI)
                EXPECT_TRUE(MaxPlus::MP_ISMINUSINFINITY(v)) << what << " (" << r << ", " << c << ")";
            else
                EXPECT_EQ(v, expected[r][c]) << what << " (" << r << ", " << c << ")";
        }
}

double stateSpaceThroughput(const Graph &g)
{
    Scenario *s = *g.getScenarios().begin();
    std::unique_ptr<SDF::TimedSDFgraph> sdf(g.extractSDFgraph(s));
    SDF::SDFstateSpaceThroughputAnalysis analysis;
    return analysis.analyze(sdf.get());
}

bool isDeadlockMessage(const std::string &m)
{
    return std::regex_match(m, std::regex("sdf/analysis/maxplus/mpexplore:[0-9]+: Graph is deadlocked"));
}
} // namespace

TEST(MaxPlusAutomatonTest, OneScenarioSelfLoop)
{
    auto g = readApp({{"sg", {"x"}, {{"c", "x", "x", 1, "t"}}}}, {{"s", "sg", {{"x", 5}}}}, {{"q", "s", {"q"}}});
    std::unique_ptr<ScenarioMatrices> m(computeScenarioMatrices(g.get()));
    expectMatrix(m->at("s"), {{5}}, "s");
    EXPECT_DOUBLE_EQ(throughputMaxPlusAutomaton(g.get()), 0.2);
}

TEST(MaxPlusAutomatonTest, OneScenarioEqualsStateSpaceThroughput)
{
    const std::vector<SG> graphs[] = {
        // A ring of three with two unnamed tokens.
        {{"sg", {"p", "q", "r"}, {{"pq", "p", "q"}, {"qr", "q", "r"}, {"rp", "r", "p", 2}}}},
        // Multi-rate: p fires twice per firing of q; credits back.
        {{"sg", {"p", "q"}, {{"pq", "p", "q", 0, "", 1, 2}, {"qp", "q", "p", 3, "", 2, 1}, {"qq", "q", "q", 1, "s"}}}},
        // Two cycles through one actor, named and unnamed tokens mixed.
        {{"sg",
          {"p", "q", "r"},
          {{"pq", "p", "q"}, {"qp", "q", "p", 1}, {"pr", "p", "r"}, {"rp", "r", "p", 2, "k"}}}},
    };
    const std::map<std::string, int> times = {{"p", 2}, {"q", 7}, {"r", 3}};
    for (const auto &sgs : graphs)
    {
        std::map<std::string, int> t;
        for (const std::string &a : sgs.front().actors)
            t[a] = times.at(a);
        auto g = readApp(sgs, {{"s", "sg", t}}, {{"q0", "s", {"q0"}}});
        const double expected = stateSpaceThroughput(*g);
        EXPECT_NEAR(throughputMaxPlusAutomaton(g.get()), expected, 1e-12 * expected) << sgs.front().channels[0].name;
    }
}

TEST(MaxPlusAutomatonTest, TwoScenariosAllTransitions)
{
    // a waits for b in u, b for a in l; a's loop is slow in l.
    auto g = readApp({twoLoops("gl", "L"), twoLoops("gu", "U")},
                     {{"l", "gl", {{"a", 5}, {"b", 1}}}, {"u", "gu", {{"a", 1}, {"b", 2}}}},
                     {{"ql", "l", {"ql", "qu"}}, {"qu", "u", {"ql", "qu"}}});
    std::unique_ptr<ScenarioMatrices> m(computeScenarioMatrices(g.get()));
    expectMatrix(m->at("l"), lower(5, 1), "l");
    expectMatrix(m->at("u"), upper(1, 2), "u");
    const double expected = worstSequenceThroughput({lower(5, 1), upper(1, 2)}, 4);
    EXPECT_NEAR(throughputMaxPlusAutomaton(g.get()), expected, 1e-3 * expected);
    EXPECT_NEAR(expected, 0.2, 1e-3); // l repeated for ever is the worst
}

TEST(MaxPlusAutomatonTest, TwoScenariosStrictlyAlternating)
{
    auto g = readApp({twoLoops("gl", "L"), twoLoops("gu", "U")},
                     {{"l", "gl", {{"a", 5}, {"b", 1}}}, {"u", "gu", {{"a", 1}, {"b", 2}}}},
                     {{"ql", "l", {"qu"}}, {"qu", "u", {"ql"}}});
    const double expected = simulatedThroughput({lower(5, 1), upper(1, 2)});
    EXPECT_NEAR(throughputMaxPlusAutomaton(g.get()), expected, 1e-3 * expected);
    EXPECT_NEAR(expected, 2.0 / 9, 1e-3);
}

TEST(MaxPlusAutomatonTest, ThreeScenarioCycleRunsInFsmOrder)
{
    // l, then u, then d, then l again. The sequence takes 5 time units per
    // three iterations; the reversed sequence (d, u, l) would take 7.
    auto g = readApp({twoLoops("gl", "L"), twoLoops("gu", "U"), twoLoops("gd", "")},
                     {{"l", "gl", {{"a", 1}, {"b", 1}}},
                      {"u", "gu", {{"a", 1}, {"b", 1}}},
                      {"d", "gd", {{"a", 1}, {"b", 3}}}},
                     {{"ql", "l", {"qu"}}, {"qu", "u", {"qd"}}, {"qd", "d", {"ql"}}});
    std::unique_ptr<ScenarioMatrices> m(computeScenarioMatrices(g.get()));
    expectMatrix(m->at("d"), diagonal(1, 3), "d");
    const double forward = simulatedThroughput({lower(1, 1), upper(1, 1), diagonal(1, 3)});
    const double reversed = simulatedThroughput({diagonal(1, 3), upper(1, 1), lower(1, 1)});
    EXPECT_NEAR(forward, 0.6, 1e-3);
    EXPECT_NEAR(reversed, 3.0 / 7, 1e-3);
    EXPECT_NEAR(throughputMaxPlusAutomaton(g.get()), forward, 1e-3 * forward);

    // The FSM cycle the other way round gives the other value.
    auto back = readApp({twoLoops("gl", "L"), twoLoops("gu", "U"), twoLoops("gd", "")},
                        {{"l", "gl", {{"a", 1}, {"b", 1}}},
                         {"u", "gu", {{"a", 1}, {"b", 1}}},
                         {"d", "gd", {{"a", 1}, {"b", 3}}}},
                        {{"ql", "l", {"qd"}}, {"qd", "d", {"qu"}}, {"qu", "u", {"ql"}}});
    EXPECT_NEAR(throughputMaxPlusAutomaton(back.get()), reversed, 1e-3 * reversed);
}

TEST(MaxPlusAutomatonTest, UnnamedTokensKeepTheirPlaceInTheMatrix)
{
    // The unnamed token on "la" comes first in the iteration matrix, the
    // named token "tb" second; a count over named tokens alone would take
    // a's row for tb.
    auto g = readApp({{"gl", {"a", "b"}, {{"la", "a", "a", 1}, {"lb", "b", "b", 1, "tb"}, {"ab", "a", "b"}}},
                      {"gu", {"a", "b"}, {{"la", "a", "a", 1}, {"lb", "b", "b", 1, "tb"}, {"ba", "b", "a"}}}},
                     {{"l", "gl", {{"a", 5}, {"b", 1}}}, {"u", "gu", {{"a", 1}, {"b", 2}}}},
                     {{"ql", "l", {"qu"}}, {"qu", "u", {"ql"}}});
    std::unique_ptr<ScenarioMatrices> m(computeScenarioMatrices(g.get()));
    // Name order: "la[0]" before "tb".
    expectMatrix(m->at("l"), lower(5, 1), "l");
    expectMatrix(m->at("u"), upper(1, 2), "u");
    const double expected = simulatedThroughput({lower(5, 1), upper(1, 2)});
    EXPECT_NEAR(throughputMaxPlusAutomaton(g.get()), expected, 1e-3 * expected);

    std::vector<PersistentToken> tokens = persistentTokensOf(g->getScenarioGraph("gl"));
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].name, "la[0]");
    EXPECT_EQ(tokens[0].position, 0u);
    EXPECT_EQ(tokens[1].name, "tb");
    EXPECT_EQ(tokens[1].position, 1u);
}

TEST(MaxPlusAutomatonTest, GeneratedTokenNamesSkipNamesTheUserGave)
{
    // The user calls b's token "la[0]", the name that a's unnamed token on
    // "la" would get: a's token is "la[1]" in both scenario graphs, and the
    // analysis gives what it gives when b's token has a name of its own.
    auto withNames = [](const char *name) {
        return readApp({{"gl", {"a", "b"}, {{"la", "a", "a", 1}, {"lb", "b", "b", 1, name}, {"ab", "a", "b"}}},
                        {"gu", {"a", "b"}, {{"la", "a", "a", 1}, {"lb", "b", "b", 1, name}, {"ba", "b", "a"}}}},
                       {{"l", "gl", {{"a", 5}, {"b", 1}}}, {"u", "gu", {{"a", 1}, {"b", 2}}}},
                       {{"ql", "l", {"qu"}}, {"qu", "u", {"ql"}}});
    };
    auto taken = withNames("la[0]");
    auto own = withNames("tb");
    for (const char *sg : {"gl", "gu"})
    {
        std::vector<PersistentToken> tokens = persistentTokensOf(taken->getScenarioGraph(sg));
        ASSERT_EQ(tokens.size(), 2u) << sg;
        EXPECT_EQ(tokens[0].name, "la[0]") << sg;
        EXPECT_EQ(tokens[0].channel, "lb") << sg;
        EXPECT_EQ(tokens[1].name, "la[1]") << sg;
        EXPECT_EQ(tokens[1].channel, "la") << sg;
    }
    const double expected = throughputMaxPlusAutomaton(own.get());
    EXPECT_NEAR(throughputMaxPlusAutomaton(taken.get()), expected, 1e-12 * expected);
}

TEST(MaxPlusAutomatonTest, AutomatonBeyondTheMemoryBoundIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves its shadow memory: no address-space limit can be set";
#else
    // x takes all 3000 tokens of its self-loop at once and gives 3000
    // back: every token depends on every token, so the matrix (72 MB) is
    // full and the automaton would have 9000000 edges, far more than the
    // 1 GiB that the child may use holds.
    auto g = readApp({{"sg", {"x"}, {{"c", "x", "x", 3000, "", 3000, 3000}}}}, {{"s", "sg", {{"x", 5}}}},
                     {{"q", "s", {"q"}}});
    const std::string message =
        testutil::errorUnderAddressSpaceLimit(1ull << 30, [&] { throughputMaxPlusAutomaton(g.get()); });
    EXPECT_EQ(message.rfind("The max-plus automaton of application 'app' (3000 states, 9000000 edges over 3000 "
                            "persistent tokens) needs ",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("that this process may use"), std::string::npos) << message;
#endif
}

TEST(MaxPlusAutomatonTest, ShippedExample)
{
    // high: credits (2 unnamed tokens) make one round of 10 + 30 + 5;
    // low: the filter takes two frames (two source firings) and the sink
    // returns two credits after 10 + 50 + 5.
    auto g = apptest::readGraphFile(testutil::examplePath("example-app.xml"));
    std::unique_ptr<ScenarioMatrices> m(computeScenarioMatrices(g.get()));
    const Mat high = {{NI, 0}, {45, NI}};
    const Mat low = {{65, 65}, {65, 65}};
    expectMatrix(m->at("high"), high, "high");
    expectMatrix(m->at("low"), low, "low");
    const double expected = worstSequenceThroughput({high, low}, 4);
    EXPECT_NEAR(expected, 1.0 / 65, 1e-4);
    EXPECT_NEAR(throughputMaxPlusAutomaton(g.get()), expected, 1e-3 * expected);
}

TEST(MaxPlusAutomatonTest, TokensMustMatchAcrossScenarioGraphs)
{
    struct Case
    {
        const char *what;
        std::vector<Ch> second;
        std::string channel;
    } cases[] = {
        {"one token fewer", {{"c", "x", "x", 1}}, "'c'"},
        {"a name of its own", {{"c", "x", "x", 2, "n"}}, "'c'"},
        {"an extra channel with a token", {{"c", "x", "x", 2}, {"d", "x", "x", 1}}, "'d'"},
    };
    for (const Case &c : cases)
    {
        auto g = readApp({{"g1", {"x"}, {{"c", "x", "x", 2}}}, {"g2", {"x"}, c.second}},
                         {{"s1", "g1", {{"x", 1}}}, {"s2", "g2", {{"x", 1}}}}, {{"q", "s1", {"q"}}});
        const std::string msg = apptest::errorOf([&] { throughputMaxPlusAutomaton(g.get()); });
        EXPECT_EQ(msg.rfind("Persistent initial tokens do not match in all scenarios.", 0), 0u) << c.what;
        EXPECT_NE(msg.find("Channel " + c.channel), std::string::npos) << c.what << ": " << msg;
    }
    // The same name on two channels of one scenario graph.
    auto dup = readApp({{"g1", {"x"}, {{"c", "x", "x", 1, "t"}, {"d", "x", "x", 1, "t"}}}}, {{"s", "g1", {{"x", 1}}}},
                       {{"q", "s", {"q"}}});
    EXPECT_EQ(apptest::errorOf([&] { throughputMaxPlusAutomaton(dup.get()); }),
              "Persistent token 't' occurs twice in scenario graph 'g1'.");
}

TEST(MaxPlusAutomatonTest, MismatchedTokensNameTheFirstThatDiffers)
{
    // Tokens in name order; the first place where the two lists part names
    // the token, in whichever graph holds it, though later ones differ too.
    struct Case
    {
        const char *first, *second, *token, *holder, *other;
    } cases[] = {
        {"a,b,d", "a,c,e", "b", "g1", "g2"},
        {"a,c,d", "a,b,e", "b", "g2", "g1"},
        {"x,y,z", "w,y,z", "w", "g2", "g1"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        auto g = readApp({{"g1", {"x"}, {{"c", "x", "x", 3, c.first}}}, {"g2", {"x"}, {{"c", "x", "x", 3, c.second}}}},
                         {{"s1", "g1", {{"x", 1}}}, {"s2", "g2", {{"x", 1}}}}, {{"q", "s1", {"q"}}});
        EXPECT_EQ(apptest::errorOf([&] { throughputMaxPlusAutomaton(g.get()); }),
                  std::string("Persistent initial tokens do not match in all scenarios. Channel 'c' holds token '") +
                      c.token + "' in scenario graph '" + c.holder + "' but not in scenario graph '" + c.other +
                      "'.");
    }
}

TEST(MaxPlusAutomatonTest, Errors)
{
    auto noTokens = readApp({{"sg", {"x", "y"}, {{"c", "x", "y"}}}}, {{"s", "sg", {{"x", 1}, {"y", 1}}}},
                            {{"q", "s", {"q"}}});
    EXPECT_EQ(apptest::errorOf([&] { throughputMaxPlusAutomaton(noTokens.get()); }),
              "Graph has no initial tokens. Cannot compute throughput");

    // x and y wait for each other in scenario "stuck".
    auto deadlock = readApp({{"ok", {"x", "y"}, {{"xy", "x", "y"}, {"yx", "y", "x", 1}}},
                             {"stuck", {"x", "y"}, {{"xy", "x", "y"}, {"yx", "y", "x", 1}, {"yy", "y", "x"}}}},
                            {{"s1", "ok", {{"x", 1}, {"y", 1}}}, {"s2", "stuck", {{"x", 1}, {"y", 1}}}},
                            {{"q1", "s1", {"q2"}}, {"q2", "s2", {"q1"}}});
    const std::string m = apptest::errorOf([&] { throughputMaxPlusAutomaton(deadlock.get()); });
    EXPECT_TRUE(isDeadlockMessage(m)) << m;
}

TEST(MaxPlusAutomatonTest, DegenerateCycleMeansAndTheConstraintCheck)
{
    // Every execution time 0: every cycle weighs 0, the throughput is
    // unbounded.
    auto zero = readApp({{"sg", {"x"}, {{"c", "x", "x", 1}}}}, {{"s", "sg", {{"x", 0}}}}, {{"q", "s", {"q"}}});
    const double unbounded = throughputMaxPlusAutomaton(zero.get());
    EXPECT_TRUE(std::isinf(unbounded) && unbounded > 0);
    EXPECT_TRUE(throughputMeetsConstraint(unbounded, 1e9));

    // No transition: the automaton has no cycle and the quotient is negative.
    auto once = readApp({{"sg", {"x"}, {{"c", "x", "x", 1}}}}, {{"s", "sg", {{"x", 4}}}}, {{"q", "s", {}}});
    const double none = throughputMaxPlusAutomaton(once.get());
    EXPECT_LT(none, 0);
    EXPECT_FALSE(throughputMeetsConstraint(none, 0));
    EXPECT_FALSE(throughputMeetsConstraint(none, -1));

    EXPECT_FALSE(throughputMeetsConstraint(std::nan(""), 0));
    EXPECT_FALSE(throughputMeetsConstraint(1, std::nan("")));
    EXPECT_TRUE(throughputMeetsConstraint(0.25, 0.25));
    EXPECT_FALSE(throughputMeetsConstraint(0.2, 0.25));
    // No constraint is met by any throughput, 0 included.
    EXPECT_TRUE(throughputMeetsConstraint(0, 0));
}

TEST(MaxPlusAutomatonTest, LeavesTheGraphUnchanged)
{
    auto g = apptest::readGraphFile(testutil::examplePath("example-app.xml"));
    const std::string before = apptest::writeGraph(*g);
    throughputMaxPlusAutomaton(g.get());
    EXPECT_EQ(apptest::writeGraph(*g), before);
}

TEST(MaxPlusAutomatonTest, ApplicationDocuments)
{
    const struct
    {
        const char *file;
        double throughput;
    } cases[] = {
        {"maxplus/single-ring.xml", 1.0 / 3},
        {"maxplus/alternating.xml", 2.0 / 9},
        {"maxplus/three-scenario-cycle.xml", 0.6},
    };
    for (const auto &c : cases)
    {
        auto g = apptest::readGraphFile(testutil::dataPath(c.file));
        EXPECT_NEAR(throughputMaxPlusAutomaton(g.get()), c.throughput, 1e-12) << c.file;
    }
}

TEST(MaxPlusAutomatonTest, EmptyIterationHasNoThroughput)
{
    // x writes 2 per firing on xy, y reads 1 and gives 1 back: nothing
    // fires in an iteration of the inconsistent scenario "odd", so every
    // token waits for nothing. That is no throughput, not an unbounded one,
    // also when the other scenario is consistent.
    auto inconsistent = readApp({{"even", {"x", "y"}, {{"xy", "x", "y"}, {"yx", "y", "x", 1}}},
                                 {"odd", {"x", "y"}, {{"xy", "x", "y", 0, "", 2, 1}, {"yx", "y", "x", 1}}}},
                                {{"s1", "even", {{"x", 3}, {"y", 4}}}, {"s2", "odd", {{"x", 3}, {"y", 4}}}},
                                {{"q1", "s1", {"q1", "q2"}}, {"q2", "s2", {"q1"}}});
    const double t = throughputMaxPlusAutomaton(inconsistent.get());
    EXPECT_TRUE(std::isnan(t)) << t;
    EXPECT_FALSE(throughputMeetsConstraint(t, 0));
}

// Tokens that only some scenario graphs hold may be optional: a scenario
// whose graph lacks one leaves it as it is (0 on its diagonal, nothing
// else in its row and column), and the sequence through both scenarios
// still follows it. Tokens that are not optional must match.
TEST(MaxPlusAutomatonTest, OptionalTokensPassThroughScenariosThatLackThem)
{
    // g1: a (3) and b (4), each on a self-loop; g2 lacks b. Tokens in name
    // order: "ta", "tb".
    auto g = readApp({twoLoops("g1", ""), {"g2", {"a"}, {{"la", "a", "a", 1, "ta"}}}},
                     {{"s1", "g1", {{"a", 3}, {"b", 4}}}, {"s2", "g2", {{"a", 5}}}},
                     {{"q1", "s1", {"q1", "q2"}}, {"q2", "s2", {"q2", "q1"}}});
    const OptionalTokens onlyB = [](const CString &name) { return name == "tb"; };
    std::unique_ptr<ScenarioMatrices> m(computeScenarioMatrices(g.get(), onlyB));
    expectMatrix(m->at("s1"), diagonal(3, 4), "s1");
    expectMatrix(m->at("s2"), diagonal(5, 0), "s2");
    // The worst sequence repeats s2 (5 per iteration) or s1 (4 for b).
    EXPECT_NEAR(MPExploreMaxPlusAutomaton().analyze(g.get(), onlyB), 1.0 / 5, 1e-12);

    const std::string msg = apptest::errorOf([&] { computeScenarioMatrices(g.get()); });
    EXPECT_EQ(msg, "Persistent initial tokens do not match in all scenarios. Channel 'lb' holds token 'tb' in "
                   "scenario graph 'g1' but not in scenario graph 'g2'.");
    const OptionalTokens onlyA = [](const CString &name) { return name == "ta"; };
    EXPECT_EQ(apptest::errorOf([&] { computeScenarioMatrices(g.get(), onlyA); }), msg);
}

namespace
{
// A fixed sequence of numbers below a bound, the same on every platform.
struct Random
{
    std::mt19937 engine;
    unsigned int below(unsigned int bound) { return static_cast<unsigned int>(engine() % bound); }
};

// prefix followed by the number, as names of actors, scenarios and states.
std::string named(const char *prefix, unsigned int number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

typedef mcmgraphs::Edge AutomatonEdge;

// Karp's algorithm on a cycle-mean graph of the edges as they are, parallel
// ones included: the oracle of the automaton's own cycle mean.
double karpOf(unsigned int n, const std::vector<AutomatonEdge> &edges)
{
    return SDF::maximumCycleMeanKarp(mcmgraphs::buildGraph(n, edges).get());
}
} // namespace

TEST(MaxPlusAutomatonTest, CycleMeanOfRandomAutomataIsKarps)
{
    // FSM states x tokens; the FSM states fall into blocks without edges
    // between them (several components), weights are often 0 (zero-weight
    // cycles) or repeat, and a state pair may get several edges.
    Random random{std::mt19937(22)};
    for (int round = 0; round < 400; round++)
    {
        const unsigned int fsmStates = 1 + random.below(5), tokens = 1 + random.below(6);
        const unsigned int blocks = 1 + random.below(fsmStates);
        std::vector<AutomatonEdge> edges;
        for (unsigned int q = 0; q < fsmStates; q++)
            for (unsigned int k = random.below(4); k > 0; k--)
            {
                // A successor in q's own block (q mod blocks).
                unsigned int r = random.below(fsmStates);
                r -= r % blocks;
                r += q % blocks;
                if (r >= fsmStates)
                    r = q;
                const bool zero = random.below(4) == 0;
                for (unsigned int i = 0; i < tokens; i++)
                    for (unsigned int j = 0; j < tokens; j++)
                        if (i == j || random.below(3) == 0)
                            edges.push_back({q * tokens + i, r * tokens + j,
                                             zero ? 0.0 : 10.0 * random.below(8) + 0.5 * random.below(3)});
            }
        MPExploreMaxPlusAutomaton::MaxPlusAutomaton automaton(fsmStates, tokens);
        for (unsigned int v = 0; v < fsmStates * tokens; v++)
        {
            for (const AutomatonEdge &e : edges)
                if (e.dst == v)
                    automaton.addEdge(e.src, MaxPlus::MPTime(e.weight));
            automaton.endState();
        }
        ASSERT_TRUE(automaton.weightsFit());
        const double karp = karpOf(fsmStates * tokens, edges);
        const double fast = double(automaton.calculateMaxCycleMean());
        EXPECT_EQ(fast, karp) << "round " << round;
        EXPECT_EQ(std::signbit(fast), std::signbit(karp)) << "round " << round;
    }
}

TEST(MaxPlusAutomatonTest, ThroughputOfRandomApplicationsIsKarps)
{
    // A ring of actors with a chord and tokens spread over it, scenarios
    // with times of their own (0 included), and a random FSM in which one
    // state may reach another in several scenarios (parallel edges of the
    // automaton). Oracle: the automaton as a cycle-mean graph of every
    // finite matrix entry of every minimal FSM edge, unpruned, by Karp.
    Random random{std::mt19937(2212)};
    for (int round = 0; round < 60; round++)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        const unsigned int actors = 2 + random.below(4);
        SG sg{"sg", {}, {}};
        for (unsigned int a = 0; a < actors; a++)
            sg.actors.push_back(named("a", a));
        for (unsigned int a = 0; a < actors; a++)
            sg.channels.push_back({named("c", a), sg.actors[a], sg.actors[(a + 1) % actors],
                                   a == 0 ? 1 + random.below(2) : random.below(2)});
        sg.channels.push_back({"chord", sg.actors[random.below(actors)], sg.actors[random.below(actors)],
                               1 + random.below(2)});
        std::vector<Sc> scenarios;
        const unsigned int nrScenarios = 1 + random.below(3);
        for (unsigned int s = 0; s < nrScenarios; s++)
        {
            Sc sc{named("s", s), "sg", {}};
            for (const std::string &a : sg.actors)
                sc.times[a] = random.below(3) == 0 ? 0 : int(random.below(20));
            scenarios.push_back(sc);
        }
        std::vector<St> states;
        const unsigned int nrStates = 1 + random.below(5);
        for (unsigned int q = 0; q < nrStates; q++)
        {
            St st{named("q", q), scenarios[random.below(nrScenarios)].name, {}};
            for (unsigned int k = 1 + random.below(3); k > 0; k--)
                st.destinations.push_back(named("q", random.below(nrStates)));
            states.push_back(st);
        }
        auto g = readApp({sg}, scenarios, states);

        // On a copy, as the analysis works: copies keep only the FSM states
        // that the initial state reaches.
        std::unique_ptr<Graph> copy(g->clone(GraphComponent(g->getParent(), g->getId(), g->getName())));
        std::unique_ptr<ScenarioMatrices> matrices(computeScenarioMatrices(copy.get()));
        std::unique_ptr<::FSM::Labeled::FiniteStateMachine<unsigned int, CString>> fsm(
            createMinimalScenarioFSM(copy->getFSM()));
        const unsigned int n = matrices->getMatrixSize();
        std::vector<AutomatonEdge> edges;
        for (::FSM::Abstract::State *q : *fsm->getStates())
            for (::FSM::Abstract::Edge *e : *q->getOutgoingEdges())
            {
                typedef ::FSM::Labeled::FiniteStateMachine<unsigned int, CString> M;
                const unsigned int from = static_cast<const M::StateType *>(q)->getLabel();
                const unsigned int to = static_cast<const M::StateType *>(e->getDestination())->getLabel();
                const MaxPlus::Matrix *m = matrices->at(static_cast<const M::EdgeType *>(e)->getLabel());
                for (unsigned int i = 0; i < n; i++)
                    for (unsigned int j = 0; j < n; j++)
                        if (!MaxPlus::MP_ISMINUSINFINITY(m->get(j, i)))
                            edges.push_back({from * n + i, to * n + j, double(m->get(j, i))});
            }
        const double expected = 1.0 / karpOf(static_cast<unsigned int>(fsm->getStates()->size()) * n, edges);
        const double t = throughputMaxPlusAutomaton(g.get());
        EXPECT_EQ(t, expected);
        EXPECT_EQ(std::signbit(t), std::signbit(expected));
    }
}
