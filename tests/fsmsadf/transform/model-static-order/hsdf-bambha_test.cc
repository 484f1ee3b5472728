// Conversion to HSDF with static-order unfolding: the names, ports, ids and
// tokens of the expansion, the unfolding of schedules, the ordering
// channels, the whole transformation on a copy of a binding's graph, its
// errors, and an iteration of ten thousand firings.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/exception/exception.h"
#include "fsmsadf/analysis/base/maxplus_automaton.h"
#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/transform/model-static-order/hsdf-bambha.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/transform/model-static-order/hsdf_test_util.h"

using namespace FSMSADF;
using testutil::errorOf;
using namespace hsdftest;

namespace
{

TEST(HsdfConversion, NamesPortsIdsAndTokensOfTheExpansion)
{
    struct Case
    {
        unsigned tokens;
        std::vector<std::string> edges;
    } cases[] = {
        {0, {"c_0:A_0.P_0->B_0.Q_0/0", "c_1:A_0.P_1->B_1.Q_1/0"}},
        // Tokens shift the consumer positions and wrap into the next
        // iteration.
        {1, {"c_0:A_0.P_0->B_1.Q_1/0", "c_1:A_0.P_1->B_0.Q_0/1"}},
        {2, {"c_0:A_0.P_0->B_0.Q_0/1", "c_1:A_0.P_1->B_1.Q_1/1"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.tokens);
        std::unique_ptr<Graph> app = chain(2, 1, c.tokens);
        app->isolateScenarios();
        Scenario *s = app->getScenario("s");
        ScenarioGraph *g = s->getScenarioGraph();
        HSDFCopies copies;
        std::unique_ptr<ScenarioGraph> h(convertScenarioGraphToHSDF(g, s, copies));

        EXPECT_EQ(h->getName(), g->getName());
        EXPECT_EQ(h->getId(), g->getId());
        EXPECT_EQ(h->getType(), "t");
        EXPECT_EQ(h->getParent(), app.get());
        EXPECT_EQ(actorNames(h.get()), (std::vector<std::string>{"A_0", "B_0", "B_1"}));
        EXPECT_EQ(edges(h.get()), c.edges);

        ASSERT_EQ(copies["A"].actors.size(), 1u);
        ASSERT_EQ(copies["B"].actors.size(), 2u);
        EXPECT_EQ(copies["B"].actors[1], h->getActor("B_1"));
        EXPECT_EQ(copies["A"].taken, 0u);

        // Ids are positions among the owner's children; every rate is 1
        // and the copies keep their type and port directions.
        for (size_t i = 0; i < h->getActors().size(); i++)
        {
            const Actor *a = h->getActors()[i].get();
            EXPECT_EQ(a->getId(), i);
            for (size_t k = 0; k < a->getPorts().size(); k++)
            {
                EXPECT_EQ(a->getPorts()[k]->getId(), k);
                EXPECT_EQ(a->getPorts()[k]->getRate(s), 1u);
            }
        }
        EXPECT_EQ(h->getActor("A_0")->getType(), "TA");
        EXPECT_EQ(h->getActor("A_0")->getPorts()[0]->getType(), Port::Out);
        EXPECT_EQ(h->getActor("B_0")->getPorts()[0]->getType(), Port::In);
        EXPECT_EQ(h->getChannels()[1]->getId(), 1u);
        EXPECT_EQ(h->getChannels()[1]->getTokenSize(s), 4u);
        EXPECT_EQ(computeScenarioRepetitionVector(h.get(), s), (RepetitionVector{1, 1, 1}));
    }
}

TEST(HsdfConversion, UnfoldingOfSchedules)
{
    struct Case
    {
        std::vector<std::string> schedule;
        std::map<std::string, unsigned> copies;
        std::vector<std::string> unfolded;
        std::string error;
    } cases[] = {
        {{"A", "B"}, {{"A", 1}, {"B", 1}}, {"A", "B"}, ""},
        {{"A", "B"}, {{"A", 2}, {"B", 2}}, {"A", "B", "A", "B"}, ""},
        {{"A", "A"}, {{"A", 2}}, {"A", "A"}, ""},
        {{"A", "B"}, {{"A", 2}, {"B", 3}}, {}, "Different actors require different static-order schedule unfoldings."},
        {{"A", "A"}, {{"A", 3}}, {}, "Schedule must be extended with full number of iterations"},
    };
    std::unique_ptr<Graph> app = chain(1, 1, 0);
    const ScenarioGraph *sg = app->getScenario("s")->getScenarioGraph();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.schedule.size());
        HSDFCopies copies;
        for (const auto &[name, n] : c.copies)
            copies[name].actors.assign(n, nullptr);
        StaticOrderSchedule schedule = scheduleOf(sg, c.schedule);
        const std::string error = errorOf([&] { unfoldStaticOrderSchedule(copies, schedule); });
        EXPECT_EQ(error, c.error);
        if (c.error.empty())
        {
            EXPECT_EQ(entryNames(schedule), c.unfolded);
            EXPECT_EQ(schedule.getStartOfPeriodicRegime(), 0);
        }
    }
}

