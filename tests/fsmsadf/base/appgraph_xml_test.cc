// Reading and writing whole application graphs: the round trip, what it
// keeps, its normalisations, and the readers' messages.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using namespace apptest;

namespace
{

// read, write, read, write: both written texts must be identical.
std::string fixedPoint(const std::string &path)
{
    // The file's own text is not compared with anything, since reading and writing may normalise
    // it. Only from the first written text on must the result be stable. That text is returned so
    // that a caller can go on to check the values in it.
    std::unique_ptr<Graph> g = readGraphFile(path);
    std::string first = writeGraph(*g);
    std::unique_ptr<Graph> again = readGraphString(first);
    std::string second = writeGraph(*again);
    EXPECT_EQ(first, second) << path;
    return first;
}

// The result of the first lookup is dereferenced unchecked, so sg must name a scenario graph that
// exists in g.
Actor *actor(Graph &g, const char *sg, const char *a)
{
    return g.getScenarioGraph(sg)->getActor(a);
}

} // namespace

TEST(AppGraphXml, RoundTripIsFixedPoint)
{
    // The comparison inside fixedPoint is a non-fatal EXPECT that prints the path, so a document
    // that differs is named in the output and the remaining ones are still compared.
    fixedPoint(testutil::dataPath("appgraph/full.xml"));
    fixedPoint(testutil::dataPath("appgraph/minimal.xml"));
    fixedPoint(testutil::dataPath("appgraph/shared-actor-names.xml"));
    fixedPoint(testutil::examplePath("example-app.xml"));
}

