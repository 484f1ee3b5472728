// The HTML output in process: the names and references it builds, the DOT
// texts of the drawings (and what dot makes of a hostile name), the pages
// of a design with hostile names and two bindings, and the failure of a
// page that cannot be created.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/xml/xml.h"
#include "fsmsadf/output/html/html.h"
#include "fsmsadf/resource_allocation/flow/flow.h"
#include "tests/fsmsadf/base/app_test_util.h"
#include "tests/fsmsadf/output/html/site_check.h"
#include "tests/test_util.h"

using namespace FSMSADF;
using testutil::dataPath;
using testutil::errorOf;
using testutil::readFile;
using testutil::TempDir;

namespace
{

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A small model in memory with the names of the naming rules: graph "g",
// scenario "s-1" running scenario graph "sg" (actors "a-b" and "same",
// channel "c" with 3 tokens), platform "arch-1" with tile "same" and
// connection "k", and binding "b-2" that puts "a-b" on the tile.
struct Model
{
    Model()
    {
        s = small.s1;
        s->setName("s-1");
        small.g.setName("g");
        ab = small.sg->createActor(GraphComponent(small.sg, 0, "a-b"));
        same = small.sg->createActor(GraphComponent(small.sg, 1, "same"));
        Channel *ch = small.sg->createChannel(ab, same);
        ch->setName("c");
        ch->setInitialTokens(3);
        c = ch;

        tile = pg.createTile("same");
        tile->createProcessor("p");
        tile->createNetworkInterface("ni");
        Connection *k = pg.createConnection("k");
        k->setSrcNetworkInterface(tile->getNetworkInterfaces()[0].get());
        k->setDstNetworkInterface(tile->getNetworkInterfaces()[0].get());
        binding = std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0, "b-2"), &pg, &small.g, true);
        binding->getTileBindings()[0]->getProcessorBindings()[0]->addActor(s, ab);
    }

    apptest::SmallModel small;
    Scenario *s;
    Actor *ab, *same;
    Channel *c;
    PlatformGraph pg{GraphComponent(nullptr, 0, "arch-1")};
    Tile *tile;
    std::unique_ptr<PlatformBinding> binding;
};

TEST(HtmlOutputNames, PagesPicturesAnchorsAndLinks)
{
    Model m;
    HtmlOutput html;
    EXPECT_EQ(html.getOutputDirectory(), "html");
    EXPECT_EQ(html.getApplicationGraphPageName(&m.small.g), "application-graph-g.html");
    EXPECT_EQ(html.getPlatformGraphPageName(&m.pg), "platform-graph-arch-1.html");
    EXPECT_EQ(html.getPlatformBindingPageName(m.binding.get()), "platform-binding-b-2.html");
    EXPECT_EQ(html.getScenarioGraphImageName(m.s), "scenario-graph-s-1.png");
    EXPECT_EQ(html.getPlatformGraphImageName(&m.pg), "platform-graph-arch-1.png");
    EXPECT_EQ(html.getPlatformBindingImageName(m.s, m.binding.get()), "platform-binding-s-1-b-2.png");

    EXPECT_EQ(html.getActorRef(m.s, m.ab, true), "sc-s-1-ac-a-b");
    EXPECT_EQ(html.getActorRef(m.s, m.ab, false), "application-graph-g.html#sc-s-1-ac-a-b");
    EXPECT_EQ(html.getChannelRef(m.s, m.c, false), "application-graph-g.html#sc-s-1-ch-c");
    const Processor *p = m.tile->getProcessors()[0].get();
    EXPECT_EQ(html.getProcessorRef(p, false), "platform-graph-arch-1.html#tile-same-proc-p");
    EXPECT_EQ(html.getNetworkInterfaceRef(m.tile->getNetworkInterfaces()[0].get(), true), "tile-same-ni-ni");
    EXPECT_EQ(html.getConnectionRef(m.pg.getConnections()[0].get(), false), "platform-graph-arch-1.html#connection-k");
    EXPECT_EQ(html.getPlatformBindingScenarioRef(m.s, m.binding.get(), false),
              "platform-binding-b-2.html#platform-binding-b-2-s-1");

    EXPECT_EQ(scenarioGraphDrawingName(m.s), "scenario_graph_s_1");
    EXPECT_EQ(platformGraphDrawingName(&m.pg), "platform_graph_arch_1");
    EXPECT_EQ(platformBindingDrawingName(m.s, m.binding.get()), "platform_binding_s_1_b_2");

    // A name with "/" stays one file in the directory; its links name that
    // file URL-encoded.
    m.small.g.setName("a/b");
    HtmlOutput renamed;
    EXPECT_EQ(renamed.getApplicationGraphPageName(&m.small.g), "application-graph-a%2Fb.html");
    EXPECT_EQ(renamed.getScenarioRef(m.s, false), "application-graph-a%252Fb.html#sc-s-1");
}