TEST(HsdfConversion, OrderingChannelsOfASchedule)
{
    struct Case
    {
        unsigned p, q;
        std::vector<std::string> schedule;
        std::vector<std::string> added;
    } cases[] = {
        {1, 1, {"A", "B"}, {"A_0->B_0/0", "B_0->A_0/1"}},
        {1, 2, {"A", "A"}, {"A_0->A_1/0", "A_1->A_0/1"}},
        {1, 1, {"B"}, {"B_0->B_0/1"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.added[0]);
        std::unique_ptr<Graph> app = chain(c.p, c.q, 0);
        app->isolateScenarios();
        Scenario *s = app->getScenario("s");
        const StaticOrderSchedule schedule = scheduleOf(s->getScenarioGraph(), c.schedule);
        HSDFCopies copies;
        std::unique_ptr<ScenarioGraph> h(convertScenarioGraphToHSDF(s->getScenarioGraph(), s, copies));
        const size_t before = h->getChannels().size();
        modelStaticOrderScheduleInHSDF(h.get(), s, schedule);

        std::vector<std::string> added;
        for (size_t i = before; i < h->getChannels().size(); i++)
        {
            const Channel *ch = h->getChannels()[i].get();
            EXPECT_EQ(ch->getSrcPort()->getRate(s), 1u);
            EXPECT_EQ(ch->getDstPort()->getRate(s), 1u);
            added.push_back(ch->getSrcActor()->getName() + "->" + ch->getDstActor()->getName() + "/" +
                            CString(ch->getInitialTokens()));
        }
        EXPECT_EQ(added, c.added);
    }
}

TEST(HsdfConversion, OrderingChannelsNeedAPeriodicScheduleAndAHomogeneousGraph)
{
    std::unique_ptr<Graph> app = chain(2, 1, 0);
    app->isolateScenarios();
    Scenario *s = app->getScenario("s");
    ScenarioGraph *g = s->getScenarioGraph();
    HSDFCopies copies;
    std::unique_ptr<ScenarioGraph> h(convertScenarioGraphToHSDF(g, s, copies));

    EXPECT_EQ(errorOf([&] { modelStaticOrderScheduleInHSDF(h.get(), s, scheduleOf(g, {"A", "B"}, 1)); }),
              "Static-order schedule is not periodic.");
    EXPECT_EQ(errorOf([&] { modelStaticOrderScheduleInHSDF(h.get(), s, scheduleOf(g, {}, -1)); }),
              "Static-order schedule is not periodic.");
    EXPECT_EQ(errorOf([&] { modelStaticOrderScheduleInHSDF(g, s, scheduleOf(g, {"A", "B"})); }),
              "Scenario graph is not homogeneous.");
}

TEST(HsdfConversion, GraphWithStaticOrderIsANewCopy)
{
    // C fires once and A twice per iteration; the schedule [A, B] covers
    // half an iteration of p0 and is unfolded to A_0 B_0 A_1 B_1.
    Bound b(chain(1, 1, 0, 2));
    b.schedule(0, {"A", "B"});
    b.schedule(1, {"C"});
    std::unique_ptr<Graph> h(createHSDFGraphWithStaticOrder(b.binding.get()));

    EXPECT_EQ(h->getName(), "app");
    EXPECT_EQ(h->getParent(), nullptr);
    // The binding's own graph is left as it was.
    EXPECT_EQ(b.s()->getScenarioGraph()->getActors().size(), 3u);
    EXPECT_EQ(b.processor(0)->getStaticOrderSchedule(b.s()).size(), 2u);

    const ScenarioGraph *sg = h->getScenario("s")->getScenarioGraph();
    EXPECT_EQ(actorNames(sg), (std::vector<std::string>{"A_0", "A_1", "B_0", "B_1", "C_0"}));
    EXPECT_EQ(edges(sg), (std::vector<std::string>{
                             "c_0:A_0.P_0->B_0.Q_0/0", "c_1:A_1.P_0->B_1.Q_1/0", "d_0:C_0.S_0->A_0.R_0/0",
                             "d_1:C_0.S_1->A_1.R_1/0", "_ch4:A_0._p2->B_0._p1/0", "_ch5:B_0._p2->A_1._p2/0",
                             "_ch6:A_1._p3->B_1._p1/0", "t.p0-order:B_1._p2->A_0._p3/1",
                             "t.p1-order:C_0._p2->C_0._p3/1"}));
}

TEST(HsdfConversion, ErrorsOfTheTransformation)
{
    struct Case
    {
        std::vector<std::string> p0, p1;
        int start0;
        std::string error;
    } cases[] = {
        // A is scheduled on both processors: more entries than firings.
        {{"A", "B", "A", "B"}, {"A", "A"}, 0, "hsdf-bambha:"},
        {{"A", "B"}, {"C"}, 1, "Static-order schedule is not periodic."},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.error);
        Bound b(chain(1, 1, 0, 2));
        b.schedule(0, c.p0, c.start0);
        b.schedule(1, c.p1, c.p1.empty() ? -1 : 0);
        const std::string error = errorOf([&] { delete createHSDFGraphWithStaticOrder(b.binding.get()); });
        if (c.error == "hsdf-bambha:")
        {
            EXPECT_EQ(error.rfind("fsmsadf/transform/model-static-order/hsdf-bambha:", 0), 0u) << error;
            EXPECT_NE(error.find(": Schedule not long enough."), std::string::npos) << error;
        }
        else
            EXPECT_EQ(error, c.error);
    }

    Bound missing(chain(1, 1, 0));
    missing.schedule(0, {"A", "B"});
    EXPECT_EQ(errorOf([&] { delete createHSDFGraphWithStaticOrder(missing.binding.get()); }),
              "Scenario 's' has no schedule.");
}