// The values of the document, checked on the graph read back from the
// written text, so that both reader and writer are covered.
TEST(AppGraphXml, RoundTripKeepsEveryValue)
{
    std::unique_ptr<Graph> g = readGraphString(fixedPoint(testutil::dataPath("appgraph/full.xml")));
    EXPECT_EQ(g->getName(), "codec");
    EXPECT_DOUBLE_EQ(g->getThroughputConstraint(), 0.0125);

    // Scenarios in document order, ids 0.., two sharing "main".
    std::vector<std::string> names;
    // Each scenario becomes one string of name, id and graph name, such as "sleep:2:idle". A
    // single comparison of the list then covers the number of scenarios, their order, their ids
    // and the graph each one runs.
    for (Scenario *s : g->getScenarios())
        names.push_back(std::string(s->getName()) + ":" + std::to_string(s->getId()) + ":" +
                        std::string(s->getScenarioGraph()->getName()));
    EXPECT_EQ(names, (std::vector<std::string>{"fast:0:main", "slow:1:main", "sleep:2:idle"}));
    Scenario *fast = g->getScenario("fast");
    Scenario *slow = g->getScenario("slow");
    Scenario *sleep = g->getScenario("sleep");
    Scenario *dflt = g->getDefaultScenario();
    // This compares pointers: both scenarios must refer to one ScenarioGraph object, not to two
    // graphs with equal names.
    EXPECT_EQ(fast->getScenarioGraph(), slow->getScenarioGraph());

    ScenarioGraph *mainGraph = g->getScenarioGraph("main");
    EXPECT_EQ(mainGraph->getType(), "pipeline");
    Actor *dec = mainGraph->getActor("dec");
    EXPECT_EQ(dec->getType(), "Decoder");
    EXPECT_EQ(dec->getDefaultProcessorType(), "dsp");
    // The two dsp times tell a scenario's own value from the fallback: fast must give its own 15
    // and not the 20 that slow takes from the default.
    EXPECT_EQ(dec->getExecutionTime(fast, "dsp"), 15);
    EXPECT_EQ(dec->getExecutionTime(slow, "dsp"), 20); // default
    EXPECT_EQ(dec->getExecutionTime(slow, "arm"), 60);
    EXPECT_EQ(dec->getExecutionTime(fast, "arm"), 40);

    // Memory needs of several kinds, per scenario and default.
    Actor::Memories fastDsp = dec->getMemories(fast, "dsp");
    // The size is asserted, not just expected, because front() on an empty container is undefined.
    // For the same processor fast has one need and slow has two, so a need of one scenario that
    // leaked into the other would change these counts.
    ASSERT_EQ(fastDsp.size(), 1u);
    EXPECT_EQ(fastDsp.front()->getName(), "table");
    EXPECT_EQ(fastDsp.front()->getType().toString(), "shared");
    EXPECT_EQ(fastDsp.front()->getSize(), 128u);
    Actor::Memories slowDsp = dec->getMemories(slow, "dsp");
    ASSERT_EQ(slowDsp.size(), 2u);
    EXPECT_EQ(slowDsp.front()->getType().toString(), "commin");
    EXPECT_EQ(slowDsp.back()->getType().toString(), "commout");
    // The default scenario is passed directly here, which reads the default needs themselves and
    // not a fallback from some other scenario.
    Actor::Memories inArm = actor(*g, "main", "in")->getMemories(dflt, "arm");
    ASSERT_EQ(inArm.size(), 2u);
    EXPECT_EQ(inArm.front()->getType().toString(), "instr");
    EXPECT_EQ(inArm.back()->getType().toString(), "data");

    // Rates: default from the port element, per scenario from properties.
    EXPECT_EQ(dec->getPort("i")->getRate(slow), 2u);
    EXPECT_EQ(dec->getPort("i")->getRate(fast), 1u);
    EXPECT_EQ(actor(*g, "idle", "out")->getPort("i")->getRate(sleep), 3u);

    // Channels: tokens, persistent names, token sizes.
    Channel *fb = mainGraph->getChannel("fb");
    EXPECT_EQ(fb->getInitialTokens(), 2u);
    EXPECT_EQ(fb->getPersistentTokenNames(), (CStrings{"t0", "t1"}));
    EXPECT_EQ(fb->getSrcActor()->getName(), "dec");
    EXPECT_EQ(fb->getDstPort()->getName(), "fb");
    EXPECT_EQ(mainGraph->getChannel("c1")->getTokenSize(fast), 32u);
    EXPECT_EQ(mainGraph->getChannel("c1")->getTokenSize(slow), 16u);
    EXPECT_EQ(g->getScenarioGraph("idle")->getChannel("fb")->getTokenSize(sleep), 4u);
    // The graph's own list must give the same names, in the same order, as the list on channel fb
    // above.
    EXPECT_EQ(g->getPersistentTokens(), (CStrings{"t0", "t1"}));

    // Storage distributions: fast's own, in order of throughput; the
    // default ones moved into the scenarios without their own.
    StorageDistributions &fastSd = mainGraph->getStorageDistributions(fast);
    // With exactly two entries, begin() and rbegin() are the lower and the higher throughput, so
    // the checks of 0.025 and 0.05 also fix their order. The assertion keeps both iterators from
    // being dereferenced on an empty set.
    ASSERT_EQ(fastSd.size(), 2u);
    EXPECT_DOUBLE_EQ(fastSd.begin()->getThroughput(), 0.025);
    EXPECT_DOUBLE_EQ(fastSd.rbegin()->getThroughput(), 0.05);
    EXPECT_EQ(fastSd.rbegin()->getSize(), 8u);
    // This has to hold before the next line dereferences begin(), hence the assertion. The last
    // check of the group only asks whether distributions are present and can be a plain
    // expectation.
    ASSERT_TRUE(mainGraph->hasStorageDistributions(slow));
    EXPECT_DOUBLE_EQ(mainGraph->getStorageDistributions(slow).begin()->getThroughput(), 0.01);
    EXPECT_TRUE(g->getScenarioGraph("idle")->hasStorageDistributions(sleep));

    // FSM: states in order, transitions of each in order.
    FSM *fsm = g->getFSM();
    // A null FSM would be dereferenced by everything below, so the test stops here when it is
    // missing.
    ASSERT_NE(fsm, nullptr);
    EXPECT_EQ(fsm->getInitialState()->getName(), "s0");
    std::vector<std::string> edges;
    // Each transition is written as source(scenario)->destination. Comparing the whole list checks
    // the order of the states, the order of transitions within a state, the scenario of each state
    // and the self-loop on s1 in one go.
    for (const auto &s : fsm->getStates())
        for (const auto &t : s->getTransitions())
            edges.push_back(s->getName() + "(" + s->getScenario()->getName() + ")->" +
                            t->getDestination()->getName());
    EXPECT_EQ(edges, (std::vector<std::string>{"s0(fast)->s1", "s0(fast)->s2", "s1(slow)->s0", "s1(slow)->s1",
                                               "s2(sleep)->s0"}));
}

