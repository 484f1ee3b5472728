// HtmlOutput: the frame shared by all pages (files, header, style sheet,
// footer), the builders of file names, references and map names, and the
// entry page of a run of several applications.
#include "fsmsadf/output/html/html.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "base/exception/exception.h"
#include "fsmsadf/output/html/escape.h"
#include "fsmsadf/output/html/painter.h"
#include "fsmsadf/resource_allocation/flow/flow.h"

namespace FSMSADF
{

namespace
{
// The key of a model component (or a pair) in a table of names: its kind
// and identity, which stays the same while the model lives.
std::string key(const char *kind, const void *a, const void *b = nullptr)
{
    char text[96];
    // The kind keeps apart two names for one object in the same table, such as the anchor
    // ("scenario") and the image map ("map") of a scenario. The second pointer separates the uses
    // of one object under different owners.
    std::snprintf(text, sizeof text, "%s/%p/%p", kind, a, b);
    return text;
}

const PlatformGraph *platformGraphOf(const Tile *t)
{
    // The cast is unchecked: the parent of a tile must be a PlatformGraph, or every reference
    // built from the tile is undefined.
    return static_cast<const PlatformGraph *>(t->getParent());
}

// The closing lines of every page.
const char *const footerLines = "    </div>\n</div>\n</body>\n</html>\n";
} // namespace

HtmlRun::HtmlRun(bool severalApplications) : severalApplications(severalApplications)
{
    // Set aside before any name is given, so that a page or picture of the run cannot be handed
    // this name.
    fileNames.reserve("index.html");
}

HtmlOutput::HtmlOutput() : outputDirectory("html"), ownRun(std::make_unique<HtmlRun>())
{
    // `run` only points to the run in use and ownRun holds the private one, so an output works
    // without a call of setRun.
    run = ownRun.get();
    outputNumber = run->newOutput();
}

// Defined here, where painter.h is included, because destroying the owned Painter needs its
// complete type.
HtmlOutput::~HtmlOutput() = default;

// The given run is not owned and must outlive its use here. Call this before writing: the file
// names and anchors handed out so far belong to the old run, so the output takes a new number and
// drops its page tables. Null goes back to the private run.
void HtmlOutput::setRun(HtmlRun *r)
{
    run = r ? r : ownRun.get();
    outputNumber = run->newOutput();
    pages.clear();
}

void HtmlOutput::writeAll(const RyvoFlowBase &flow)
{
    // Set first, because the names of the FSM picture and of the bindings summary page are built
    // from this member and not from an argument.
    application = flow.getApplicationGraph();
    // Hands all drawings to the painter before the first page is written; the pages then take the
    // finished pictures by file name.
    planPictures(flow);
    writeApplicationGraphPage(flow);
    writePlatformGraphPage(flow);
    writePlatformBindingsPage(flow);
    // The pages have collected their pictures by now. Any later draw finds no painter and runs dot
    // directly.
    painter.reset();
    // A run of one application has no entry page, so nothing needs to be recorded for it.
    if (!run->hasSeveralApplications())
        return;
    HtmlRun::Application a;
    a.name = application->getName();
    a.applicationGraphPage = getApplicationGraphPageName(application);
    a.platformGraphPage = getPlatformGraphPageName(flow.getPlatformGraph());
    a.platformBindingsPage = getPlatformBindingsPageName();
    // Asking for a page name again returns the one under which the page was written, because the
    // table is keyed by the binding and not by its name.
    for (const auto &b : flow.getPlatformBindings())
        a.platformBindingPages.emplace_back(b->getName(), getPlatformBindingPageName(b.get()));
    run->addApplication(a);
    // Written anew after each application, so the entry page lists those finished so far, even if
    // a later flow fails. The application must be added first to appear in it.
    writeEntryPage();
}

// mkdir makes one level only, so the parent directory has to exist. The mode is narrowed by the
// umask of the process.
void HtmlOutput::makeDirectory()
{
    // An existing directory is fine; any other failure shows when the first
    // page cannot be created in it.
    (void)mkdir(outputDirectory.c_str(), 0777);
}

void HtmlOutput::openOutputFile(const CString &fileName, std::ofstream &out)
{
    const CString path = outputDirectory + "/" + fileName;
    makeDirectory();
    // Truncates, so a page left by an earlier run is replaced and no tail of a longer old page
    // remains.
    out.open(path.c_str(), std::ios::out | std::ios::trunc);
    if (!out.is_open())
        throw CException("[ERROR] Failed creating '" + path + "'");
}

void HtmlOutput::closeOutputFile(const CString &fileName, std::ofstream &out)
{
    // Closing flushes the buffer, so a full disk may show only here. Errors of earlier writes also
    // stay set in the stream and are caught by the same test; the stream's destructor would drop
    // them silently.
    out.close();
    if (out.fail())
        throw CException("[ERROR] Failed writing '" + outputDirectory + "/" + fileName + "'");
}

void HtmlOutput::openApplicationGraphPage(const Graph *g, std::ofstream &out)
{
    // The file is opened under the name that the links use, from the same getter, so the two
    // cannot drift apart.
    openOutputFile(getApplicationGraphPageName(g), out);
}

void HtmlOutput::openPlatformGraphPage(const PlatformGraph *pg, std::ofstream &out)
{
    openOutputFile(getPlatformGraphPageName(pg), out);
}

void HtmlOutput::openPlatformBindingPage(const PlatformBinding *b, std::ofstream &out)
{
    openOutputFile(getPlatformBindingPageName(b), out);
}

void HtmlOutput::openPlatformBindingsPage(std::ofstream &out)
{
    openOutputFile(getPlatformBindingsPageName(), out);
}

// File names. Each is given once, from the run's table, so that no two
// pages or pictures of the run share a file; the platform graph's page and
// picture are shared by the applications of the run, whose flows read the
// same architecture.

CString HtmlOutput::fileName(const std::string &k, const CString &stem, const char *extension, bool shared) const
{
    // Output 1 and output 2 of a run ask with "1/platform-bindings" and "2/platform-bindings" and
    // get two files, while a shared name has one key for both. The number also separates pointer
    // keys when a later model reuses the address of an earlier one.
    const std::string owner = shared ? std::string("shared") : std::to_string(outputNumber);
    return run->getFileNames().give(owner + "/" + k, stem, extension);
}

CString HtmlOutput::applicationPart(const Graph *g) const
{
    // Empty for a run of one application or a null graph, which keeps the short names. Otherwise
    // "my app" gives "my%20app-", ready to stand before another part.
    return run->hasSeveralApplications() && g ? fileNamePart(g->getName()) + "-" : CString();
}

CString HtmlOutput::applicationMapPart(const Graph *g) const
{
    // The counterpart for map names, in their own alphabet: "a-b" gives "a_b_".
    return run->hasSeveralApplications() && g ? dotGraphNamePart(g->getName()) + "_" : CString();
}

CString HtmlOutput::getApplicationGraphPageName(const Graph *g) const
{
    // Needs no application part, since the name of the graph is in the stem already.
    return fileName(key("application", g), "application-graph-" + fileNamePart(g->getName()), ".html");
}

CString HtmlOutput::getPlatformGraphPageName(const PlatformGraph *pg) const
{
    // Keyed by name and not by address: each flow may hold its own platform graph object, and
    // graphs of one name must lead to the same file.
    return fileName("platform-graph/" + pg->getName(), "platform-graph-" + fileNamePart(pg->getName()), ".html",
                    true);
}

CString HtmlOutput::getPlatformBindingsPageName() const
{
    const CString part = applicationPart(application);
    // The part ends in "-", which is dropped where nothing follows: "app1-" gives
    // "platform-bindings-app1.html". The empty test also keeps size() - 1 from wrapping around.
    return fileName("platform-bindings", part.empty() ? CString("platform-bindings") :
                                                        "platform-bindings-" + part.substr(0, part.size() - 1),
                    ".html");
}

CString HtmlOutput::getPlatformBindingPageName(const PlatformBinding *b) const
{
    // Bindings of one name in two applications differ by the application part, and the pointer in
    // the key separates them even if the stems agree.
    return fileName(key("binding", b),
                    "platform-binding-" + applicationPart(b->getApplicationGraph()) + fileNamePart(b->getName()),
                    ".html");
}

CString HtmlOutput::getScenarioGraphImageName(const Scenario *s) const
{
    return fileName(key("scenario-picture", s),
                    "scenario-graph-" + applicationPart(s->getGraph()) + fileNamePart(s->getName()), ".png");
}

CString HtmlOutput::getFSMImageName() const
{
    // Depends on `application`, which writeAll sets before planPictures asks for this name. The
    // page has to ask with the same value, or it would not find the planned picture.
    const CString part = applicationPart(application);
    return fileName("fsm-picture", part.empty() ? CString("fsm") : "fsm-" + part.substr(0, part.size() - 1),
                    ".png");
}

CString HtmlOutput::getPlatformGraphImageName(const PlatformGraph *pg) const
{
    // Has its own key beside that of the page, since the two share a stem and differ only in the
    // extension.
    return fileName("platform-graph-picture/" + pg->getName(), "platform-graph-" + fileNamePart(pg->getName()),
                    ".png", true);
}

CString HtmlOutput::getPlatformBindingImageName(const Scenario *s, const PlatformBinding *b) const
{
    // The stem alone can be ambiguous: scenario "a-b" with binding "c" and scenario "a" with
    // binding "b-c" both end in "a-b-c". The key holds both pointers, so the table still tells the
    // two pictures apart.
    return fileName(key("binding-picture", s, b),
                    "platform-binding-" + applicationPart(b->getApplicationGraph()) + fileNamePart(s->getName()) +
                        "-" + fileNamePart(b->getName()),
                    ".png");
}

// Anchors and maps. The wanted names are built from fileNamePart, so they
// hold only characters that need no escaping in an attribute; links
// URL-encode both the page and the anchor, which a browser decodes before
// it looks for the anchor. Each page's names are given in the order in
// which the page writes them, so where two collide the later one gets the
// suffix; the links of every page then use the names so given.

CString HtmlOutput::link(const CString &page, const CString &anchor)
{
    // The "%" of an encoded name is encoded once more: the anchor "sc-a%20b" is linked as
    // "#sc-a%2520b", which decodes to the anchor as written in the page.
    return urlEncode(page) + "#" + urlEncode(anchor);
}

UniqueNames *HtmlOutput::newPage(const CString &page, bool &isNew) const
{
    // The entry is created here, in a const method, when the page is first asked for. The table
    // sits behind a pointer, so references to it stay valid while further pages are added.
    std::unique_ptr<UniqueNames> &names = pages[page];
    isNew = !names;
    if (isNew)
    {
        names = std::make_unique<UniqueNames>();
        // writeHeader puts an anchor "top" on each page, so no component may receive that name.
        names->reserve("top");
    }
    return names.get();
}

namespace
{
CString scenarioAnchor(const Scenario *s)
{
    // Also the prefix of the scenario's actor and channel anchors, so that equal actor names in
    // two scenarios stay apart: "sc-s1-ac-a" and "sc-s2-ac-a".
    return "sc-" + fileNamePart(s->getName());
}

CString tileAnchor(const Tile *t)
{
    return "tile-" + fileNamePart(t->getName());
}
} // namespace

// A page's table is made on the first question for one of its names and
// then filled in page order by the getters below, which find it made.

UniqueNames &HtmlOutput::applicationGraphPageNames(const Graph *g) const
{
    bool isNew;
    UniqueNames &names = *newPage(getApplicationGraphPageName(g), isNew);
    // Ends the recursion. The getters called below come back to this function, find the table made
    // and only add their name. Filling before the table is registered would never end.
    if (!isNew)
        return names;
    // The calls from here on are made for their effect on the table and their results are dropped.
    // Their order decides which of two colliding names keeps its plain form, so it must follow the
    // order in which the page is written.
    if (g->getFSM())
        getFSMMapName(g->getFSM());
    for (const Scenario *s : g->getScenarios())
    {
        getScenarioRef(s, true);
        getScenarioGraphMapName(s);
        // A scenario without a graph still has its own anchor and map name, but no actors or
        // channels to name.
        if (const ScenarioGraph *sg = s->getScenarioGraph())
        {
            for (const auto &a : sg->getActors())
                getActorRef(s, a.get(), true);
            for (const auto &c : sg->getChannels())
                getChannelRef(s, c.get(), true);
        }
    }
    return names;
}

UniqueNames &HtmlOutput::platformGraphPageNames(const PlatformGraph *pg) const
{
    bool isNew;
    UniqueNames &names = *newPage(getPlatformGraphPageName(pg), isNew);
    if (!isNew)
        return names;
    // The same scheme as for the application page: the map name comes first, then each tile
    // followed by its processors, memories and network interfaces, and the connections last. A
    // change in the page's order belongs here too.
    getPlatformGraphMapName(pg);
    for (const auto &t : pg->getTiles())
    {
        getTileRef(t.get(), true);
        for (const auto &p : t->getProcessors())
            getProcessorRef(p.get(), true);
        for (const auto &m : t->getMemories())
            getMemoryRef(m.get(), true);
        for (const auto &n : t->getNetworkInterfaces())
            getNetworkInterfaceRef(n.get(), true);
    }
    for (const auto &c : pg->getConnections())
        getConnectionRef(c.get(), true);
    return names;
}

UniqueNames &HtmlOutput::platformBindingPageNames(const PlatformBinding *b) const
{
    bool isNew;
    UniqueNames &names = *newPage(getPlatformBindingPageName(b), isNew);
    if (!isNew)
        return names;
    // Each scenario of the application gets its section anchor and then its map name, whether or
    // not it has a scenario graph.
    for (const Scenario *s : b->getApplicationGraph()->getScenarios())
    {
        getPlatformBindingScenarioRef(s, b, true);
        getPlatformBindingMapName(s, b);
    }
    return names;
}

CString HtmlOutput::getScenarioRef(const Scenario *s, bool anchor) const
{
    // The first question for any name on the page fills the whole table, this scenario included,
    // so this call finds its key named already. A link asked for early therefore agrees with the
    // anchor written later.
    const CString a = applicationGraphPageNames(s->getGraph()).give(key("scenario", s), scenarioAnchor(s));
    // With `anchor` set the bare name is returned, for the element itself; otherwise an encoded
    // link with the page, for an href. The other reference getters follow the same rule.
    return anchor ? a : link(getApplicationGraphPageName(s->getGraph()), a);
}

CString HtmlOutput::getActorRef(const Scenario *s, const Actor *actor, bool anchor) const
{
    // The scenario is part of the key, so the same actor reached through two scenarios has an
    // anchor in each of their sections.
    const CString a = applicationGraphPageNames(s->getGraph())
                          .give(key("actor", s, actor), scenarioAnchor(s) + "-ac-" + fileNamePart(actor->getName()));
    return anchor ? a : link(getApplicationGraphPageName(s->getGraph()), a);
}

CString HtmlOutput::getChannelRef(const Scenario *s, const Channel *c, bool anchor) const
{
    // "-ch-" against "-ac-" keeps a channel and an actor of one name apart within a scenario.
    const CString a = applicationGraphPageNames(s->getGraph())
                          .give(key("channel", s, c), scenarioAnchor(s) + "-ch-" + fileNamePart(c->getName()));
    return anchor ? a : link(getApplicationGraphPageName(s->getGraph()), a);
}

CString HtmlOutput::getTileRef(const Tile *t, bool anchor) const
{
    const PlatformGraph *pg = platformGraphOf(t);
    // The page is found through the tile's parent, so no platform graph has to be passed in.
    const CString a = platformGraphPageNames(pg).give(key("tile", t), tileAnchor(t));
    return anchor ? a : link(getPlatformGraphPageName(pg), a);
}

CString HtmlOutput::getProcessorRef(const Processor *p, bool anchor) const
{
    const PlatformGraph *pg = platformGraphOf(p->getTile());
    // The tile's anchor is the prefix, as processors in different tiles may share a name:
    // processor "p" of tile "t1" becomes "tile-t1-proc-p".
    const CString a = platformGraphPageNames(pg).give(key("processor", p), tileAnchor(p->getTile()) + "-proc-" +
                                                                             fileNamePart(p->getName()));
    return anchor ? a : link(getPlatformGraphPageName(pg), a);
}

CString HtmlOutput::getMemoryRef(const Memory *m, bool anchor) const
{
    const PlatformGraph *pg = platformGraphOf(m->getTile());
    const CString a = platformGraphPageNames(pg).give(key("memory", m), tileAnchor(m->getTile()) + "-mem-" +
                                                                          fileNamePart(m->getName()));
    return anchor ? a : link(getPlatformGraphPageName(pg), a);
}

CString HtmlOutput::getNetworkInterfaceRef(const NetworkInterface *n, bool anchor) const
{
    const PlatformGraph *pg = platformGraphOf(n->getTile());
    const CString a = platformGraphPageNames(pg).give(key("ni", n), tileAnchor(n->getTile()) + "-ni-" +
                                                                      fileNamePart(n->getName()));
    return anchor ? a : link(getPlatformGraphPageName(pg), a);
}

CString HtmlOutput::getConnectionRef(const Connection *c, bool anchor) const
{
    const PlatformGraph *pg = c->getPlatformGraph();
    // A connection joins two tiles and so carries no tile prefix; its graph is asked of the
    // connection itself.
    const CString a = platformGraphPageNames(pg).give(key("connection", c), "connection-" + fileNamePart(c->getName()));
    return anchor ? a : link(getPlatformGraphPageName(pg), a);
}

CString HtmlOutput::getPlatformBindingScenarioRef(const Scenario *s, const PlatformBinding *b, bool anchor) const
{
    // Belongs to the page of the binding, not to that of the application graph: getScenarioRef
    // links to the scenario's own section, this one to its section under the given binding.
    const CString a = platformBindingPageNames(b).give(key("scenario", s, b), "platform-binding-" +
                                                                                  fileNamePart(b->getName()) + "-" +
                                                                                  fileNamePart(s->getName()));
    return anchor ? a : link(getPlatformBindingPageName(b), a);
}

CString HtmlOutput::getFSMMapName(const FSM *fsm) const
{
    const Graph *g = fsm->getGraph();
    // Map names come from the same table as the anchors, because renameMap writes them as ids and
    // an id must be unique in its page. The result is "fsm", or "fsm_app1" in a run of several
    // applications.
    return applicationGraphPageNames(g).give(
        key("map", fsm), run->hasSeveralApplications() ? "fsm_" + dotGraphNamePart(g->getName()) : CString("fsm"));
}

CString HtmlOutput::getScenarioGraphMapName(const Scenario *s) const
{
    // The drawing, the map and the picture's usemap must carry one name. Each asks here with the
    // same key, so they agree even where a collision changed the wanted name.
    return applicationGraphPageNames(s->getGraph())
        .give(key("map", s), scenarioGraphDrawingName(s, applicationMapPart(s->getGraph())));
}

CString HtmlOutput::getPlatformGraphMapName(const PlatformGraph *pg) const
{
    // Has no application part, as the applications of a run share the platform graph's page.
    return platformGraphPageNames(pg).give(key("map", pg), platformGraphDrawingName(pg));
}

CString HtmlOutput::getPlatformBindingMapName(const Scenario *s, const PlatformBinding *b) const
{
    // Keyed by scenario and binding together, since a binding has one drawing for each scenario
    // with a graph.
    return platformBindingPageNames(b).give(key("map", s, b),
                                            platformBindingDrawingName(s, b, applicationMapPart(b->getApplicationGraph())));
}

// Header, style sheet and footer.

void HtmlOutput::writeHeader(std::ostream &out, const RyvoFlowBase &flow)
{
    // Looks up the names of the three main pages, which may create them in the run's table, and
    // leaves the writing to the overload below.
    writeHeader(out, getApplicationGraphPageName(flow.getApplicationGraph()),
                getPlatformGraphPageName(flow.getPlatformGraph()), getPlatformBindingsPageName());
}

void HtmlOutput::writeHeader(std::ostream &out, const CString &applicationGraphPage, const CString &platformGraphPage,
                             const CString &platformBindingsPage)
{
    // The declared charset fits names in any script only because they are written as ASCII with
    // character references. Text that bypasses escapeMarkup or asciiMarkup must be ASCII too.
    out << "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' "
           "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'>\n"
        << "<html xmlns='http://www.w3.org/1999/xhtml'>\n"
        << "<head>\n"
        << "    <title>Ryvo</title>\n"
        << "    <meta http-equiv='Content-type' content='text/html;charset=iso-8859-1' />\n"
        << "    <style type='text/css'>\n";
    writeStyleSheet(out);
    // The top anchor stands in a block of its own: the body of a strict
    // page holds blocks only.
    out << "    </style>\n"
        << "</head>\n"
        << "<body>\n"
        << "<div><a name='top'></a></div>\n"
        << "<div id='mainone'>\n"
        << "\n"
        << "    <!-- header -->\n"
        << "    <div id='header'>\n"
        << "    </div>\n"
        << "\n"
        << "    <!-- navigation -->\n"
        << "    <div id='nav-main'>\n"
        << "        <ul id='nav-main-list'>\n";
    auto entry = [&](const CString &page, const char *title) {
        // An empty page name leaves its entry out; the entry page uses this for the links that
        // have no single target there. The titles are written unescaped, so they must be plain
        // markup text.
        if (!page.empty())
            out << "            <li><a href='" << urlEncode(page) << "'>" << title << "</a></li>\n";
    };
    if (run->hasSeveralApplications())
        entry(getEntryPageName(), "Applications");
    entry(applicationGraphPage, "Application Graph");
    entry(platformGraphPage, "Platform Graph");
    entry(platformBindingsPage, "Platform Bindings");
    // Leaves the "content" and "mainone" blocks open for the page body. The two closing div tags
    // of footerLines match them, so a block added here needs a change there.
    out << "        </ul>\n"
        << "    </div>\n"
        << "\n"
        << "    <div id='content'>";
}

void HtmlOutput::writeEntryPage()
{
    const CString page = getEntryPageName();
    const std::vector<HtmlRun::Application> &applications = run->getApplications();
    std::ofstream out;
    openOutputFile(page, out);
    // An application graph or a bindings summary belongs to one application, so both entries stay
    // empty. The platform graph page is shared by the run, so the last application's name serves
    // for all; the empty test guards back().
    writeHeader(out, CString(), applications.empty() ? CString() : applications.back().platformGraphPage, CString());
    out << "<h2>Applications</h2>\n";
    writeTableHeader(out, {"Application", "Platform bindings"});
    for (const HtmlRun::Application &a : applications)
    {
        out << "<tr>\n";
        // The two encodings are not interchangeable: the page name goes into a URL, the
        // application name into page text.
        out << "<td><a href='" << urlEncode(a.applicationGraphPage) << "'>" << escapeMarkup(a.name) << "</a></td>\n";
        out << "<td><a href='" << urlEncode(a.platformBindingsPage) << "'>Summary</a>";
        // Each pair holds the binding's own name, shown as text, and the file name of its page as
        // recorded by writeAll.
        for (const auto &[binding, bindingPage] : a.platformBindingPages)
            out << " <a href='" << urlEncode(bindingPage) << "'>" << escapeMarkup(binding) << "</a>";
        out << "</td>\n";
        out << "</tr>\n";
    }
    // Closes the table that writeTableHeader left open, then the page.
    out << "</table>\n" << footerLines;
    closeOutputFile(page, out);
}

void HtmlOutput::writeStyleSheet(std::ostream &out)
{
    // One CSS rule, held as string literals so that the table below can be static and shared by
    // all pages.
    struct Rule
    {
        const char *selector;
        const char *declarations;
    };
    // Declarations are separated by "|" here and written one a line.
    static const Rule rules[] = {
        {"#header a", "text-decoration: none;|color: #6889b5;|font-size: 20pt;|font-weight: bold;"},
        {"#nav-main", "background-color: #4f6889;|width: 100%;|font-weight: bold;|"
                      "font-family: 'Luxi Sans', verdana, helvetica, arial, sans-serif;|font-size: x-small;|"
                      "margin-top: 5px;"},
        {"#nav-main-list", "height: 20px; /* height of the navigation bar */|list-style: none;|margin: 0px;|"
                           "padding: 0px;"},
        {"#nav-main-list li", "float: left;|display: inline;"},
        {"#nav-main-list a", "color: #fff;|text-decoration: none;|vertical-align: middle;|padding-left: 10px;|"
                             "padding-right: 10px;|line-height: 20px;|display: block;"},
        {"#nav-main-list a:hover", "background-color: #7ca3d6;"},
        {"#nav-main-list li strong", "background-color: #6889b5;|display: block;"},
        {"* html .nav-corner-br", "margin-top: -12px;"},
        {"* html .nav-corner-bl", "margin-top: -12px;"},
        {"body", "margin: 0;|padding: 0;|text-align: center;|"
                 "font-family: 'Luxi Sans', 'Bitstream Vera Sans', 'Lucida Grande', 'Trebuchet MS', helvetica, "
                 "verdana, arial, sans-serif;|font-size: small;|color: #333;"},
        {"a", "text-decoration: none;|color: #333;"},
        {"a:hover", "text-decoration: underline;"},
        {"#mainone", "min-width: 720px;|padding-left: 30px;|padding-right: 30px;|margin-left: auto;|"
                     "margin-right: auto;|text-align: left;"},
        {"#site-left", "width: 120px;|float: left;|margin-right: 20px;"},
        {"#site-middle-two", "margin-left: 140px; /* width and right margin of #site-left */"},
        {"#content", "margin: 10px;"},
        {"img", "border: 0px;"},
        {"div.center", "text-align: center;"},
        {".command", "font-family: 'Courier';"},
        {"div.command", "margin-top: 10px;|margin-bottom: 10px;|white-space: pre;"},
        {"div.example", "display: block;|padding: 10px;|border: 1px solid #6666cc;|color: #000;|overflow: auto;|"
                        "margin: 1em 2em;"},
        {"code.screen, pre.screen", "font-family: 'Courier';|display: block;|padding: 10px;|"
                                    "border: 1px solid #bbb;|background-color: #eee;|color: #000;|"
                                    "overflow: auto;|margin: 1em 2em;"},
        {"pre", "font-size: 10pt;"},
        {"img.right", "display: block;|float: right;|margin: 10px;"},
        {"img.left", "display: block;|float: left;|margin: 10px;"},
        {"p.right", "text-align: right;"},
        {"div.caution", "display: block;|padding: 10px;|border: 1px solid #6666cc;|background-color: #ccccff;|"
                        "color: #000;|overflow: auto;|margin: 1em 2em;"},
        {"div.info", "display: block;|padding: 10px;|border: 1px solid #6666cc;|background-color: #ccccff;|"
                     "color: #000;|overflow: auto;|margin: 1em 2em;"},
        {"th", "color: #4f6889;"},
        {".header", "color: #4f6889;"},
        {"ul.separate li", "margin-bottom: 10px;"},
        {"ol.separate li", "margin-bottom: 10px;"},
        {"li.obsolete", "color: #aaa;"},
        {"div.tabs", "width: 100%;|height: 20px; /* height of the tab bar */|list-style: none;|margin: 0px;|"
                     "padding: 0px;"},
        {"div.tabs ul", "margin: 0px;|padding: 0px;"},
        {"div.tabs li", "float: left;|display: inline;"},
        {"div.tabs a", "color: #6f6f6f;|text-decoration: none;|padding-left: 0px;|padding-right: 10px;|"
                       "line-height: 20px;|display: block;"},
        {"div.tabs a:hover", "text-decoration: underline;"},
        {"#current", "font-weight: bold;|display: block;"},
        {".center", "text-align: center;"},
        {"td", "padding-right: 30px;"},
        {"th", "padding-right: 30px;"},
        {".footer", "font-size: x-small;|color: #777;|padding-top: 50px;|padding-bottom: 30px;|clear: both;"},
        {"a.footer", "text-decoration: none;|color: #666699;"},
        {"a.footer:visited", "color: #666699;"},
        {"a.footer:hover", "text-decoration: underline;|color: #666699;"},
    };
    // Rules come out in table order, which CSS uses to settle rules of equal weight. "th" stands
    // in the table twice with different properties, so both rules apply.
    for (const Rule &rule : rules)
    {
        out << "        " << rule.selector << " {\n";
        // No declaration may contain "|" itself, as it would be split in two. The text goes out
        // unescaped, so it must also suit the markup around it.
        for (const CString &declaration : CString(rule.declarations).split('|'))
            out << "            " << declaration << "\n";
        out << "        }\n";
    }
}

void HtmlOutput::writeTableHeader(std::ostream &out, std::initializer_list<const char *> cells)
{
    // The table is left open: the caller adds the rows and writes the closing tag. Cells are
    // written as they are, so names from a model must be escaped before they are passed.
    out << "<table>\n<tr>\n";
    for (const char *cell : cells)
        out << "<th>" << cell << "</th>\n";
    out << "</tr>\n";
}

void HtmlOutput::writeFooter(std::ostream &out, const RyvoFlowBase &)
{
    // Must be the last output of a page, as it closes the blocks, the body and the document begun
    // by writeHeader.
    out << footerLines;
}

} // namespace FSMSADF