TEST(HsdfConversion, IterationOfTenThousandFirings)
{
    const unsigned n = 10000;
    Bound b(chain(n, 1, 0));
    std::vector<std::string> order{"A"};
    order.insert(order.end(), n, "B");
    b.schedule(0, order);
    b.schedule(1, {"A"});
    // p1 repeats A, which fires once: the schedules ask for two firings.
    EXPECT_NE(errorOf([&] { delete createHSDFGraphWithStaticOrder(b.binding.get()); }).find("Schedule not long"),
              std::string::npos);

    b.processor(1)->removeStaticOrderSchedule(b.s());
    b.processor(1)->setStaticOrderSchedule(b.s(), StaticOrderSchedule());
    b.processor(1)->getStaticOrderSchedule(b.s()).setStartOfPeriodicRegime(0);
    std::unique_ptr<Graph> h(createHSDFGraphWithStaticOrder(b.binding.get()));
    const ScenarioGraph *sg = h->getScenario("s")->getScenarioGraph();
    EXPECT_EQ(sg->getActors().size(), n + 1);
    // n token channels and n + 1 ordering channels.
    ASSERT_EQ(sg->getChannels().size(), 2 * n + 1);
    EXPECT_EQ(sg->getChannels()[n - 1]->getName(), "c_" + std::to_string(n - 1));
    EXPECT_EQ(sg->getChannels()[n - 1]->getDstActor()->getName(), "B_" + std::to_string(n - 1));
    const Channel *last = sg->getChannels().back().get();
    EXPECT_EQ(last->getSrcActor()->getName(), "B_" + std::to_string(n - 1));
    EXPECT_EQ(last->getDstActor()->getName(), "A_0");
    EXPECT_EQ(last->getInitialTokens(), 1u);
}

} // namespace

