// Stored mappings meet their throughput constraint with their schedules,
// as the independent check of throughput_check.h finds: the bundled
// example, small designs that the flow used to get wrong (a schedule that
// deadlocks with its buffer, one that misses the constraint, scenarios
// whose graphs differ), values computed by hand, and random designs on
// both platform types.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/resource_allocation/flow/flow.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding.h"
#include "tests/fsmsadf/resource_allocation/flow/throughput_check.h"
#include "tests/test_util.h"

using flowcheck::MappingThroughput;
using flowcheck::Platform;
using testutil::readFile;
using testutil::runProgram;
using testutil::TempDir;
using testutil::writeFile;

namespace
{

const char *platformName(Platform p)
{
    return p == Platform::Varnel ? "Varnel" : "Virtual";
}

// Runs the flow on the two documents' texts; the result document's path
// in `dir`, or "" when the flow did not complete.
std::string runFlow(const TempDir &dir, const std::string &arch, const std::string &app, Platform platform,
                    unsigned int maxNrBindings = 2)
{
    writeFile(dir.file("arch.xml"), arch);
    writeFile(dir.file("app.xml"), app);
    writeFile(dir.file("s.opt"), testutil::settingsText(std::string("<platformType type=\"") + platformName(platform) +
                                                        "\"/><maxNrBindingsTileBindingAlgo n=\"" +
                                                        std::to_string(maxNrBindings) +
                                                        "\"/><architectureGraph file=\"arch.xml\"/>"
                                                        "<applicationGraph file=\"app.xml\"/>"));
    testutil::RunResult r = runProgram({"--settings", "s.opt", "--output", "out.xml"}, dir.path());
    if (r.exitCode != 0)
        return "";
    return dir.file("out.xml");
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines)
        text += l + "\n";
    return text;
}

// Runs the flow, which must complete, and checks every stored mapping;
// the result document's path.
std::string checkedFlow(const TempDir &dir, const std::string &arch, const std::string &app, Platform platform)
{
    const std::string out = runFlow(dir, arch, app, platform);
    EXPECT_NE(out, "") << platformName(platform);
    if (out.empty())
        return out;
    EXPECT_FALSE(flowcheck::mappingThroughputs(out, platform).empty());
    EXPECT_EQ(joined(flowcheck::throughputViolations(out, platform)), "") << platformName(platform);
    return out;
}

} // namespace

TEST(ThroughputCheck, ExampleMappingsMeetTheConstraintWithTheirSchedules)
{
    for (Platform platform : {Platform::Virtual, Platform::Varnel})
    {
        TempDir dir;
        checkedFlow(dir, readFile(testutil::examplePath("example-arch.xml")),
                    readFile(testutil::examplePath("example-app.xml")), platform);
    }
}