TEST(AppGraphXml, WrittenStructure)
{
    std::unique_ptr<Graph> g = readGraphFile(testutil::dataPath("appgraph/full.xml"));
    // The written text is parsed again and examined as XML, so this test sees the layout of the
    // document itself and not what the graph reader makes of it.
    CXmlDocumentPtr doc = loadString(writeGraph(*g));
    CXmlNodePtr props = findNode(doc.get(), "fsmsadfProperties");
    ASSERT_TRUE(props);
    // Exactly defaultProperties, scenarios, graphProperties, in that order.
    std::vector<std::string> children;
    // An empty name makes the walk stop at every kind of node, text between the elements included.
    // Nodes whose name starts with '#' or equals "text" are therefore skipped, or line breaks in
    // the output would end up in the list.
    for (CXmlNodePtr c(CGetChildNode(props.get(), "")); c; c.reset(CNextNode(c.get(), "")))
        if (CGetNodeName(c.get())[0] != '#' && CGetNodeName(c.get()) != "text")
            children.push_back(CGetNodeName(c.get()));
    EXPECT_EQ(children, (std::vector<std::string>{"defaultProperties", "scenarios", "graphProperties"}));
    // One actorProperties per actor name over both scenario graphs (in,
    // dec, out), one channelProperties per channel name (c1, c2, fb).
    CXmlNodePtr defaults = findNode(doc.get(), "defaultProperties");
    // Properties are written by name and not by object: fb exists in both main and idle, yet it
    // adds one channelProperties to the three and not two.
    EXPECT_EQ(CCountChildNodes(defaults.get(), "actorProperties"), 3u);
    EXPECT_EQ(CCountChildNodes(defaults.get(), "channelProperties"), 3u);
    // Reading moves default storage distributions into the scenarios that have none of their own,
    // so none are left to be written under the defaults.
    EXPECT_EQ(CCountChildNodes(defaults.get(), "storageDistributions"), 0u);
    CXmlNodePtr throughput = findNode(doc.get(), "throughput");
    // The text is compared exactly, which fixes the number format at ten decimals and an exponent:
    // 0.0125 becomes 1.2500000000e-02.
    EXPECT_EQ(CGetNodeText(throughput.get()), "1.2500000000e-02");
}

TEST(AppGraphXml, DefaultPropertiesBeforeOrAfterScenariosReadAlike)
{
    std::unique_ptr<Graph> after = readGraphFile(testutil::dataPath("appgraph/shared-actor-names.xml"));
    // This document describes the same graph as the fixture, but its defaultProperties stand ahead
    // of the scenarios element. The names, types and the time of 7 must stay in step with the
    // fixture, because the written texts are compared in full.
    std::unique_ptr<Graph> before = readGraphString(
        appDocument("<applicationGraph name=\"twins\"><fsmsadf><scenariograph name=\"g1\" type=\"t\">"
                    "<actor name=\"x\" type=\"X\"/></scenariograph><scenariograph name=\"g2\" type=\"t\">"
                    "<actor name=\"x\" type=\"X\"/></scenariograph></fsmsadf><fsmsadfProperties>"
                    "<defaultProperties><actorProperties actor=\"x\"><processor type=\"arm\" default=\"true\">"
                    "<executionTime time=\"7\"/></processor></actorProperties></defaultProperties>"
                    "<scenarios><scenario name=\"s1\" graph=\"g1\"/><scenario name=\"s2\" graph=\"g2\"/>"
                    "</scenarios></fsmsadfProperties><fsm initialstate=\"a\"><state name=\"a\" scenario=\"s1\">"
                    "<transition destination=\"b\"/></state><state name=\"b\" scenario=\"s2\">"
                    "<transition destination=\"a\"/></state></fsm></applicationGraph>"));
    EXPECT_EQ(writeGraph(*after), writeGraph(*before));
    // Equal texts alone would also result if both reads lost the default time. Asking for it
    // through the second graph shows that the 7 arrived, and that one actorProperties for "x"
    // reaches the actor of that name in g2 as well.
    EXPECT_EQ(actor(*after, "g2", "x")->getExecutionTime(after->getScenario("s2"), "arm"), 7);
}

