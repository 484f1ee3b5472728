// HtmlOutput: the application graph page: the scenario FSM, the scenarios
// and per scenario its scenario graph, actors and channels. Every
// scenario, actor (with processor types) and channel has its anchor here.
#include <fstream>

#include "fsmsadf/output/html/escape.h"
#include "fsmsadf/output/html/html.h"
#include "fsmsadf/resource_allocation/flow/flow.h"

namespace FSMSADF
{

// The page is written front to back into one stream: the FSM picture when the graph has an FSM, a
// list of links to the scenarios, then one section per scenario. The reference getters take a flag
// that is true where an anchor is written and false where a link to it is written, so links can
// come before their targets. Pictures follow a fixed order in which drawing fills a map string
// that is written out after the picture.
void HtmlOutput::writeApplicationGraphPage(const RyvoFlowBase &flow)
{
    const Graph *g = flow.getApplicationGraph();
    application = g;
    const CString page = getApplicationGraphPageName(g);
    std::ofstream out;
    openApplicationGraphPage(g, out);
    writeHeader(out, flow);
    out << "<h2>Application graph: " << escapeMarkup(g->getName()) << "</h2>\n";
    if (g->getFSM())
        writeFSMSection(g->getFSM(), out);
    out << "<p>Scenarios: ";
    for (const Scenario *s : g->getScenarios())
        out << "<a href='" << getScenarioRef(s, false) << "'>" << escapeMarkup(s->getName()) << "</a> ";
    out << "</p>\n";
    for (Scenario *s : g->getScenarios())
    {
        out << "<hr/>\n";
        writeScenarioSection(s, out);
    }
    writeFooter(out, flow);
    closeOutputFile(page, out);
}

// The FSM must not be null, since its graph is asked for the title; the caller tests for this.
void HtmlOutput::writeFSMSection(const FSM *fsm, std::ostream &out)
{
    out << "<h4>FSM</h4>\n";
    CString map;
    drawFSM(fsm, getFSMImageName(), map);
    writePicture(out, getFSMImageName(), getFSMMapName(fsm), "FSM of " + fsm->getGraph()->getName());
    writeMap(out, map);
}

// Everything here is specific to one scenario: anchors and links are built from the scenario
// together with the actor or channel, and execution times, rates and token sizes are looked up for
// it.
void HtmlOutput::writeScenarioSection(Scenario *s, std::ostream &out)
{
    const ScenarioGraph *sg = scenarioGraphOf(s);
    out << "<a name='" << getScenarioRef(s, true) << "'></a>\n";
    out << "<h3>Scenario: " << escapeMarkup(s->getName()) << "</h3>\n";
    out << "<p>Scenario graph: " << escapeMarkup(sg->getName()) << "</p>\n";

    CString map;
    const CString picture = getScenarioGraphImageName(s);
    drawScenarioGraph(s, sg, picture, map);
    writePicture(out, picture, getScenarioGraphMapName(s), "Scenario graph of scenario " + s->getName());
    out << "\n";
    writeMap(out, map);

    out << "<p>Actors: ";
    for (const auto &a : sg->getActors())
        out << "<a href='" << getActorRef(s, a.get(), false) << "'>" << escapeMarkup(a->getName()) << "</a> ";
    out << "</p>\n";
    out << "<p>Channels: ";
    for (const auto &c : sg->getChannels())
        out << "<a href='" << getChannelRef(s, c.get(), false) << "'>" << escapeMarkup(c->getName()) << "</a> ";
    out << "</p>\n";

    out << "<h4>Actor properties</h4>\n";
    out << "<table>\n<tr>";
    out << "<th>Actor</th>\n<th>Processor type</th>\n<th>Execution time</th>\n<th>State size</th>\n"
           "<th>Default?</th>\n</tr>\n";
    // One row per pair of actor and processor type: an actor with two types takes two rows, each
    // with the execution time for its own type, and at most the row matching the default type says
    // true.
    for (const auto &a : sg->getActors())
        for (const Actor::ProcessorType &p : a->getProcessorTypes())
        {
            out << "<tr>\n";
            out << "<td><a name='" << getActorRef(s, a.get(), true) << "'></a>" << escapeMarkup(a->getName())
                << "</td>\n";
            out << "<td>" << escapeMarkup(p.type) << "</td>\n";
            out << "<td>" << a->getExecutionTime(s, p.type) << "</td>\n";
            out << "<td/>\n";
            out << (p.type == a->getDefaultProcessorType() ? "<td>true</td>\n" : "<td>false</td>\n");
            out << "</tr>\n";
        }
    out << "</table>\n";

    out << "<h4>Channel properties</h4>\n";
    out << "<table>\n<tr>";
    out << "<th>Channel</th>\n<th>Src actor</th>\n<th>Src port</th>\n<th>Src rate</th>\n<th>Dst actor</th>\n"
           "<th>Dst port</th>\n<th>Dst rate</th>\n<th>Initial tokens</th>\n<th>Token size</th>\n</tr>\n";
    for (const auto &c : sg->getChannels())
    {
        out << "<tr>\n";
        out << "<td><a name='" << getChannelRef(s, c.get(), true) << "'></a>" << escapeMarkup(c->getName())
            << "</td>\n";
        // A port has no anchor of its own: its cells link to its actor.
        for (const Port *p : {c->getSrcPort(), c->getDstPort()})
        {
            // A channel end may lack a port, or its port may lack an actor. Three empty cells then
            // keep the row aligned with the header: one cell for the channel, three for each end
            // and two for the tokens make nine.
            const Actor *a = p ? p->getActor() : nullptr;
            if (!a)
            {
                out << "<td/>\n<td/>\n<td/>\n";
                continue;
            }
            const CString actorLink = getActorRef(s, a, false);
            out << "<td><a href='" << actorLink << "'>" << escapeMarkup(a->getName()) << "</a></td>\n";
            out << "<td><a href='" << actorLink << "'>" << escapeMarkup(p->getName()) << "</a></td>\n";
            out << "<td>" << p->getRate(s) << "</td>\n";
        }
        // Initial tokens are a property of the channel alone, whereas the token size is asked per
        // scenario.
        out << "<td>" << c->getInitialTokens() << "</td>\n";
        out << "<td>" << c->getTokenSize(s) << "</td>\n";
        out << "</tr>\n";
    }
    out << "</table>\n";
}

} // namespace FSMSADF