std::string fixture(const std::string &name)
{
    return readFile(testutil::dataPath("throughput/" + name));
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The ring C -> A -> B -> C with room for one token between A and B: the
// stored schedule must leave A's second firing after B's first.
TEST(ThroughputCheck, RingScheduleRespectsItsBuffer)
{
    for (Platform platform : {Platform::Virtual, Platform::Varnel})
    {
        SCOPED_TRACE(platformName(platform));
        TempDir dir;
        const std::string out = checkedFlow(dir, fixture("arch-one-tile.xml"), fixture("ring-app.xml"), platform);
        ASSERT_NE(out, "");
        const std::string text = readFile(out);
        EXPECT_NE(text.find("<state actor=\"C\" startOfPeriodicRegime=\"true\"/>\n              <state actor=\"A\"/>\n"
                            "              <state actor=\"B\"/>\n              <state actor=\"A\"/>"),
                  std::string::npos);

        // The order [C, A, A, B, B] deadlocks with that buffer.
        const std::string deadlocking =
            replaced(text,
                     "<state actor=\"A\"/>\n              <state actor=\"B\"/>\n              <state actor=\"A\"/>",
                     "<state actor=\"A\"/>\n              <state actor=\"A\"/>\n              <state actor=\"B\"/>");
        writeFile(dir.file("deadlocking.xml"), deadlocking);
        const std::vector<std::string> found = flowcheck::throughputViolations(dir.file("deadlocking.xml"), platform);
        ASSERT_FALSE(found.empty());
        EXPECT_NE(found[0].find("deadlocks in scenario 's'"), std::string::npos) << found[0];
    }
}

// The cycle a -> b -> c -> a, whose scenario "two" fires b twice: the
// stored order [a, b, b, c] serialises the iteration, and the slice must
// be large enough for it. On slice 5 it takes 1200 per iteration (a and c
// 400 each, b 200 twice), below the constraint of 1/1024.
TEST(ThroughputCheck, CycleMeetsItsConstraintWithTheStoredOrder)
{
    TempDir dir;
    const std::string out = checkedFlow(dir, fixture("arch-one-tile.xml"), fixture("cycle-app.xml"), Platform::Virtual);
    ASSERT_NE(out, "");
    for (const MappingThroughput &m : flowcheck::mappingThroughputs(out, Platform::Virtual))
        EXPECT_LE(m.periodNumerator, 1024 * m.periodDenominator) << m.mapping;

    std::string text = readFile(out);
    for (int slice = 6; slice <= 100; slice++)
        text = replaced(text, "timeslice=\"" + std::to_string(slice) + "\"", "timeslice=\"5\"");
    writeFile(dir.file("slice5.xml"), text);
    for (const MappingThroughput &m : flowcheck::mappingThroughputs(dir.file("slice5.xml"), Platform::Virtual))
    {
        EXPECT_EQ(m.problem, "");
        EXPECT_EQ(m.periodNumerator, 1200);
        EXPECT_EQ(m.periodDenominator, 1);
        EXPECT_FALSE(m.meetsConstraint);
    }
}

// Scenario "bare" lacks the actor z and its channels: such designs map on
// both platform types, and what they store holds.
TEST(ThroughputCheck, ScenariosWhoseGraphsDifferMap)
{
    for (Platform platform : {Platform::Virtual, Platform::Varnel})
    {
        TempDir dir;
        checkedFlow(dir, fixture("arch-one-tile.xml"), fixture("partial-app.xml"), platform);
    }
}

namespace
{

// A random design: a ring of 3 to 6 actors (one iteration's worth of
// tokens on the closing channel) with up to two forward chords, rates
// drawn per scenario from firing counts of 1 to 3, one or two scenarios
// that may follow each other, on 1 to 3 fully connected tiles with a
// processor type each; the constraint leaves room for sharing a
// processor.
struct RandomDesign
{
    std::string arch, app;
};

RandomDesign randomDesign(unsigned int seed, Platform platform)
{
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int n = pick(3, 6);
    const int scenarios = pick(1, 2);
    const int tiles = pick(1, 3);

    struct Edge
    {
        int from, to;
    };
    std::vector<Edge> edges;
    for (int i = 0; i < n; i++)
        edges.push_back({i, (i + 1) % n});
    for (int k = pick(0, 2); k > 0; k--)
    {
        int a = pick(0, n - 2);
        int b = pick(a + 1, n - 1);
        if (b != a + 1)
            edges.push_back({a, b});
    }
    std::vector<std::vector<int>> reps(static_cast<size_t>(scenarios)), times(static_cast<size_t>(scenarios));
    for (int s = 0; s < scenarios; s++)
        for (int i = 0; i < n; i++)
        {
            reps[size_t(s)].push_back(pick(1, 3));
            times[size_t(s)].push_back(pick(1, 20));
        }
    auto rates = [&](int s, const Edge &e) {
        const int ra = reps[size_t(s)][size_t(e.from)], rb = reps[size_t(s)][size_t(e.to)];
        const int g = std::gcd(ra, rb);
        return std::make_pair(rb / g, ra / g); // production, consumption
    };
    int closing = 0;
    long work = 0;
    for (int s = 0; s < scenarios; s++)
    {
        closing = std::max(closing, rates(s, edges[size_t(n - 1)]).first * reps[size_t(s)][size_t(n - 1)]);
        long w = 0;
        for (int i = 0; i < n; i++)
            w += long(reps[size_t(s)][size_t(i)]) * times[size_t(s)][size_t(i)];
        work = std::max(work, w);
    }
    closing += pick(0, 2);
    // Each tile has a processor type of its own; an actor runs on the type
    // of one tile, sometimes of a second one too, so that designs spread
    // over tiles.
    std::vector<std::vector<int>> typesOf(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
    {
        typesOf[size_t(i)].push_back(pick(0, tiles - 1));
        const int other = pick(0, tiles - 1);
        if (other != typesOf[size_t(i)].front() && pick(0, 1) == 1)
            typesOf[size_t(i)].push_back(other);
    }

    std::ostringstream app;
    app << "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\"><applicationGraph name=\"rnd\"><fsmsadf>"
        << "<scenariograph name=\"g\" type=\"rnd\">";
    for (int i = 0; i < n; i++)
    {
        app << "<actor name=\"a" << i << "\" type=\"A\">";
        for (size_t k = 0; k < edges.size(); k++)
        {
            if (edges[k].from == i)
                app << "<port name=\"o" << k << "\" type=\"out\" rate=\"" << rates(0, edges[k]).first << "\"/>";
            if (edges[k].to == i)
                app << "<port name=\"i" << k << "\" type=\"in\" rate=\"" << rates(0, edges[k]).second << "\"/>";
        }
        app << "</actor>";
    }
    for (size_t k = 0; k < edges.size(); k++)
        app << "<channel name=\"c" << k << "\" srcActor=\"a" << edges[k].from << "\" srcPort=\"o" << k
            << "\" dstActor=\"a" << edges[k].to << "\" dstPort=\"i" << k << "\" initialTokens=\""
            << (int(k) == n - 1 ? closing : 0) << "\"/>";
    app << "</scenariograph></fsmsadf><fsmsadfProperties><defaultProperties>";
    for (size_t k = 0; k < edges.size(); k++)
        app << "<channelProperties channel=\"c" << k << "\"><tokenSize sz=\"" << pick(1, 8)
            << "\"/></channelProperties>";
    app << "</defaultProperties><scenarios>";
    for (int s = 0; s < scenarios; s++)
    {
        app << "<scenario name=\"s" << s << "\" graph=\"g\">";
        for (int i = 0; i < n; i++)
        {
            app << "<actorProperties actor=\"a" << i << "\">";
            for (int t : typesOf[size_t(i)])
                app << "<processor type=\"cpu" << t << "\""
                    << (t == typesOf[size_t(i)].front() ? " default=\"true\"" : "")
                    << "><executionTime time=\"" << times[size_t(s)][size_t(i)] + t
                    << "\"/><memory name=\"state\" size=\"4\" type=\"data\"/></processor>";
            for (size_t k = 0; k < edges.size(); k++)
            {
                if (edges[k].from == i)
                    app << "<port name=\"o" << k << "\" rate=\"" << rates(s, edges[k]).first << "\"/>";
                if (edges[k].to == i)
                    app << "<port name=\"i" << k << "\" rate=\"" << rates(s, edges[k]).second << "\"/>";
            }
            app << "</actorProperties>";
        }
        app << "</scenario>";
    }
    // The DMA model of the Varnel platform takes thousands of time units
    // per transfer.
    const double slack = platform == Platform::Varnel && tiles > 1 ? 5000.0 : double(pick(2, 5));
    app << "</scenarios><graphProperties><timeConstraints><throughput>" << std::scientific
        << 1.0 / (double(work) * slack) << "</throughput></timeConstraints></graphProperties>"
        << "</fsmsadfProperties><fsm initialstate=\"q0\">";
    for (int s = 0; s < scenarios; s++)
    {
        app << "<state name=\"q" << s << "\" scenario=\"s" << s << "\">";
        for (int t = 0; t < scenarios; t++)
            app << "<transition destination=\"q" << t << "\"/>";
        app << "</state>";
    }
    app << "</fsm></applicationGraph></ryvo>\n";

    std::ostringstream arch;
    arch << "<?xml version=\"1.0\"?>\n<ryvo type=\"fsmsadf\"><architectureGraph name=\"rnd\">";
    for (int t = 0; t < tiles; t++)
        arch << "<tile name=\"t" << t << "\"><processor name=\"p\" type=\"cpu" << t << "\"><arbitration type=\"TDMA\" "
             << "wheelsize=\"100\" contextSwitchOverhead=\"" << pick(0, 2) << "\" slotLength=\"" << pick(1, 5)
             << "\" preemptive=\"true\"/></processor><memory name=\"m\" size=\"100000\" type=\"data\"/>"
             << "<memory name=\"in\" size=\"100000\" type=\"commin\"/><memory name=\"out\" size=\"100000\" "
             << "type=\"commout\"/>"
             << "<networkInterface name=\"ni\" nrInConnections=\"16\" nrOutConnections=\"16\" inBandwidth=\"1000\" "
             << "outBandwidth=\"1000\"/></tile>";
    for (int a = 0; a < tiles; a++)
        for (int b = 0; b < tiles; b++)
            if (a != b)
                arch << "<connection name=\"k" << a << b << "\" srcTile=\"t" << a << "\" srcNetworkInterface=\"ni\" "
                     << "dstTile=\"t" << b << "\" dstNetworkInterface=\"ni\" latency=\"" << pick(1, 5) << "\"/>";
    arch << "</architectureGraph></ryvo>\n";
    return RandomDesign{arch.str(), app.str()};
}

} // namespace

TEST(ThroughputCheck, RandomDesignsMeetTheirConstraintWithTheirSchedules)
{
    for (Platform platform : {Platform::Virtual, Platform::Varnel})
    {
        unsigned int completed = 0;
        const unsigned int designs = 12;
        for (unsigned int seed = 1; seed <= designs; seed++)
        {
            SCOPED_TRACE(std::string(platformName(platform)) + " seed " + std::to_string(seed));
            const RandomDesign d = randomDesign(seed, platform);
            TempDir dir;
            const std::string out = runFlow(dir, d.arch, d.app, platform);
            if (out.empty())
                continue;
            completed++;
            EXPECT_EQ(joined(flowcheck::throughputViolations(out, platform)), "") << d.app;
        }
        // Enough of them map for the check to mean something.
        EXPECT_GE(completed, designs / 3) << platformName(platform);
    }
}

// The connection models of the check on a result written by hand: on
// Virtual the loop over both transfers takes 12 + 2 + 3 + 5 + 16 + 2 + 3
// + 0 = 43 (a, sending, latency, waiting for b's slice, b, and back); on
// Varnel the check and the flow's own analysis of the same mapping agree.
TEST(ThroughputCheck, ConnectionModelsOfBothPlatformTypes)
{
    const std::string doc = testutil::dataPath("throughput/loop-two-tiles-result.xml");
    std::vector<MappingThroughput> v = flowcheck::mappingThroughputs(doc, Platform::Virtual);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].problem, "");
    EXPECT_EQ(v[0].periodNumerator, 43);
    EXPECT_EQ(v[0].periodDenominator, 1);
    EXPECT_TRUE(v[0].meetsConstraint); // 1/43 > 0.02

    std::vector<MappingThroughput> w = flowcheck::mappingThroughputs(doc, Platform::Varnel);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].problem, "");
    EXPECT_GT(w[0].periodNumerator, 0);
    CXmlDocumentPtr d(CLoadDocument(doc));
    CXmlNodePtr root(CGetRootNode(d.get()));
    FSMSADF::RyvoFlowVarnelPlatform flow;
    flow.readXML(root.get());
    FSMSADF::TileBindingAlgoVarnelPlatform algo;
    const double own = algo.analyzeThroughput(flow.getPlatformBindings().front().get());
    EXPECT_NEAR(own, double(w[0].periodDenominator) / double(w[0].periodNumerator), 1e-15);
}