// Of actors sharing a name in different scenario graphs, the first one's
// defaults speak for all of them in the written document.
TEST(AppGraphXml, SharedActorNameWritesFirstDefaults)
{
    std::unique_ptr<Graph> g = readGraphFile(testutil::dataPath("appgraph/shared-actor-names.xml"));
    // The 9 exists only in memory, on the x of g2. The written defaults hold a single entry for
    // the name "x", taken from g1 with its 7, so after reading back both actors answer 7 and the 9
    // is gone.
    actor(*g, "g2", "x")->setExecutionTime(g->getDefaultScenario(), "arm", 9);
    std::unique_ptr<Graph> back = readGraphString(writeGraph(*g));
    EXPECT_EQ(actor(*back, "g1", "x")->getExecutionTime(back->getScenario("s1"), "arm"), 7);
    EXPECT_EQ(actor(*back, "g2", "x")->getExecutionTime(back->getScenario("s2"), "arm"), 7);
}

TEST(AppGraphXml, GraphWithoutScenariosOrFsm)
{
    Graph g;
    // The name is set because the reader refuses an application graph without one. With it in
    // place, the missing FSM is what the read at the end of this test fails on.
    g.setName("empty");
    std::string text = writeGraph(g);
    CXmlDocumentPtr doc = loadString(text);
    CXmlNodePtr scenarios = findNode(doc.get(), "scenarios");
    // The scenarios element is written even when there is nothing to put in it. The assertion
    // guards the count below, which uses the node.
    ASSERT_TRUE(scenarios);
    EXPECT_EQ(CCountChildNodes(scenarios.get(), "scenario"), 0u);
    // A throughput constraint that was not set is still written, as zero and in the same exponent
    // format as other values.
    EXPECT_EQ(CGetNodeText(findNode(doc.get(), "throughput").get()), "0.0000000000e+00");
    EXPECT_FALSE(findNode(doc.get(), "fsm"));
    // The writer leaves out a missing FSM without complaint, but the reader insists on one. The
    // text written for such a graph therefore cannot be read back.
    EXPECT_EQ(errorOf([&] { readGraphString(text); }), "Graph does not contain an FSM.");
}

TEST(AppGraphXml, OnlyFirstFsmsadfAndFsmAreRead)
{
    std::string text = testutil::readFile(testutil::dataPath("appgraph/minimal.xml"));
    std::string doubled = text;
    // A replace of length 0 inserts, here just before the closing tag, so the extra elements
    // follow the real ones. Both would show if they were read: "extra" would turn up in the
    // written text, and the initial state "nowhere" names a state that does not exist, which makes
    // the reader throw.
    doubled.replace(doubled.find("</applicationGraph>"), 0,
                    "<fsmsadf><scenariograph name=\"extra\" type=\"t\"/></fsmsadf>"
                    "<fsm initialstate=\"nowhere\"/>");
    EXPECT_EQ(writeGraph(*readGraphString(doubled)), writeGraph(*readGraphString(text)));
}

