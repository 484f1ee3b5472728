// The iteration matrix as a homogeneous timed SDF graph.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdf/analysis/maxplus/mpexplore.h"
#include "sdf/base/timed/graph.h"
#include "tests/sdf/analysis/sdf_oracle.h"
#include "tests/test_util.h"

using namespace SDF::MaxPlusAnalysis;
using testsdf::GraphTable;

namespace
{
// The source graph, its decoration and the exploration are locals that end with this call, so the
// returned graph has to stand on its own; the caller owns it through the unique_ptr. The name
// "src" and type "Source" are set here so that the tests can see them carried over to the result.
std::unique_ptr<SDF::TimedSDFgraph> hsdfOf(const GraphTable &t)
{
    auto g = testsdf::buildGraph(t, "src");
    g->setType("Source");
    GraphDecoration::Graph dg(g.get());
    Exploration e(&dg, g.get());
    return std::unique_ptr<SDF::TimedSDFgraph>(e.convertMatrixToHSDF());
}

// Names come in list order, so comparing the whole vector pins the order in which the conversion
// lists its actors as well as the set of them.
std::vector<std::string> actorNames(const SDF::TimedSDFgraph &g)
{
    std::vector<std::string> names;
    for (auto a = g.actorsBegin(); a != g.actorsEnd(); ++a)
        names.push_back((*a)->getName());
    return names;
}

// "name:src.port->dst.port:tokens" per channel, in list order.
std::vector<std::string> channelTexts(const SDF::TimedSDFgraph &g)
{
    std::vector<std::string> texts;
    for (auto c = g.channelsBegin(); c != g.channelsEnd(); ++c)
        texts.push_back(std::string((*c)->getName()) + ":" + std::string((*c)->getSrcActor()->getName()) +
                        "." + std::string((*c)->getSrcPort()->getName()) + "->" +
                        std::string((*c)->getDstActor()->getName()) + "." +
                        std::string((*c)->getDstPort()->getName()) + ":" +
                        std::to_string((*c)->getInitialTokens()));
    return texts;
}

// The downcast is unchecked: it relies on the actors of a timed graph being TimedSDFactor objects
// and on the name being present.
int timeOf(const SDF::TimedSDFgraph &g, const std::string &actor)
{
    return static_cast<SDF::TimedSDFactor *>(g.getActor(CString(actor)))->getExecutionTime();
}
} // namespace

// One token and one actor of time 3 give the 1x1 matrix (3). Its single entry becomes the actor,
// and the token becomes the self-loop; with one entry per row and column no synchronisation actor
// is needed.
TEST(MatrixToHsdfTest, OneEntryIsOneActorWithASelfLoop)
{
    auto h = hsdfOf({{3}, {{0, 1, 0, 1, 1}}});
    EXPECT_EQ(h->getName(), "src");
    EXPECT_EQ(h->getType(), "Source");
    EXPECT_EQ(actorNames(*h), (std::vector<std::string>{"CrossActor_0_0"}));
    EXPECT_EQ(timeOf(*h, "CrossActor_0_0"), 3);
    EXPECT_EQ(channelTexts(*h), (std::vector<std::string>{
                                    "InitialEdge_0:CrossActor_0_0.toInitialTokenEdge_0->"
                                    "CrossActor_0_0.fromInitialEdge_0:1"}));
    auto *a = static_cast<SDF::TimedSDFactor *>(h->getActor(0u));
    EXPECT_EQ(a->getDefaultProcessor(), "default");
    EXPECT_EQ(a->getStateSize(), 1);
}

TEST(MatrixToHsdfTest, SynchronisationActorsWhereTokensFanOutOrGather)
{
    // The iteration matrix has rows (1, -inf) and (3, 2).
    auto h = hsdfOf({{1, 1}, {{0, 2, 1, 1, 0}, {0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}}});
    // Cross actors are named by row, then column, and take the entry as execution time. With t0
    // and t1 the tokens on the self-loops, one iteration gives t0' = t0 + 1 and t1' = max(t0 + 3,
    // t1 + 2), hence times 1, 3 and 2. The minus infinity at (0, 1) yields no actor. Column 0 has
    // two entries, so SyncActorL_0 fans token 0 out; row 1 has two, so SyncActorR_1 gathers them.
    EXPECT_EQ(actorNames(*h), (std::vector<std::string>{"CrossActor_0_0", "CrossActor_1_0", "CrossActor_1_1",
                                                        "SyncActorL_0", "SyncActorR_1"}));
    EXPECT_EQ(timeOf(*h, "CrossActor_0_0"), 1);
    EXPECT_EQ(timeOf(*h, "CrossActor_1_0"), 3);
    EXPECT_EQ(timeOf(*h, "CrossActor_1_1"), 2);
    // A synchronisation actor must add no time, or the paths through it would weigh more than
    // their matrix entries.
    EXPECT_EQ(timeOf(*h, "SyncActorL_0"), 0);
    EXPECT_EQ(channelTexts(*h),
              (std::vector<std::string>{
                  "Sync_0_toCross_0:SyncActorL_0.toCross_0->CrossActor_0_0.fromSync_0:0",
                  "Sync_0_toCross_1:SyncActorL_0.toCross_1->CrossActor_1_0.fromSync_0:0",
                  "Cross_0_toSync_1:CrossActor_1_0.toSync_1->SyncActorR_1.fromCross_0:0",
                  "Cross_1_toSync_1:CrossActor_1_1.toSync_1->SyncActorR_1.fromCross_1:0",
                  "InitialEdge_0:CrossActor_0_0.toInitialTokenEdge_0->SyncActorL_0.fromInitialEdge_0:1",
                  "InitialEdge_1:SyncActorR_1.toInitialTokenEdge_1->CrossActor_1_1.fromInitialEdge_1:1",
              }));
    // Homogeneous, and with the same throughput as the graph it came from.
    for (auto c = h->channelsBegin(); c != h->channelsEnd(); ++c)
    {
        EXPECT_EQ((*c)->getSrcPort()->getRate(), 1u);
        EXPECT_EQ((*c)->getDstPort()->getRate(), 1u);
    }
}

// Without channels there are no initial tokens, so the matrix has no rows; the result is still a
// graph object that carries the source's name.
TEST(MatrixToHsdfTest, EmptyMatrixGivesAnEmptyGraph)
{
    auto h = hsdfOf(GraphTable{});
    EXPECT_EQ(h->getName(), "src");
    EXPECT_EQ(h->nrActors(), 0u);
    EXPECT_EQ(h->nrChannels(), 0u);
}

// The exploration is built from the decoration alone, without the timed graph that hsdfOf passes,
// and the conversion must then report an error. The delete frees the result should the call return
// one.
TEST(MatrixToHsdfTest, NeedsTheTimedGraph)
{
    auto g = testsdf::buildGraph({{3}, {{0, 1, 0, 1, 1}}});
    GraphDecoration::Graph dg(g.get());
    Exploration e(&dg);
    EXPECT_NE(testutil::errorOf([&] { delete e.convertMatrixToHSDF(); }), "");
}