TEST(HtmlOutputDrawings, DotTexts)
{
    Model m;
    HtmlOutput html;
    const std::string sg = html.scenarioGraphDot(m.s, m.small.sg);
    EXPECT_EQ(sg.substr(0, sg.find('\n')), "digraph \"scenario_graph_s_1\" {");
    EXPECT_TRUE(contains(sg, "    \"actor:a-b\" [ label=\"a-b\", id=\"e0\", "
                             "href=\"application-graph-g.html#sc-s-1-ac-a-b\" ];\n"));
    EXPECT_TRUE(contains(sg, "    \"actor:a-b\" -> \"actor:same\" [ label=\"c(3)\", id=\"e2\", "
                             "href=\"application-graph-g.html#sc-s-1-ch-c\" ];\n"));
    // No size that shrinks a large drawing: only the bound below 32,000
    // pixels a side.
    EXPECT_TRUE(contains(sg, "    size=\"333,333\";\n"));

    // The binding drawing keeps the actor "same" and the tile "same" apart
    // and links the bound actor to its tile.
    const std::string b = html.platformBindingDot(m.s, m.binding.get());
    EXPECT_TRUE(contains(b, "    \"actor:same\" [ label=\"same\""));
    EXPECT_TRUE(contains(b, "    \"tile:same\" [ label=\"same\""));
    EXPECT_TRUE(contains(b, "    \"actor:a-b\" -> \"tile:same\" [ style=\"dashed\" ];\n"));
    EXPECT_FALSE(contains(b, "\"actor:same\" -> \"tile:same\""));
    EXPECT_TRUE(contains(b, "    \"tile:same\" -> \"tile:same\" [ label=\"k\", id=\"e4\", "
                            "href=\"platform-graph-arch-1.html#connection-k\" ];\n"));
    EXPECT_EQ(b.substr(b.size() - 2), "}\n");

    auto *fsm = new FSM(GraphComponent(&m.small.g, 0));
    m.small.g.setFSM(fsm);
    auto *q0 = new FSMstate(GraphComponent(fsm, 0, "q0"));
    q0->setScenario(m.s);
    fsm->addState(q0);
    auto *q1 = new FSMstate(GraphComponent(fsm, 1, "q1"));
    q1->setScenario(m.small.s2);
    fsm->addState(q1);
    fsm->setInitialState(q0);
    auto *t = new FSMtransition(GraphComponent(q0, 0, "t"));
    t->connect(q0, q1);
    const std::string f = html.fsmDot(fsm);
    EXPECT_TRUE(contains(f, "\"state:q0\" [ label=\"q0(s-1)\", id=\"e0\", href=\"application-graph-g.html#sc-s-1\", "
                            "shape=\"doublecircle\" ];"));
    EXPECT_TRUE(contains(f, "\"state:q1\" [ label=\"q1(s2)\", id=\"e1\", href=\"application-graph-g.html#sc-s2\", "
                            "shape=\"circle\" ];"));
    EXPECT_GT(f.find("\"state:q0\" -> \"state:q1\" [ label=\"t\" ];"), f.find("\"state:q1\" ["));
}

TEST(HtmlOutputDrawings, AHostileNameReachesTheMapOnlyAsText)
{
    Model m;
    m.ab->setName("x\" URL=\"javascript:alert(1)\" \\N");
    TempDir dir;
    HtmlOutput html;
    html.setOutputDirectory(dir.path());
    CString map;
    ASSERT_TRUE(html.runDot(html.scenarioGraphDot(m.s, m.small.sg), "sg.png", map));
    EXPECT_TRUE(sitecheck::isPng(dir.file("sg.png")));
    EXPECT_TRUE(contains(map, "<map id=\"scenario_graph_s_1\" name=\"scenario_graph_s_1\">"));
    EXPECT_FALSE(contains(map, "href=\"javascript")) << map;
    EXPECT_TRUE(contains(map, "href=\"application-graph-g.html#sc-s-1-ac-x%2522%2520URL")) << map;
    // Only the picture is left in the directory.
    EXPECT_EQ(sitecheck::listDirectory(dir.path()), std::vector<std::string>{"sg.png"});
}