namespace
{
// One edit of the minimal fixture and the exact message that reading the result must give. The
// members are plain pointers and own nothing, so any string passed in has to live until mutated()
// has returned. The second pair is applied to the text left by the first.
struct Mutation
{
    const char *from; // every occurrence in minimal.xml is replaced
    const char *to;
    const char *message;
    const char *from2 = ""; // a second replacement, when not empty
    const char *to2 = "";
};

// A pattern that does not occur is reported as a test failure, since the unchanged fixture would
// otherwise be read as if it had been edited. The text is then returned as it came.
std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    if (at == std::string::npos)
        ADD_FAILURE() << "fixture lacks " << from;
    // The search goes on behind the inserted text, because several replacements contain the
    // pattern themselves. Replacing a scenario element by two copies of it would otherwise find
    // the first copy again and never end.
    for (; at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string mutated(const Mutation &m)
{
    std::string text = replaceAll(testutil::readFile(testutil::dataPath("appgraph/minimal.xml")), m.from, m.to);
    // Testing the first character is enough to see whether a second pattern was given, as the
    // default is an empty string.
    return *m.from2 ? replaceAll(text, m.from2, m.to2) : text;
}

void expectMessages(const std::vector<Mutation> &cases)
{
    // All rows are checked through this one line, so the pattern and its replacement are added to
    // the output to show which row failed. The expectation is not fatal and the later rows still
    // run.
    for (const Mutation &m : cases)
        EXPECT_EQ(errorOf([&] { readGraphString(mutated(m)); }), m.message) << m.from << " -> " << m.to;
}

// This exception text does not say which attribute is missing. A test that needs to know has to
// look at the diagnostic line on stderr as well.
const char *const attrError = "(CGetAttribute) Node does not have requested attribute.";
} // namespace

// Every mandatory element or attribute that the readers name a text for.
TEST(AppGraphXml, MissingMandatoryPartMessages)
{
    // Each row breaks one thing in a document that is otherwise readable, so the message can be
    // put down to that edit. Edits have to keep the XML well formed: "fsmsadf>" matches the
    // opening and the closing tag but not fsmsadfProperties, whereas the fsm element needs a
    // second pair because its opening tag carries an attribute. The blank in "<fsm " keeps the
    // pattern from matching "<fsmsadf>". The name "zz" stands for something that the fixture does
    // not define.
    expectMessages({
        {"<applicationGraph name=\"app\">", "<applicationGraph>", "Application graph has no name."},
        {"fsmsadf>", "other>", "Graph does not contain an FSM-SADF graph."},
        {"<fsm ", "<machine ", "Graph does not contain an FSM.", "</fsm>", "</machine>"},
        {"<scenario name=\"s\" graph=\"g\"/>", "<scenario graph=\"g\"/>", "Scenario has no name."},
        {"<scenario name=\"s\" graph=\"g\"/>", "<scenario name=\"s\"/>", "Scenario has no graph."},
        {"<scenario name=\"s\" graph=\"g\"/>", "<scenario name=\"s\" graph=\"zz\"/>",
         "Graph does not contain a scenario graph with name 'zz'."},
        {"<scenariograph name=\"g\" type=\"t\">", "<scenariograph type=\"t\">", "Invalid graph, missing graph name."},
        {"<scenariograph name=\"g\" type=\"t\">", "<scenariograph name=\"g\">", "Invalid graph, missing graph type."},
        {"<actor name=\"a\" type=\"A\">", "<actor type=\"A\">", "Invalid graph, missing actor name."},
        {"<actor name=\"a\" type=\"A\">", "<actor name=\"a\">", "Invalid graph, missing actor type."},
        {"<port name=\"p\" type=\"out\" rate=\"1\"/>", "<port type=\"out\" rate=\"1\"/>",
         "Invalid graph, missing port name."},
        {"<port name=\"p\" type=\"out\" rate=\"1\"/>", "<port name=\"p\" rate=\"1\"/>",
         "Invalid graph, missing port type."},
        {"<port name=\"p\" type=\"out\" rate=\"1\"/>", "<port name=\"p\" type=\"out\"/>",
         "Invalid graph, missing port rate."},
        {"<channel name=\"c\" ", "<channel ", "Invalid graph, missing channel name."},
        {"srcActor=\"a\" ", "", "Invalid graph, missing channel srcActor."},
        {"srcPort=\"p\" ", "", "Invalid graph, missing channel srcPort."},
        {"dstActor=\"b\" ", "", "Invalid graph, missing channel dstActor."},
        {"dstPort=\"q\"", "", "Invalid graph, missing channel dstPort."},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"><actorProperties/></scenario>", "Missing 'actor' in 'actorProperties'"},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"><channelProperties/></scenario>",
         "Missing 'channel' in 'channelProperties'"},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"><actorProperties actor=\"a\"><processor/></actorProperties></scenario>",
         "Processor must have a type"},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"><actorProperties actor=\"a\"><processor type=\"arm\">"
         "<executionTime/></processor></actorProperties></scenario>",
         "Execution time not specified"},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"><actorProperties actor=\"a\"><port rate=\"1\"/></actorProperties>"
         "</scenario>",
         "No port name specified."},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"><actorProperties actor=\"a\"><port name=\"p\"/></actorProperties>"
         "</scenario>",
         "No port rate specified."},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"><actorProperties actor=\"a\"><port name=\"zz\" rate=\"1\"/>"
         "</actorProperties></scenario>",
         "Actor 'a' has no port 'zz'."},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"><storageDistributions><storageDistribution/></storageDistributions>"
         "</scenario>",
         "Storage distribution has no thr"},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"><storageDistributions><storageDistribution thr=\"1\">"
         "<channel sz=\"1\"/></storageDistribution></storageDistributions></scenario>",
         "Channel in storage distribution has no name."},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"><storageDistributions><storageDistribution thr=\"1\">"
         "<channel name=\"c\"/></storageDistribution></storageDistributions></scenario>",
         "Channel in storage distribution has no sz."},
        {"<state name=\"q0\" scenario=\"s\">", "<state scenario=\"s\">", "FSM state has no name."},
        {"<state name=\"q0\" scenario=\"s\">", "<state name=\"q0\">", "FSM state has no scenario."},
        {"<state name=\"q0\" scenario=\"s\">", "<state name=\"q0\" scenario=\"zz\">",
         "Graph does not contain a scenario with name 'zz'."},
        {"<transition destination=\"q0\"/>", "<transition/>", "FSM transition has no destination."},
        {"<transition destination=\"q0\"/>", "<transition destination=\"zz\"/>",
         "FSM does not contain a state with name 'zz'."},
        {"<fsm initialstate=\"q0\">", "<fsm>", "FSM has no initial state."},
        {"<fsm initialstate=\"q0\">", "<fsm initialstate=\"zz\">", "FSM does not contain a state with name 'zz'."},
    });
}

