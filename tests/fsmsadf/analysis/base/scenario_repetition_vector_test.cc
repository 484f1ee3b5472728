// Repetition vectors of scenarios of a scenario graph: the rates of one
// scenario (with the default scenario's as fall-back), consistency, and the
// errors of unconnected ports and zero rates.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "tests/fsmsadf/base/app_test_util.h"
#include "fsmsadf/analysis/base/repetition_vector.h"

using namespace FSMSADF;

namespace
{
struct Edge
{
    unsigned int src, srcRate, dst, dstRate;
};

// n actors and the channels, with the rates stored under scenario `s`.
void build(apptest::SmallModel &m, unsigned int n, const std::vector<Edge> &edges, Scenario *s)
{
    for (unsigned int i = 0; i < n; i++)
        m.sg->createActor();
    for (const Edge &e : edges)
    {
        Channel *c = m.sg->createChannel(m.sg->getActor(e.src), m.sg->getActor(e.dst));
        c->getSrcPort()->setRate(s, e.srcRate);
        c->getDstPort()->setRate(s, e.dstRate);
    }
}
} // namespace

TEST(ScenarioRepetitionVector, TableOfGraphs)
{
    struct Case
    {
        const char *what;
        unsigned int n;
        std::vector<Edge> edges;
        RepetitionVector expected;
    } cases[] = {
        {"one actor without ports", 1, {}, {1}},
        {"multi-rate channel", 2, {{0, 2, 1, 3}}, {3, 2}},
        {"unconnected part shares the normalisation", 3, {{0, 2, 1, 3}}, {3, 2, 3}},
        {"chain", 4, {{0, 1, 1, 2}, {1, 1, 2, 2}, {2, 3, 3, 1}}, {4, 2, 1, 3}},
        {"consistent cycle", 2, {{0, 1, 1, 2}, {1, 2, 0, 1}}, {2, 1}},
        {"parallel channels disagree", 2, {{0, 1, 1, 1}, {0, 1, 1, 2}}, {0, 0}},
        {"self-loop with equal rates", 2, {{0, 2, 1, 1}, {1, 4, 1, 4}}, {1, 2}},
        {"self-loop with different rates", 2, {{0, 2, 1, 1}, {1, 1, 1, 2}}, {0, 0}},
        {"two disconnected pairs", 4, {{0, 2, 1, 1}, {2, 1, 3, 2}}, {2, 4, 2, 1}},
    };
    for (const Case &c : cases)
    {
        apptest::SmallModel m;
        build(m, c.n, c.edges, m.s1);
        EXPECT_EQ(c.expected, computeScenarioRepetitionVector(m.sg, m.s1)) << c.what;
        EXPECT_EQ(c.expected[0] != 0, isConsistent(m.sg, m.s1)) << c.what;
        // s2 has no rates of its own: every default rate is 1.
        EXPECT_EQ(RepetitionVector(c.n, 1), computeScenarioRepetitionVector(m.sg, m.s2)) << c.what;
    }
}

TEST(ScenarioRepetitionVector, DefaultRatesServeEveryScenario)
{
    apptest::SmallModel m;
    build(m, 2, {{0, 3, 1, 2}}, m.dflt);
    EXPECT_EQ((RepetitionVector{2, 3}), computeScenarioRepetitionVector(m.sg, m.s1));
    m.sg->getActor(1u)->getPorts()[0]->setRate(m.s2, 1);
    EXPECT_EQ((RepetitionVector{1, 3}), computeScenarioRepetitionVector(m.sg, m.s2));
}

TEST(ScenarioRepetitionVector, Errors)
{
    const std::regex prefix("fsmsadf/analysis/base/repetition_vector:[0-9]+: (.*)");
    auto message = [&](apptest::SmallModel &m) {
        std::string e = apptest::errorOf([&] { computeScenarioRepetitionVector(m.sg, m.s1); });
        std::smatch match;
        return std::regex_match(e, match, prefix) ? std::string(match[1]) : "(no prefix) " + e;
    };

    {
        apptest::SmallModel m;
        build(m, 2, {{0, 1, 1, 1}}, m.s1);
        m.sg->getActor(1u)->createPort(Port::In)->setName("lost");
        EXPECT_EQ("Port 'lost' on actor: '_a1' in scenario: 's1' has no channel.", message(m));
    }
    {
        // A conflict found before the actor is reached: no error, all zeros.
        apptest::SmallModel m;
        build(m, 3, {{0, 1, 1, 1}, {0, 1, 1, 2}, {1, 1, 2, 1}}, m.s1);
        m.sg->getActor(2u)->createPort(Port::In)->setName("lost");
        EXPECT_EQ((RepetitionVector{0, 0, 0}), computeScenarioRepetitionVector(m.sg, m.s1));
    }
    {
        // A rate of 0 (a rate text that is no number reads as 0).
        apptest::SmallModel m;
        build(m, 2, {{0, 1, 1, 0}}, m.s1);
        EXPECT_EQ("Port '_p0' on actor: '_a1' in scenario: 's1' has rate 0.", message(m));
    }
    {
        // A product of rates beyond 64 bits is an error, not a wrong vector.
        apptest::SmallModel m;
        build(m, 4, {{0, 4000000000u, 1, 1}, {1, 4000000000u, 2, 1}, {2, 4000000000u, 3, 1}}, m.s1);
        EXPECT_EQ("Fraction arithmetic overflows 64-bit integers.",
                  apptest::errorOf([&] { computeScenarioRepetitionVector(m.sg, m.s1); }));
    }
    {
        apptest::SmallModel m;
        build(m, 2, {{0, 1, 1, 1}}, m.s1);
        m.sg->getActor(1u)->setId(4);
        EXPECT_EQ("Scenario graph 'sg' does not number its actors 0 to 1: actor '_a1' has id 4.", message(m));
    }
    apptest::SmallModel empty;
    EXPECT_TRUE(computeScenarioRepetitionVector(empty.sg, empty.s1).empty());
}
