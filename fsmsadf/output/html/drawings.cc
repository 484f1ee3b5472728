// HtmlOutput: the drawings. Each is a DOT text in which every node id,
// label and link is a quoted DOT string, so no name can end a string or add
// an attribute, and whose graph name (the name of its image map) is built
// by dotGraphNamePart. Node ids carry the kind of their component, so an
// actor and a tile of one name stay two nodes. Every linked element has
// the DOT id "e" and its number, which dot writes as the id of its areas
// in the map; renameMap finds the element's link by it.
//
// Drawings keep the size their labels need: only a picture that would grow
// beyond what PNG viewers handle is scaled down, and long names are cut in
// the drawing (the pages' tables keep them whole).
#include <iostream>

#include "base/log/log.h"
#include "fsmsadf/output/html/escape.h"
#include "fsmsadf/output/html/html.h"
#include "fsmsadf/output/html/painter.h"
#include "fsmsadf/resource_allocation/flow/flow.h"

namespace FSMSADF
{

namespace
{
CString actorNode(const Actor *a)
{
    return dotString("actor:" + a->getName());
}

CString tileNode(const Tile *t)
{
    return dotString("tile:" + t->getName());
}

CString stateNode(const FSMstate *s)
{
    return dotString("state:" + s->getName());
}

// At dot's 96 pixels an inch, 333 inches keep a picture below 32,000
// pixels a side; a smaller drawing keeps its natural size.
const char *const boundLine = "    size=\"333,333\";\n";

// A name as it is drawn: at most 30 characters (a longer one is cut, with
// an ellipsis), counted in UTF-8 code points so that no character is
// split.
CString drawnName(const CString &name)
{
    const size_t limit = 30;
    size_t characters = 0;
    for (size_t i = 0; i < name.size(); i++)
    {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
            continue;
        if (++characters == limit)
        {
            size_t end = i + 1;
            while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
                end++;
            if (end == name.size())
                return name;
            return name.substr(0, i) + "\xE2\x80\xA6";
        }
    }
    return name;
}

// A DOT label of the text as drawn: dot reads character references in
// labels, so "&" is written as one.
CString label(const CString &drawn)
{
    CString escaped = drawn;
    escaped.replace("&", "&amp;", 0, 0);
    return dotString(escaped);
}

// Writes a drawing's DOT text and, beside it, its layout (the same text
// without the graph name and the links).
class DotWriter
{
public:
    explicit DotWriter(const CString &graphName)
    {
        drawing.text = "digraph " + dotString(graphName) + " {\n" + boundLine;
        drawing.layout = CString("digraph \"\" {\n") + boundLine;
    }
    DotWriter &operator<<(const CString &text)
    {
        drawing.text += text;
        drawing.layout += text;
        return *this;
    }
    // The label, id and link of the next linked element.
    DotWriter &linked(const CString &drawn, const CString &href)
    {
        const CString id = "label=" + label(drawn) + ", id=\"e" + CString(unsigned(drawing.links.size())) +
                           "\", href=";
        drawing.text += id + dotString(href);
        drawing.layout += id + "\"\"";
        drawing.links.push_back(href);
        drawing.titles.push_back(drawn);
        return *this;
    }
    DotDrawing finish()
    {
        *this << "}\n";
        return drawing;
    }

private:
    DotDrawing drawing;
};
} // namespace

CString scenarioGraphDrawingName(const Scenario *s, const CString &application)
{
    return "scenario_graph_" + application + dotGraphNamePart(s->getName());
}

CString platformGraphDrawingName(const PlatformGraph *pg)
{
    return "platform_graph_" + dotGraphNamePart(pg->getName());
}

CString platformBindingDrawingName(const Scenario *s, const PlatformBinding *b, const CString &application)
{
    return "platform_binding_" + application + dotGraphNamePart(s->getName()) + "_" +
           dotGraphNamePart(b->getName());
}

bool HtmlOutput::runDot(const CString &dotText, const CString &picture, CString &map)
{
    CString error;
    if (drawWithDot(outputDirectory, dotText, picture, map, error))
        return true;
    logWarning("Picture '" + outputDirectory + "/" + picture + "' and its image map are missing: " + error + ".", 0,
               std::cerr);
    return false;
}

namespace
{
// The actors and channels of the scenario graph in scenario s, and the
// tiles and connections of the platform graph, as lines of a drawing.
void writeScenarioGraph(const HtmlOutput &html, DotWriter &w, const Scenario *s, const ScenarioGraph *sg)
{
    for (const auto &a : sg->getActors())
        (w << "    " + actorNode(a.get()) + " [ ").linked(drawnName(a->getName()), html.getActorRef(s, a.get(), false))
            << " ];\n";
    for (const auto &c : sg->getChannels())
    {
        if (!c->getSrcActor() || !c->getDstActor())
            continue;
        (w << "    " + actorNode(c->getSrcActor()) + " -> " + actorNode(c->getDstActor()) + " [ ")
                .linked(drawnName(c->getName()) + "(" + CString(c->getInitialTokens()) + ")",
                        html.getChannelRef(s, c.get(), false))
            << " ];\n";
    }
}

void writePlatformGraph(const HtmlOutput &html, DotWriter &w, const PlatformGraph *pg)
{
    for (const auto &t : pg->getTiles())
        (w << "    " + tileNode(t.get()) + " [ ").linked(drawnName(t->getName()), html.getTileRef(t.get(), false))
            << ", shape=\"box\" ];\n";
    for (const auto &c : pg->getConnections())
    {
        const NetworkInterface *src = c->getSrcNetworkInterface();
        const NetworkInterface *dst = c->getDstNetworkInterface();
        if (!src || !dst)
            continue;
        (w << "    " + tileNode(src->getTile()) + " -> " + tileNode(dst->getTile()) + " [ ")
                .linked(drawnName(c->getName()), html.getConnectionRef(c.get(), false))
            << " ];\n";
    }
}
} // namespace

DotDrawing HtmlOutput::scenarioGraphDrawing(const Scenario *s, const ScenarioGraph *sg) const
{
    DotWriter w(getScenarioGraphMapName(s));
    writeScenarioGraph(*this, w, s, sg);
    return w.finish();
}

DotDrawing HtmlOutput::fsmDrawing(const FSM *fsm) const
{
    DotWriter w(getFSMMapName(fsm));
    for (const auto &state : fsm->getStates())
    {
        const Scenario *s = state->getScenario();
        const CString drawn = drawnName(state->getName()) + "(" + (s ? drawnName(s->getName()) : CString()) + ")";
        w << "    " + stateNode(state.get()) + " [ ";
        if (s)
            w.linked(drawn, getScenarioRef(s, false)) << ", ";
        else
            w << "label=" + label(drawn) + ", ";
        w << CString("shape=") + (state.get() == fsm->getInitialState() ? "\"doublecircle\"" : "\"circle\"") +
                 " ];\n";
    }
    for (const auto &state : fsm->getStates())
        for (const auto &t : state->getTransitions())
            if (t->getDestination())
                w << "    " + stateNode(state.get()) + " -> " + stateNode(t->getDestination()) +
                         " [ label=" + label(drawnName(t->getName())) + " ];\n";
    return w.finish();
}

DotDrawing HtmlOutput::platformGraphDrawing(const PlatformGraph *pg) const
{
    DotWriter w(getPlatformGraphMapName(pg));
    writePlatformGraph(*this, w, pg);
    return w.finish();
}

DotDrawing HtmlOutput::platformBindingDrawing(Scenario *s, const PlatformBinding *b) const
{
    const ScenarioGraph *sg = s->getScenarioGraph();
    DotWriter w(getPlatformBindingMapName(s, b));
    if (sg)
        writeScenarioGraph(*this, w, s, sg);
    writePlatformGraph(*this, w, b->getPlatformGraph());
    if (sg)
        for (const auto &tb : b->getTileBindings())
            for (const auto &pb : tb->getProcessorBindings())
                for (const auto &a : sg->getActors())
                    if (pb->hasActor(s, a.get()))
                        w << "    " + actorNode(a.get()) + " -> " + tileNode(tb->getTile()) +
                                 " [ style=\"dashed\" ];\n";
    return w.finish();
}

CString HtmlOutput::scenarioGraphDot(const Scenario *s, const ScenarioGraph *sg) const
{
    return scenarioGraphDrawing(s, sg).text;
}

CString HtmlOutput::fsmDot(const FSM *fsm) const
{
    return fsmDrawing(fsm).text;
}

CString HtmlOutput::platformGraphDot(const PlatformGraph *pg) const
{
    return platformGraphDrawing(pg).text;
}

CString HtmlOutput::platformBindingDot(Scenario *s, const PlatformBinding *b) const
{
    return platformBindingDrawing(s, b).text;
}

void HtmlOutput::planPictures(const RyvoFlowBase &flow)
{
    painter = std::make_unique<Painter>(outputDirectory);
    const Graph *g = flow.getApplicationGraph();
    if (g->getFSM())
        painter->add(getFSMImageName(), fsmDrawing(g->getFSM()));
    for (Scenario *s : g->getScenarios())
        if (const ScenarioGraph *sg = s->getScenarioGraph())
            painter->add(getScenarioGraphImageName(s), scenarioGraphDrawing(s, sg));
    painter->add(getPlatformGraphImageName(flow.getPlatformGraph()), platformGraphDrawing(flow.getPlatformGraph()));
    for (const auto &b : flow.getPlatformBindings())
    {
        getPlatformBindingPageName(b.get());
        for (Scenario *s : b->getApplicationGraph()->getScenarios())
            if (s->getScenarioGraph())
                painter->add(getPlatformBindingImageName(s, b.get()), platformBindingDrawing(s, b.get()));
    }
    painter->start();
}

void HtmlOutput::draw(const DotDrawing &drawing, const CString &picture, const CString &mapName, CString &map)
{
    Painter::Result result;
    if (painter && painter->has(picture))
        result = painter->take(picture);
    else
        result.drawn = drawWithDot(outputDirectory, drawing.text, picture, result.map, result.error);
    if (result.drawn)
        map = renameMap(result.map, drawing, mapName);
    else
        logWarning("Picture '" + outputDirectory + "/" + picture + "' and its image map are missing: " +
                       result.error + ".",
                   0, std::cerr);
}

void HtmlOutput::drawScenarioGraph(const Scenario *s, const ScenarioGraph *sg, const CString &picture, CString &map)
{
    draw(scenarioGraphDrawing(s, sg), picture, getScenarioGraphMapName(s), map);
}

void HtmlOutput::drawFSM(const FSM *fsm, const CString &picture, CString &map)
{
    draw(fsmDrawing(fsm), picture, getFSMMapName(fsm), map);
}

void HtmlOutput::drawPlatformGraph(const PlatformGraph *pg, const CString &picture, CString &map)
{
    draw(platformGraphDrawing(pg), picture, getPlatformGraphMapName(pg), map);
}

void HtmlOutput::drawPlatformBinding(Scenario *s, const PlatformBinding *b, const CString &picture, CString &map)
{
    draw(platformBindingDrawing(s, b), picture, getPlatformBindingMapName(s, b), map);
}

namespace
{
// The value of the attribute `name` in the tag (null when it has none),
// found with the blank before it; values hold no '"', which dot writes as
// a reference.
bool findAttribute(const CString &tag, const char *name, size_t &begin, size_t &end)
{
    const CString start = CString(" ") + name + "=\"";
    const size_t at = tag.find(start);
    if (at == CString::npos)
        return false;
    begin = at + start.size();
    end = tag.find('"', begin);
    return end != CString::npos;
}

void setAttribute(CString &tag, const char *name, const CString &value)
{
    size_t begin, end;
    if (findAttribute(tag, name, begin, end))
        tag.replace(begin, end - begin, value);
}
} // namespace

CString renameMap(const CString &map, const DotDrawing &drawing, const CString &mapName)
{
    CString out;
    size_t at = 0;
    while (at < map.size())
    {
        const size_t open = map.find('<', at);
        const size_t close = open == CString::npos ? CString::npos : map.find('>', open);
        if (close == CString::npos)
        {
            out += map.substr(at);
            break;
        }
        out += map.substr(at, open - at);
        CString tag = map.substr(open, close + 1 - open);
        at = close + 1;
        if (tag.rfind("<map ", 0) == 0)
        {
            setAttribute(tag, "id", mapName);
            setAttribute(tag, "name", mapName);
        }
        else if (tag.rfind("<area ", 0) == 0)
        {
            size_t begin, end;
            if (findAttribute(tag, "id", begin, end))
            {
                // "e<n>", or "e<n>-label" for the label of edge n.
                const CString id = tag.substr(begin, end - begin);
                size_t digits = 1;
                while (digits < id.size() && id[digits] >= '0' && id[digits] <= '9')
                    digits++;
                if (id.size() > 1 && id[0] == 'e' && digits > 1 && digits < 10)
                {
                    const size_t n = std::stoul(id.substr(1, digits - 1));
                    if (n < drawing.links.size())
                    {
                        setAttribute(tag, "href", escapeMarkup(drawing.links[n]));
                        setAttribute(tag, "title", escapeMarkup(drawing.titles[n]));
                    }
                }
                setAttribute(tag, "id", mapName + "-" + id);
            }
        }
        out += tag;
    }
    return out;
}

void HtmlOutput::writePicture(std::ostream &out, const CString &picture, const CString &mapName, const CString &alt)
{
    out << "<p class='center'><img src='" << urlEncode(picture) << "' usemap='#" << mapName << "' alt='"
        << escapeMarkup(alt) << "'/></p>\n";
}

void HtmlOutput::writeMap(std::ostream &out, const CString &map)
{
    out << asciiMarkup(map) << "\n";
}

} // namespace FSMSADF