// A memory need with a type but without name or size goes through the XML
// layer's own report: a diagnostic line, then its exception.
TEST(AppGraphXml, MemoryNeedWithoutNameOrSize)
{
    for (const char *memory : {"<memory size=\"1\" type=\"data\"/>", "<memory name=\"m\" type=\"data\"/>"})
    {
        // The string is kept in a variable because Mutation stores only the pointer from c_str(),
        // which must stay valid while the fixture is being edited.
        std::string to = std::string("<scenario name=\"s\" graph=\"g\"><actorProperties actor=\"a\">"
                                     "<processor type=\"arm\">") +
                         memory + "</processor></actorProperties></scenario>";
        testing::internal::CaptureStderr();
        // mutated() does not look at the message member, so it is left empty here and the result
        // is compared further down.
        std::string message = errorOf([&] { readGraphString(mutated({"<scenario name=\"s\" graph=\"g\"/>",
                                                                     to.c_str(), ""})); });
        // This also ends the capture. It has to happen in every round, since gtest allows only one
        // capture of stderr at a time.
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(message, attrError) << memory;
        // The diagnostic must name the attribute that is absent: a memory element that has a name
        // lacks its size, and the other one lacks its name.
        EXPECT_NE(err.find(strstr(memory, "name") ? "memory size" : "memory name"), std::string::npos) << err;
    }
}