// The persistent tokens of a channel's copies: the copy that feeds
// consumer position r holds the tokens at positions r, r + N, ... of the
// channel, with their names; a token without a name keeps the name it has
// in the channel ("c[k]", or the next one free), so that it is one token
// whatever the expansion.
TEST(HsdfConversion, EachCopyCarriesOnlyItsOwnTokens)
{
    struct Case
    {
        unsigned p, q, tokens;
        std::string names;
        std::vector<std::string> perCopy;
    } cases[] = {
        // N = 2: positions 0 and 2 on the copy to B_0, 1 and 3 to B_1.
        {2, 1, 4, "w,x,y,z", {"w,y", "x,z"}},
        // N = 1: the one copy holds them all, oldest first.
        {1, 1, 3, "u,v,w", {"u,v,w"}},
        // Unnamed tokens keep the channel's default names; the first copy
        // (the first token produced, position 3) feeds B_1.
        {2, 1, 3, "w", {"c[1]", "w,c[2]"}},
        // A name the user gave is skipped by the default names, as the
        // analysis skips it: "c[2]" and "c[3]" for tokens 1 and 2.
        {2, 1, 3, "c[1]", {"c[2]", "c[1],c[3]"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.names);
        std::unique_ptr<Graph> app = chain(c.p, c.q, c.tokens);
        app->isolateScenarios();
        Scenario *s = app->getScenario("s");
        s->getScenarioGraph()->getChannel("c")->setPersistentTokenNames(CString(c.names));
        HSDFCopies copies;
        std::unique_ptr<ScenarioGraph> h(convertScenarioGraphToHSDF(s->getScenarioGraph(), s, copies));
        std::vector<std::string> perCopy;
        for (const auto &ch : h->getChannels())
        {
            EXPECT_EQ(ch->getPersistentTokenNames().size(), ch->getInitialTokens());
            perCopy.push_back(CString::join(ch->getPersistentTokenNames(), ','));
        }
        EXPECT_EQ(perCopy, c.perCopy);
        // No name occurs twice, so the analysis can follow each token.
        EXPECT_EQ(errorOf([&] { persistentTokensOf(h.get()); }), "");
    }
}

// Each processor's order is closed by a channel named after the processor
// whose token has a name of its own; a processor that runs nothing in the
// scenario adds no channel.
TEST(HsdfConversion, ProcessorOrderTokensAreNamedAndIdleProcessorsAddNothing)
{
    Bound b(chain(1, 1, 0, 2));
    b.schedule(0, {"A", "B", "A", "B", "C"});
    b.schedule(1, {}, -1);
    std::unique_ptr<Graph> h(createHSDFGraphWithStaticOrder(b.binding.get()));
    const ScenarioGraph *sg = h->getScenario("s")->getScenarioGraph();
    std::vector<std::string> closing;
    for (const auto &ch : sg->getChannels())
        if (ch->getInitialTokens() > 0)
            closing.push_back(ch->getName() + "/" + CString::join(ch->getPersistentTokenNames(), ','));
    EXPECT_EQ(closing, (std::vector<std::string>{"t.p0-order/PT-t.p0-order"}));
}
