// HtmlOutput: the frame shared by all pages (files, header, style sheet,
// footer) and the builders of file names and references.
#include "fsmsadf/output/html/html.h"

#include <sys/stat.h>

#include "base/exception/exception.h"
#include "fsmsadf/output/html/escape.h"
#include "fsmsadf/resource_allocation/flow/flow.h"

namespace FSMSADF
{

HtmlOutput::HtmlOutput() : outputDirectory("html")
{
}

HtmlOutput::~HtmlOutput() = default;

void HtmlOutput::writeAll(const RyvoFlowBase &flow)
{
    writeApplicationGraphPage(flow);
    writePlatformGraphPage(flow);
    writePlatformBindingsPage(flow);
}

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
    out.open(path.c_str(), std::ios::out | std::ios::trunc);
    if (!out.is_open())
        throw CException("[ERROR] Failed creating '" + path + "'");
}

void HtmlOutput::closeOutputFile(const CString &fileName, std::ofstream &out)
{
    out.close();
    if (out.fail())
        throw CException("[ERROR] Failed writing '" + outputDirectory + "/" + fileName + "'");
}

void HtmlOutput::openApplicationGraphPage(const Graph *g, std::ofstream &out)
{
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

// File names.

CString HtmlOutput::getApplicationGraphPageName(const Graph *g) const
{
    return "application-graph-" + fileNamePart(g->getName()) + ".html";
}

CString HtmlOutput::getPlatformGraphPageName(const PlatformGraph *pg) const
{
    return "platform-graph-" + fileNamePart(pg->getName()) + ".html";
}

CString HtmlOutput::getPlatformBindingsPageName() const
{
    return "platform-bindings.html";
}

CString HtmlOutput::getPlatformBindingPageName(const PlatformBinding *b) const
{
    return "platform-binding-" + fileNamePart(b->getName()) + ".html";
}

CString HtmlOutput::getScenarioGraphImageName(const Scenario *s) const
{
    return "scenario-graph-" + fileNamePart(s->getName()) + ".png";
}

CString HtmlOutput::getFSMImageName() const
{
    return "fsm.png";
}

CString HtmlOutput::getPlatformGraphImageName(const PlatformGraph *pg) const
{
    return "platform-graph-" + fileNamePart(pg->getName()) + ".png";
}

CString HtmlOutput::getPlatformBindingImageName(const Scenario *s, const PlatformBinding *b) const
{
    return "platform-binding-" + fileNamePart(s->getName()) + "-" + fileNamePart(b->getName()) + ".png";
}

// References. Anchors are built from fileNamePart too, so they hold only
// characters that need no escaping in an attribute; links URL-encode both
// the page and the anchor, which a browser decodes before it looks for the
// anchor.

CString HtmlOutput::link(const CString &page, const CString &anchor)
{
    return urlEncode(page) + "#" + urlEncode(anchor);
}

CString HtmlOutput::getScenarioRef(const Scenario *s, bool anchor) const
{
    const CString a = "sc-" + fileNamePart(s->getName());
    return anchor ? a : link(getApplicationGraphPageName(s->getGraph()), a);
}

CString HtmlOutput::getActorRef(const Scenario *s, const Actor *actor, bool anchor) const
{
    const CString a = getScenarioRef(s, true) + "-ac-" + fileNamePart(actor->getName());
    return anchor ? a : link(getApplicationGraphPageName(s->getGraph()), a);
}

CString HtmlOutput::getChannelRef(const Scenario *s, const Channel *c, bool anchor) const
{
    const CString a = getScenarioRef(s, true) + "-ch-" + fileNamePart(c->getName());
    return anchor ? a : link(getApplicationGraphPageName(s->getGraph()), a);
}

namespace
{
const PlatformGraph *platformGraphOf(const Tile *t)
{
    return static_cast<const PlatformGraph *>(t->getParent());
}
} // namespace

CString HtmlOutput::getTileRef(const Tile *t, bool anchor) const
{
    const CString a = "tile-" + fileNamePart(t->getName());
    return anchor ? a : link(getPlatformGraphPageName(platformGraphOf(t)), a);
}

CString HtmlOutput::getProcessorRef(const Processor *p, bool anchor) const
{
    const Tile *t = p->getTile();
    const CString a = getTileRef(t, true) + "-proc-" + fileNamePart(p->getName());
    return anchor ? a : link(getPlatformGraphPageName(platformGraphOf(t)), a);
}

CString HtmlOutput::getMemoryRef(const Memory *m, bool anchor) const
{
    const Tile *t = m->getTile();
    const CString a = getTileRef(t, true) + "-mem-" + fileNamePart(m->getName());
    return anchor ? a : link(getPlatformGraphPageName(platformGraphOf(t)), a);
}

CString HtmlOutput::getNetworkInterfaceRef(const NetworkInterface *n, bool anchor) const
{
    const Tile *t = n->getTile();
    const CString a = getTileRef(t, true) + "-ni-" + fileNamePart(n->getName());
    return anchor ? a : link(getPlatformGraphPageName(platformGraphOf(t)), a);
}

CString HtmlOutput::getConnectionRef(const Connection *c, bool anchor) const
{
    const CString a = "connection-" + fileNamePart(c->getName());
    return anchor ? a : link(getPlatformGraphPageName(c->getPlatformGraph()), a);
}

CString HtmlOutput::getPlatformBindingScenarioRef(const Scenario *s, const PlatformBinding *b, bool anchor) const
{
    const CString a = "platform-binding-" + fileNamePart(b->getName()) + "-" + fileNamePart(s->getName());
    return anchor ? a : link(getPlatformBindingPageName(b), a);
}

// Header, style sheet and footer.

void HtmlOutput::writeHeader(std::ostream &out, const RyvoFlowBase &flow)
{
    out << "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Strict//EN' "
           "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'>\n"
        << "<html xmlns='http://www.w3.org/1999/xhtml'>\n"
        << "<head>\n"
        << "    <title>Ryvo</title>\n"
        << "    <meta http-equiv='Content-type' content='text/html;charset=iso-8859-1' />\n"
        << "    <style>\n";
    writeStyleSheet(out);
    out << "    </style>\n"
        << "</head>\n"
        << "<body>\n"
        << "<a name='top'></a>\n"
        << "<div id='mainone'>\n"
        << "\n"
        << "    <!-- header -->\n"
        << "    <div id='header'>\n"
        << "    </div>\n"
        << "\n"
        << "    <!-- navigation -->\n"
        << "    <div id='nav-main'>\n"
        << "        <ul id='nav-main-list'>\n"
        << "            <li><a href='" << urlEncode(getApplicationGraphPageName(flow.getApplicationGraph()))
        << "'>Application Graph</a></li>\n"
        << "            <li><a href='" << urlEncode(getPlatformGraphPageName(flow.getPlatformGraph()))
        << "'>Platform Graph</a></li>\n"
        << "            <li><a href='" << urlEncode(getPlatformBindingsPageName()) << "'>Platform Bindings</a></li>\n"
        << "        </ul>\n"
        << "    </div>\n"
        << "\n"
        << "    <div id='content'>";
}

void HtmlOutput::writeStyleSheet(std::ostream &out)
{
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
    for (const Rule &rule : rules)
    {
        out << "        " << rule.selector << " {\n";
        for (const CString &declaration : CString(rule.declarations).split('|'))
            out << "            " << declaration << "\n";
        out << "        }\n";
    }
}

void HtmlOutput::writeTableHeader(std::ostream &out, std::initializer_list<const char *> cells)
{
    out << "<table>\n<tr>\n";
    for (const char *cell : cells)
        out << "<th>" << cell << "</th>\n";
    out << "</tr>\n";
}

void HtmlOutput::writeFooter(std::ostream &out, const RyvoFlowBase &)
{
    out << "    </div>\n"
        << "</div>\n"
        << "</body>\n"
        << "</html>\n";
}

} // namespace FSMSADF