// Input the format allows but that would leave the model unusable (lookups
// by name that can never reach the second object, the default scenario in
// a state, channels sharing a port) is refused when it is read.
TEST(AppGraphXml, AmbiguousOrBrokenInputRefused)
{
    // Some rows depend on the order of the reader's checks. The second channel "c" repeats a name
    // and also uses a port "r" that b does not have, and it is the port that gets reported. The
    // row with two scenarios elements shows that names must be unique across both and not just
    // within one.
    expectMessages({
        {"<scenario name=\"s\" graph=\"g\"/>", "<scenario name=\"s\" graph=\"g\"/><scenario name=\"s\" graph=\"g\"/>",
         "Graph contains two scenarios with name 's'."},
        {"<scenario name=\"s\" graph=\"g\"/>",
         "<scenario name=\"s\" graph=\"g\"/></scenarios><scenarios><scenario name=\"s\" graph=\"g\"/>",
         "Graph contains two scenarios with name 's'."},
        {"<scenario name=\"s\" graph=\"g\"/>", "<scenario name=\"_default_\" graph=\"g\"/>",
         "Scenario name '_default_' is reserved for the default scenario."},
        {"</fsmsadf>", "<scenariograph name=\"g\" type=\"u\"/></fsmsadf>",
         "Graph contains two scenario graphs with name 'g'."},
        {"<channel ", "<actor name=\"a\" type=\"Z\"/><channel ", "Graph 'g' has two actors with name 'a'."},
        {"<port name=\"p\" type=\"out\" rate=\"1\"/>",
         "<port name=\"p\" type=\"out\" rate=\"1\"/><port name=\"p\" type=\"in\" rate=\"1\"/>",
         "Actor 'a' has two ports with name 'p'."},
        {"</scenariograph>",
         "<channel name=\"c\" srcActor=\"b\" srcPort=\"r\" dstActor=\"a\" dstPort=\"i\"/></scenariograph>",
         "Actor 'b' has no port 'r'."},
        {"<state name=\"q0\" scenario=\"s\">", "<state name=\"q0\" scenario=\"_default_\">",
         "FSM state 'q0' cannot run in the default scenario '_default_'."},
    });

    // A second channel on a connected port, and two channels of one name.
    std::string text = testutil::readFile(testutil::dataPath("appgraph/minimal.xml"));
    std::string channel = "<channel name=\"c\" srcActor=\"a\" srcPort=\"p\" dstActor=\"b\" dstPort=\"q\"/>";
    // The edits below pass the result of find straight to replace, which throws out_of_range for
    // npos. Asserting the match first gives a clear failure if the fixture is laid out
    // differently.
    ASSERT_NE(text.find(channel), std::string::npos);
    std::string reuse = text;
    // The added channel has a fresh name, "c2", so the ports are all it shares with the first one.
    // Both of its ends are taken, and the source port is the one reported.
    reuse.replace(reuse.find(channel), channel.size(),
                  channel + "<channel name=\"c2\" srcActor=\"a\" srcPort=\"p\" dstActor=\"b\" dstPort=\"q\"/>");
    EXPECT_EQ(errorOf([&] { readGraphString(reuse); }), "Port 'a.p' already connected.");

    std::string twice = text;
    // Both actors first get a free port, q2 and p2, by insertion in front of an existing one. The
    // second channel "c" can then be connected, which leaves the repeated name as the only thing
    // to refuse.
    twice.replace(twice.find("<port name=\"q\" type=\"in\" rate=\"1\"/>"), 0,
                  "<port name=\"q2\" type=\"in\" rate=\"1\"/>");
    twice.replace(twice.find("<port name=\"p\" type=\"out\" rate=\"1\"/>"), 0,
                  "<port name=\"p2\" type=\"out\" rate=\"1\"/>");
    twice.replace(twice.find(channel), channel.size(),
                  channel + "<channel name=\"c\" srcActor=\"a\" srcPort=\"p2\" dstActor=\"b\" dstPort=\"q2\"/>");
    EXPECT_EQ(errorOf([&] { readGraphString(twice); }), "Graph 'g' has two channels with name 'c'.");
}