// The flow of the hostile design, read from its documents with both
// mappings.
struct HostileFlow
{
    HostileFlow()
    {
        CXmlDocumentPtr app = apptest::loadFile(dataPath("html/hostile-app.xml"));
        CXmlDocumentPtr arch = apptest::loadFile(dataPath("html/hostile-arch.xml"));
        CXmlNodePtr design(CNewNode("ryvo"));
        CXmlNodePtr appRoot(CGetRootNode(app.get()));
        CXmlNodePtr archRoot(CGetRootNode(arch.get()));
        CXmlNodePtr appGraph(CGetChildNode(appRoot.get(), "applicationGraph"));
        CXmlNodePtr archGraph(CGetChildNode(archRoot.get(), "architectureGraph"));
        CAppendNodeCopy(design.get(), appGraph.get());
        CAppendNodeCopy(design.get(), archGraph.get());
        for (CXmlNodePtr n(CGetChildNode(appRoot.get(), "mapping")); n; n.reset(CNextNode(n.get(), "mapping")))
            CAppendNodeCopy(design.get(), n.get());
        flow.readXML(design.get());
    }
    RyvoFlowVirtualPlatform flow;
};

TEST(HtmlOutputPages, HostileDesignWithTwoBindings)
{
    HostileFlow hostile;
    TempDir dir;
    HtmlOutput html;
    const std::string out = dir.file("html");
    html.setOutputDirectory(out);
    html.writeAll(hostile.flow);

    sitecheck::Site site = sitecheck::checkSite(out);
    std::string problems;
    for (const std::string &p : site.problems)
        problems += p + "\n";
    EXPECT_EQ(problems, "");
    const std::string hostileBinding = "platform-binding-b%271%2F..%20%3Ci%3E%26.html";
    EXPECT_TRUE(site.pages.count(hostileBinding));
    EXPECT_TRUE(site.pages.count("platform-binding-initial.html"));

    // The summary lists the bindings in list order.
    const std::string summary = readFile(out + "/platform-bindings.html");
    EXPECT_LT(summary.find("<td><a href='platform-binding-initial.html'>initial</a></td>"),
              summary.find("<td><a href='platform-binding-b%25271%252F..%2520%253Ci%253E%2526.html'>"
                           "b&#39;1/.. &lt;i&gt;&amp;</a></td>"));

    const std::string page = readFile(out + "/platform-binding-initial.html");
    const std::string a = "<a href='application-graph-%252E.%252Fapp%2520%2527q%2527%2520%2522d%2522%2520%253Cb"
                          "%253Ex%253C%252Fb%253E%2520%2526%2520%2524%2528touch%2520ryvo-pwne~26AF0BD07A9EE7F2"
                          ".html#sc-s%252F..-ac-a%25271%2520%2524%2528touch%2520ryvo-pwned3%2529'>"
                          "a&#39;1 $(touch ryvo-pwned3)</a>";
    // Wheel size 10, largest slice 5; a schedule whose periodic part
    // starts at its second entry.
    EXPECT_TRUE(contains(page, "<td>5 (50%)</td>\n"));
    EXPECT_TRUE(contains(page, "<td> " + a + " ( " + a + " )</td>\n")) << page;
    // The second scenario maps no channel onto a connection.
    EXPECT_TRUE(contains(page, "<tr>\n<td>(no binding)</td>\n<td>(no binding)</td>\n</tr>\n"));
    EXPECT_TRUE(contains(page, "<h4>Scenario: &lt;b&gt;s-1&lt;/b&gt; &#233;</h4>"));
    EXPECT_TRUE(contains(page, "usemap='#platform_binding_s_2F_2E_2E_initial'"));

    // Bandwidths in the stream's default format.
    const std::string platform =
        readFile(out + "/platform-graph-%2E.%2F..%2Farch%20%24%28touch%20ryvo-pwned4%29.html");
    EXPECT_TRUE(contains(platform, "<td>1.5</td>\n"));
    EXPECT_TRUE(contains(platform, "<td>100</td>\n"));
    EXPECT_TRUE(contains(platform, "<td>false</td>\n"));
}

TEST(HtmlOutputPages, APageThatCannotBeCreated)
{
    HostileFlow hostile;
    TempDir dir;
    testutil::writeFile(dir.file("plain"), "");
    HtmlOutput html;
    html.setOutputDirectory(dir.file("plain/html"));
    const std::string error = errorOf([&] { html.writeAll(hostile.flow); });
    EXPECT_EQ(error.rfind("[ERROR] Failed creating '" + dir.file("plain/html") + "/application-graph-%2E.%2Fapp", 0),
              0u)
        << error;
    EXPECT_EQ(error.back(), '\'');
}

} // namespace
