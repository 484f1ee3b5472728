// The HTML output in process: the names and references it builds, the DOT
// texts of the drawings (and what dot makes of a hostile name), the pages
// of a design with hostile names and two bindings, and the failure of a
// page that cannot be created.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

    // Names of up to 30 characters are drawn whole, longer ones cut to 29
    // and an ellipsis, counted in characters, not bytes.
    std::string e30, e31;
    for (int i = 0; i < 30; i++)
        e30 += "\xC3\xA9";
    e31 = e30 + "\xC3\xA9";
    struct Case
    {
        std::string name, drawn;
    } cases[] = {{std::string(30, 'x'), std::string(30, 'x')},
                 {std::string(31, 'x'), std::string(29, 'x') + "\xE2\x80\xA6"},
                 {e30, e30},
                 {e31, e30.substr(0, 58) + "\xE2\x80\xA6"}};
    for (const Case &c : cases)
    {
        m.same->setName(c.name);
        HtmlOutput fresh;
        EXPECT_TRUE(contains(fresh.scenarioGraphDot(m.s, m.small.sg), "[ label=\"" + c.drawn + "\", id=")) << c.name;
    }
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

// The flow of a design read from its documents in tests/data/html with
// all their mappings (the flow is not run); by default the hostile design.
struct HostileFlow
{
    explicit HostileFlow(const std::string &name = "hostile")
    {
        CXmlDocumentPtr app = apptest::loadFile(dataPath("html/" + name + "-app.xml"));
        CXmlDocumentPtr arch = apptest::loadFile(dataPath("html/" + name + "-arch.xml"));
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
    EXPECT_EQ(sitecheck::problemsOf(site), "");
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

// Names that collide once encoded keep the plain name for the first in
// page order and get "~2" for the later one, however the names are asked
// for; links then use the names the page gave.
TEST(HtmlOutputNames, CollisionsGetSuffixesInPageOrder)
{
    HostileFlow collide("collide");
    const Graph *g = collide.flow.getApplicationGraph();
    const PlatformGraph *pg = collide.flow.getPlatformGraph();
    const Tile *t = pg->getTile("t");
    const Tile *tpp = pg->getTile("t-proc-p");
    Scenario *high = g->getScenario("high");
    const Actor *src = high->getScenarioGraph()->getActor("src");
    HtmlOutput html;
    // Asked last to first: the page order decides all the same.
    EXPECT_EQ(html.getTileRef(tpp, true), "tile-t-proc-p~2");
    EXPECT_EQ(html.getProcessorRef(t->getProcessors()[0].get(), true), "tile-t-proc-p");
    EXPECT_EQ(html.getTileRef(tpp, false), "platform-graph-mesh.html#tile-t-proc-p~2");
    EXPECT_EQ(html.getScenarioRef(g->getScenario("high-ac-src"), true), "sc-high-ac-src~2");
    EXPECT_EQ(html.getActorRef(high, src, true), "sc-high-ac-src");
    EXPECT_EQ(html.getActorRef(high, src, false), "application-graph-collide.html#sc-high-ac-src");
    struct Case
    {
        const char *scenario, *map;
    } maps[] = {{"s-1", "scenario_graph_s_1"}, {"s_1", "scenario_graph_s_1~2"},
                {"s.1", "scenario_graph_s_2E1"}, {"s_2E1", "scenario_graph_s_2E1~2"}};
    for (const Case &c : maps)
        EXPECT_EQ(html.getScenarioGraphMapName(g->getScenario(c.scenario)), c.map) << c.scenario;
    EXPECT_EQ(html.getFSMMapName(g->getFSM()), "fsm");

    // The table behind them.
    UniqueNames names;
    names.reserve("top");
    EXPECT_EQ(names.give("a", "x"), "x");
    EXPECT_EQ(names.give("b", "x"), "x~2");
    EXPECT_EQ(names.give("c", "x~2"), "x~2~2");
    EXPECT_EQ(names.give("a", "other"), "x");
    EXPECT_EQ(names.give("d", "top"), "top~2");
    EXPECT_EQ(names.give("e", "p", ".png"), "p.png");
    EXPECT_EQ(names.give("f", "p", ".png"), "p~2.png");
    EXPECT_EQ(*names.find("f"), "p~2.png");
    EXPECT_EQ(names.find("g"), nullptr);
}

// A map drawn for one drawing, made the map of another with the same
// layout: its name, the ids of its areas and the links of the other.
TEST(HtmlOutputDrawings, RenameMapGivesTheMapItsPageNamesAndLinks)
{
    const CString drawn = "<map id=\"first\" name=\"first\">\n"
                          "<area shape=\"poly\" id=\"e0\" href=\"a.html#x\" title=\"a &amp; b\" alt=\"\" "
                          "coords=\"1,2\"/>\n"
                          "<area shape=\"rect\" id=\"e1-label\" href=\"a.html#y\" title=\"c\" alt=\"\" "
                          "coords=\"3,4\"/>\n"
                          "</map>\n";
    DotDrawing other;
    other.links = {"b.html#x2", "b.html#y2"};
    other.titles = {"a & b", "c\xC3\xA9"};
    EXPECT_EQ(renameMap(drawn, other, "second~2"),
              "<map id=\"second~2\" name=\"second~2\">\n"
              "<area shape=\"poly\" id=\"second~2-e0\" href=\"b.html#x2\" title=\"a &amp; b\" alt=\"\" "
              "coords=\"1,2\"/>\n"
              "<area shape=\"rect\" id=\"second~2-e1-label\" href=\"b.html#y2\" title=\"c&#233;\" alt=\"\" "
              "coords=\"3,4\"/>\n"
              "</map>\n");
}

// The name of the scenario whose section (between two "<hr/>") holds the
// position of the page text, "" before the first section.
std::string sectionAt(const std::string &text, size_t at)
{
    const size_t hr = text.rfind("<hr/>", at);
    if (hr == std::string::npos)
        return "";
    const size_t name = text.find("Scenario: ", hr) + 10;
    return text.substr(name, text.find('<', name) - name);
}

// Every picture's map links into the section of the picture's own
// scenario (checked on the application graph page, where the anchors are),
// and the FSM's state "q(s)" links to the section of s.
void expectMapsLinkToTheirOwnScenarios(const std::string &dir, const std::string &page, const std::string &appPage)
{
    const std::string text = readFile(dir + "/" + page);
    const std::string app = readFile(dir + "/" + appPage);
    sitecheck::Page parsed;
    std::string problem;
    ASSERT_TRUE(sitecheck::readPage(dir + "/" + page, parsed, problem)) << problem;
    size_t at = 0;
    for (const std::string &usemap : parsed.usemaps)
    {
        at = text.find("usemap='" + usemap + "'", at);
        ASSERT_NE(at, std::string::npos) << usemap;
        const std::string scenario = sectionAt(text, at);
        for (const auto &[href, title] : parsed.areas[usemap.substr(1)])
        {
            if (href.find("#sc-") == std::string::npos)
                continue;
            const std::string anchor = "<a name='" + sitecheck::percentDecode(href.substr(href.find('#') + 1)) + "'";
            const size_t target = app.find(anchor);
            ASSERT_NE(target, std::string::npos) << href;
            if (!scenario.empty())
                EXPECT_EQ(sectionAt(app, target), scenario) << page << " " << usemap << " " << href;
            else // a state of the FSM, linking to the scenario's own anchor
                EXPECT_EQ("(" + sectionAt(app, app.find("<h3>", target)) + ")",
                          title.substr(title.find('(')))
                    << title << " " << href;
        }
    }
}

// The real dot, found on the search path.
std::string realDot()
{
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (size_t begin = 0; begin <= path.size();)
    {
        size_t end = path.find(':', begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string candidate = path.substr(begin, end - begin) + "/dot";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return "";
}

TEST(HtmlOutputPages, CollidingDesign)
{
    HostileFlow collide("collide");
    TempDir dir;
    // A dot that logs each run before it hands over to the real one.
    const std::string dot = realDot();
    ASSERT_NE(dot, "");
    mkdir(dir.file("bin").c_str(), 0700);
    testutil::writeFile(dir.file("bin/dot"), "#!/bin/sh\necho \"$*\" >> '" + dir.file("runs") + "'\nexec '" + dot + "' \"$@\"\n");
    chmod(dir.file("bin/dot").c_str(), 0700);
    const std::string out = dir.file("html");
    {
        sitecheck::ScopedEnv path("PATH", dir.file("bin"));
        HtmlOutput html;
        html.setOutputDirectory(out);
        html.writeAll(collide.flow);
    }

    sitecheck::Site site = sitecheck::checkSite(out);
    EXPECT_EQ(sitecheck::problemsOf(site), "");
    for (const char *page : {"application-graph-collide.html", "platform-binding-initial.html"})
        expectMapsLinkToTheirOwnScenarios(out, page, "application-graph-collide.html");

    // 14 pictures of 5 layouts: the FSM, the scenario graph (the same in
    // all six scenarios), the platform graph, the binding in "high" (where
    // it binds the actors) and in the other five. Each dot run writes both
    // the picture and the map; the other pictures are copies.
    std::vector<std::string> runs;
    for (const CString &run : CString(readFile(dir.file("runs"))).split('\n'))
        if (!run.empty())
            runs.push_back(run);
    EXPECT_EQ(runs.size(), 5u) << readFile(dir.file("runs"));
    for (const std::string &run : runs)
    {
        EXPECT_NE(run.find("-Tpng -o" + out + "/"), std::string::npos) << run;
        EXPECT_NE(run.find(" -Tcmapx -o"), std::string::npos) << run;
    }
    EXPECT_EQ(readFile(out + "/scenario-graph-s_1.png"), readFile(out + "/scenario-graph-high.png"));
    EXPECT_TRUE(sitecheck::isPng(out + "/platform-binding-s_2E1-initial.png"));

    HtmlOutput names;
    Scenario *high = collide.flow.getApplicationGraph()->getScenario("high");
    const std::string drawing = names.scenarioGraphDot(high, high->getScenarioGraph());
    // "&" is a reference in a DOT label; a long name is cut in the drawing.
    EXPECT_TRUE(contains(drawing, "label=\"R&amp;amp;D&amp;#65;(0)\"")) << drawing;
    EXPECT_TRUE(contains(drawing, "label=\"an-actor-whose-name-is-far-to\xE2\x80\xA6\"")) << drawing;
    const std::string app = readFile(out + "/application-graph-collide.html");
    // The title of its area (dot's would show "R&DA") is the name as text.
    EXPECT_TRUE(contains(app, "title=\"R&amp;amp;D&amp;#65;(0)\"")) << app;
    EXPECT_TRUE(contains(app, ">an-actor-whose-name-is-far-too-long-to-draw-whole</td>"));
    EXPECT_TRUE(contains(app, "<p>Actors: <a href='application-graph-collide.html#sc-high-ac-src'>src</a> <a "));

    // A resource of capacity 0 shows its usage without a share. Memory m
    // of tile t (size 1000) holds in "high" the needs of both actors (the
    // largest, 16, counts) and the buffer of 2 tokens, and 100 are used by
    // other applications.
    const std::string binding = readFile(out + "/platform-binding-initial.html");
    EXPECT_FALSE(contains(binding, "nan")) << binding;
    EXPECT_TRUE(contains(binding, "t-proc-p</a>.<a href='platform-graph-mesh.html#tile-t-proc-p-ni-ni'>ni</a></td>\n"
                                  "<td>0</td>\n<td>0</td>\n<td>0</td>\n<td>0</td>\n"));
    const std::string memory = "<td><a href='platform-graph-mesh.html#tile-t'>t</a>."
                               "<a href='platform-graph-mesh.html#tile-t-mem-m'>m</a></td>\n";
    const std::string used = "<td>18 (1.8%), other applications: 100 (10%)</td>\n";
    const size_t overall = binding.find("<th>Memory</th>\n<th>Usage</th>\n</tr>\n<tr>\n" + memory + used);
    EXPECT_NE(overall, std::string::npos) << binding;
    const size_t inHigh = binding.find(memory + used, binding.find("<h4>Scenario: high</h4>"));
    ASSERT_NE(inHigh, std::string::npos);
    const std::string placed = "<td><a href='application-graph-collide.html#sc-high-ac-src'>src</a> "
                               "<a href='application-graph-collide.html#sc-high-ac-an-actor-whose-name-is-far-too-"
                               "long-to-draw-whole'>an-actor-whose-name-is-far-too-long-to-draw-whole</a> </td>\n"
                               "<td><a href='application-graph-collide.html#sc-high-ch-R%2526amp%253BD%2526%252365"
                               "%253B'>R&amp;amp;D&amp;#65;</a> </td>\n";
    EXPECT_EQ(binding.substr(inHigh + memory.size() + used.size(), placed.size()), placed);
    EXPECT_TRUE(contains(binding, memory + "<td>0 (0%), other applications: 100 (10%)</td>\n<td></td>\n<td></td>\n"));
}

} // namespace