namespace
{

// Numbers that their type cannot hold are refused with the element, the
// attribute and the value, instead of wrapping (an initialTokens of
// 4294967297 used to read as 1).
TEST(AppGraphXmlNumbers, OutOfRangeValuesAreRefused)
{
    const std::string minimal = testutil::readFile(testutil::dataPath("appgraph/minimal.xml"));
    // The block begins with the opening tag that it replaces in the fixture, so the fixture's own
    // content and closing tag still follow it. TIME, SIZE and TOKEN are placeholders; find is
    // case-sensitive and does not confuse them with executionTime or tokenSize.
    const std::string defaults = "<fsmsadfProperties>\n      <defaultProperties><actorProperties actor=\"a\">"
                                 "<processor type=\"arm\" default=\"true\"><executionTime time=\"TIME\"/>"
                                 "<memory name=\"m\" size=\"SIZE\" type=\"data\"/></processor>"
                                 "</actorProperties><channelProperties channel=\"c\"><tokenSize sz=\"TOKEN\"/>"
                                 "</channelProperties></defaultProperties>";
    // Builds a document from one edit of the fixture and three values for the defaults. Passing
    // the same text as from and to leaves the fixture part alone, for cases where only a default
    // value matters.
    auto document = [&](const std::string &from, const std::string &to, const std::string &time,
                        const std::string &size, const std::string &token) {
        std::string xml = minimal;
        // Unlike replaceAll, this changes just the first match, and a pattern that is not found
        // makes replace throw.
        xml.replace(xml.find(from), from.size(), to);
        std::string d = defaults;
        d.replace(d.find("TIME"), 4, time);
        d.replace(d.find("SIZE"), 4, size);
        d.replace(d.find("TOKEN"), 5, token);
        xml.replace(xml.find("<fsmsadfProperties>"), std::strlen("<fsmsadfProperties>"), d);
        return xml;
    };
    const std::string channel = "dstPort=\"q\"/>";
    const std::string port = "type=\"out\" rate=\"1\"";

    // The largest values that fit are kept, and -5 is a signed time.
    std::unique_ptr<Graph> g = readGraphString(
        document(channel, "dstPort=\"q\" initialTokens=\"4294967295\"/>", "-5", "4294967295", "4294967295"));
    Actor *a = actor(*g, "g", "a");
    EXPECT_EQ(g->getScenarioGraph("g")->getChannel("c")->getInitialTokens(), 4294967295u);
    // The time is asked for in the default scenario because it was given under defaultProperties.
    EXPECT_EQ(a->getExecutionTime(g->getDefaultScenario(), "arm"), -5);
    EXPECT_EQ(a->getMemories(g->getDefaultScenario(), "arm").front()->getSize(), 4294967295u);

    const std::string u32 = " is out of range (0 to 4294967295).";
    // The strings are owned here, unlike in Mutation, because each document is a temporary
    // returned by the lambda and would be gone before the loop reads it.
    struct Case
    {
        std::string xml;
        // The message quotes the value as it was written, so 0x100000000, which is 4294967296,
        // stays in hexadecimal while the range is given in decimal. The time 4294967294 would fit
        // an unsigned 32-bit number but is beyond the signed limit. The twenty-digit token size
        // does not even fit 64 bits.
        std::string message;
    } cases[] = {
        {document(channel, "dstPort=\"q\" initialTokens=\"4294967297\"/>", "1", "1", "1"),
         "Value '4294967297' of attribute 'initialTokens' of element 'channel'" + u32},
        {document(port, "type=\"out\" rate=\"4294967296\"", "1", "1", "1"),
         "Value '4294967296' of attribute 'rate' of element 'port'" + u32},
        {document(port, "type=\"out\" rate=\"-1\"", "1", "1", "1"),
         "Value '-1' of attribute 'rate' of element 'port'" + u32},
        {document(channel, channel, "4294967294", "1", "1"),
         "Value '4294967294' of attribute 'time' of element 'executionTime' is out of range "
         "(-2147483648 to 2147483647)."},
        {document(channel, channel, "1", "0x100000000", "1"),
         "Value '0x100000000' of attribute 'size' of element 'memory'" + u32},
        {document(channel, channel, "1", "1", "99999999999999999999"),
         "Value '99999999999999999999' of attribute 'sz' of element 'tokenSize'" + u32},
    };
    // The expected message doubles as the label of a failed case, as it names the element,
    // attribute and value, and the whole document would be too long to print.
    for (const Case &c : cases)
        EXPECT_EQ(testutil::errorOf([&] { readGraphString(c.xml); }), c.message) << c.message;
}

} // namespace
