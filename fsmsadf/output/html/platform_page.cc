// HtmlOutput: the platform graph page: its picture, per tile the
// processors, memories and network interfaces, and the connections. Every
// tile, processor, memory, network interface and connection has its anchor
// here.
#include <fstream>

#include "fsmsadf/output/html/escape.h"
#include "fsmsadf/output/html/html.h"
#include "fsmsadf/resource_allocation/flow/flow.h"

namespace FSMSADF
{

// Writes the platform graph's page from top to bottom into one stream: header, picture with its
// image map, links to the tiles and connections, a section of three tables per tile, then one
// table of connections. The reference getters take a flag that is true where an anchor is set and
// false where a link points to it, so the links near the top lead to anchors written further down.
// Names from the model pass through escapeMarkup when they are written as page text.
void HtmlOutput::writePlatformGraphPage(const RyvoFlowBase &flow)
{
    const PlatformGraph *pg = flow.getPlatformGraph();
    // Not a local of this method: the assignment outlasts the call, and it is made before the page
    // is opened and the helpers run.
    application = flow.getApplicationGraph();
    const CString page = getPlatformGraphPageName(pg);
    std::ofstream out;
    openPlatformGraphPage(pg, out);
    // The page is the same for every application of a run, so with several
    // it leads to the entry page rather than to one of them.
    if (run->hasSeveralApplications())
        writeHeader(out, CString(), page, CString());
    else
        writeHeader(out, flow);
    out << "<h2>Platform graph: " << escapeMarkup(pg->getName()) << "</h2>\n";

    // The map starts empty and goes to drawPlatformGraph before writeMap puts it into the page, so
    // the drawing has to come before both writes.
    CString map;
    const CString picture = getPlatformGraphImageName(pg);
    drawPlatformGraph(pg, picture, map);
    writePicture(out, picture, getPlatformGraphMapName(pg), "Platform graph " + pg->getName());
    out << "\n";
    writeMap(out, map);

    out << "<p>Tiles: ";
    for (const auto &t : pg->getTiles())
        out << "<a href='" << getTileRef(t.get(), false) << "'>" << escapeMarkup(t->getName()) << "</a> ";
    out << "</p>\n";
    out << "<p>Connections: ";
    for (const auto &c : pg->getConnections())
        out << "<a href='" << getConnectionRef(c.get(), false) << "'>" << escapeMarkup(c->getName()) << "</a> ";
    out << "</p>\n";

    for (const auto &t : pg->getTiles())
    {
        // The anchor stands before the heading, so a link to the tile lands with its title in
        // view.
        out << "<a name='" << getTileRef(t.get(), true) << "'></a>\n";
        out << "<h4>Tile properties: " << escapeMarkup(t->getName()) << "</h4>\n";

        // The header row is written before the loop, so a tile without processors still gets this
        // table, with no data rows; the memory and interface tables below behave alike.
        writeTableHeader(out, {"Processor", "Type", "Arbitration type", "Wheelsize", "Context switch overhead",
                             "Preemption?"});
        for (const auto &p : t->getProcessors())
        {
            out << "<tr>\n";
            out << "<td><a name='" << getProcessorRef(p.get(), true) << "'></a>" << escapeMarkup(p->getName())
                << "</td>\n";
            out << "<td>" << escapeMarkup(p->getType()) << "</td>\n";
            out << "<td>" << escapeMarkup(p->getArbitrationType()) << "</td>\n";
            out << "<td>" << p->getWheelsize() << "</td>\n";
            out << "<td>" << p->getContextSwitchOverhead() << "</td>\n";
            // The parentheses are needed because << binds tighter than the conditional operator.
            out << (p->isPreemptive() ? "<td>true</td>\n" : "<td>false</td>\n");
            out << "</tr>\n";
        }
        out << "</table>\n<br/>\n";

        writeTableHeader(out, {"Memory", "Size"});
        for (const auto &m : t->getMemories())
        {
            out << "<tr>\n";
            out << "<td><a name='" << getMemoryRef(m.get(), true) << "'></a>" << escapeMarkup(m->getName())
                << "</td>\n";
            out << "<td>" << m->getSize() << "</td>\n";
            out << "</tr>\n";
        }
        out << "</table>\n<br/>\n";

        writeTableHeader(out, {"Network interface", "#incoming", "Bandwidth in", "#outgoing", "Bandwidth out"});
        for (const auto &n : t->getNetworkInterfaces())
        {
            out << "<tr>\n";
            out << "<td><a name='" << getNetworkInterfaceRef(n.get(), true) << "'></a>"
                << escapeMarkup(n->getName()) << "</td>\n";
            out << "<td>" << n->getNrInConnections() << "</td>\n";
            out << "<td>" << n->getInBandwidth() << "</td>\n";
            out << "<td>" << n->getNrOutConnections() << "</td>\n";
            out << "<td>" << n->getOutBandwidth() << "</td>\n";
            out << "</tr>\n";
        }
        out << "</table>\n<br/>\n";
    }

    out << "<h4>Connection properties</h4>\n";
    writeTableHeader(out, {"Connection", "Src tile", "Src ni", "Dst tile", "Dst ni", "Latency"});
    for (const auto &c : pg->getConnections())
    {
        out << "<tr>\n";
        out << "<td><a name='" << getConnectionRef(c.get(), true) << "'></a>" << escapeMarkup(c->getName())
            << "</td>\n";
        // The source end comes first, then the destination, and each pass writes a tile cell and
        // an interface cell, which is the order of the header's four middle columns.
        for (const NetworkInterface *n : {c->getSrcNetworkInterface(), c->getDstNetworkInterface()})
        {
            if (!n)
            {
                // An end without an interface still fills its two columns. Without a source, for
                // example, the row is the name, two blanks, the destination's tile and interface,
                // and the latency, which stays in the sixth column.
                out << "<td/>\n<td/>\n";
                continue;
            }
            const Tile *t = n->getTile();
            out << "<td><a href='" << getTileRef(t, false) << "'>" << escapeMarkup(t->getName()) << "</a></td>\n";
            out << "<td><a href='" << getNetworkInterfaceRef(n, false) << "'>" << escapeMarkup(n->getName())
                << "</a></td>\n";
        }
        out << "<td>" << c->getLatency() << "</td>\n";
        out << "</tr>\n";
    }
    out << "</table>\n";
    writeFooter(out, flow);
    closeOutputFile(page, out);
}

} // namespace FSMSADF
