// HtmlOutput: the summary of the platform bindings, which compares them by
// their Pareto quantities, and the page of each binding: what it uses of
// each resource overall and, per scenario, its drawing and its processor,
// network-interface and connection bindings.
#include <cmath>
#include <fstream>

#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/output/html/escape.h"
#include "fsmsadf/output/html/html.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/graph_binding.h"
#include "fsmsadf/resource_allocation/flow/flow.h"

namespace FSMSADF
{

namespace
{
// "v (p%)": the value used and its share of the capacity; a resource of
// capacity 0 has no share to show.
template <class T> void writeUsage(std::ostream &out, T value, double capacity)
{
    // The value is converted to double before the division, so integer amounts keep their
    // fraction: 25 out of 200 is written as "25 (12.5%)". With capacity 0 only the value appears,
    // which avoids dividing by zero.
    out << value;
    if (capacity != 0)
        out << " (" << double(value) * 100.0 / capacity << "%)";
}

template <class T> void writeUsageCell(std::ostream &out, T value, double capacity)
{
    out << "<td>";
    writeUsage(out, value, capacity);
    out << "</td>\n";
}

// The usage of a memory by this application, and what other applications
// use of it when they use any.
void writeMemoryUsageCell(std::ostream &out, unsigned int used, unsigned int others, unsigned int size)
{
    // Both shares are taken of the same full memory size, so they can be added up: 300 used and
    // 100 by others in a memory of 1000 gives "300 (30%), other applications: 100 (10%)".
    out << "<td>";
    writeUsage(out, used, size);
    if (others != 0)
    {
        out << ", other applications: ";
        writeUsage(out, others, size);
    }
    out << "</td>\n";
}

// Whether the list holds a record of the scenario placed in the memory
// for the component, as `of` gives it.
template <class Bindings, class Component, class Of>
bool placedIn(const Bindings &bindings, Scenario *s, const Memory *m, const Component *c, Of of)
{
    // The lookup uses find, so asking about a scenario without records gives false and adds no
    // entry to the map. The accessor passed as the last argument picks the actor or the channel
    // out of a record, which lets one search serve both kinds of binding.
    auto list = bindings.find(s);
    if (list == bindings.end())
        return false;
    for (const auto &record : list->second)
        if (record.memory == m && of(record) == c)
            return true;
    return false;
}

template <class Map, class Key> void writeQuantityCell(std::ostream &out, const Map &quantities, const Key *key)
{
    // The cell is written even when the key is missing, because skipping it would shift the rest
    // of the row to the left. A quantity of 0 that is present is printed as 0 and so differs from
    // a missing one.
    auto v = quantities.find(key);
    if (v == quantities.end())
        out << "<td></td>\n";
    else
        out << "<td>" << v->second << "</td>\n";
}
} // namespace

CString HtmlOutput::resourceCell(const Tile *t, const CString &resourceLink, const CString &resourceName,
                                 const char *cell) const
{
    // The result reads tile.resource, with a link on each part. The cell argument is the element
    // name, th in header rows and td in data rows, and is used for both the opening and the
    // closing tag. The names are escaped here, while the resource link is inserted as given, so
    // callers pass a finished reference. No newline is included; callers add it.
    return CString("<") + cell + "><a href='" + getTileRef(t, false) + "'>" + escapeMarkup(t->getName()) +
           "</a>.<a href='" + resourceLink + "'>" + escapeMarkup(resourceName) + "</a></" + cell + ">";
}

// Writes the summary table first, with one row per platform binding and one column per resource,
// and then the separate page of each binding. The quantities in a row are recomputed here from the
// binding by a GraphBindingBase, not read from stored results. The summary is closed before the
// first binding page is opened, so only one of these pages is being written at a time.
void HtmlOutput::writePlatformBindingsPage(const RyvoFlowBase &flow)
{
    const PlatformGraph *pg = flow.getPlatformGraph();
    const Graph *g = flow.getApplicationGraph();
    // Before the file is opened: a graph that has none fails here.
    GraphBindingBase::RepetitionVectors repetitionVectors;
    // The vectors depend on the application graph and the scenario only, not on a binding, so they
    // are computed once and reused for every row of the table.
    for (Scenario *s : g->getScenarios())
        repetitionVectors[s] = computeScenarioRepetitionVector(scenarioGraphOf(s), s);

    application = g;
    const CString page = getPlatformBindingsPageName();
    std::ofstream out;
    openPlatformBindingsPage(out);
    writeHeader(out, flow);
    out << "<h2>Platform bindings</h2>\n";
    out << "<p>The values printed in the table are the Pareto quantities "
        << "that are used at the end of the flow to determine Pareto "
        << "dominance. Please note that intermediate steps in the flow may "
        << "use different Pareto quantities to determine Pareto "
        << "dominance.</p>\n";
    out << "<table>\n<tr>\n<th>Binding</th>\n";
    // Columns are grouped by kind of resource, not by tile: all processors, then all memories,
    // then all network interfaces. Two tiles with one of each give 1 + 2 + 2 + 2 = 7 columns. The
    // loops that fill the rows below must visit the resources in this same order, or values end up
    // under the wrong heading.
    for (const auto &t : pg->getTiles())
        for (const auto &p : t->getProcessors())
            out << resourceCell(t.get(), getProcessorRef(p.get(), false), p->getName(), "th") << "\n";
    for (const auto &t : pg->getTiles())
        for (const auto &m : t->getMemories())
            out << resourceCell(t.get(), getMemoryRef(m.get(), false), m->getName(), "th") << "\n";
    for (const auto &t : pg->getTiles())
        for (const auto &n : t->getNetworkInterfaces())
            out << resourceCell(t.get(), getNetworkInterfaceRef(n.get(), false), n->getName(), "th") << "\n";
    out << "</tr>\n";
    for (const auto &b : flow.getPlatformBindings())
    {
        out << "<tr>\n";
        ParetoQuantities quantities;
        {
            // The analysis object lives only inside this block. Its quantities are copied to the
            // variable outside, so they outlive it, and it is destroyed before the analysis of the
            // next binding is built.
            GraphBindingBase graphBinding(b.get());
            graphBinding.computeParetoQuantities(repetitionVectors, true);
            quantities = graphBinding.getParetoQuantities();
        }
        // The link target is URL-encoded and the visible name is escaped for markup; the two are
        // not interchangeable.
        out << "<td><a href='" << urlEncode(getPlatformBindingPageName(b.get())) << "'>"
            << escapeMarkup(b->getName()) << "</a></td>\n";
        // A resource without a quantity gets an empty cell; a processing
        // share that is not a number (no slice anywhere) shows 0.
        for (const auto &t : pg->getTiles())
            for (const auto &p : t->getProcessors())
            {
                // Processing shares do not go through writeQuantityCell, because that would print
                // a NaN as it is. The missing entry has to be tested first, since there is no
                // value to examine in that case.
                auto v = quantities.processing.find(p.get());
                if (v == quantities.processing.end())
                    out << "<td></td>\n";
                else if (std::isnan(v->second))
                    out << "<td>0</td>\n";
                else
                    out << "<td>" << v->second << "</td>\n";
            }
        for (const auto &t : pg->getTiles())
            for (const auto &m : t->getMemories())
                writeQuantityCell(out, quantities.memory, m.get());
        for (const auto &t : pg->getTiles())
            for (const auto &n : t->getNetworkInterfaces())
                writeQuantityCell(out, quantities.communication, n.get());
        out << "</tr>\n";
    }
    out << "</table>\n";
    writeFooter(out, flow);
    closeOutputFile(page, out);

    for (const auto &b : flow.getPlatformBindings())
        writePlatformBindingPage(b.get(), flow);
}

// The page has two levels. The tables written here ask each resource binding for figures that take
// no scenario, one row per resource; writePlatformBindingScenario then asks the same bindings
// again for each scenario in turn and appends its section to the same stream. The application, the
// platform and the scenarios listed come from the binding itself, while the flow serves the header
// and footer.
void HtmlOutput::writePlatformBindingPage(PlatformBinding *b, const RyvoFlowBase &flow)
{
    const Graph *g = b->getApplicationGraph();
    const PlatformGraph *pg = b->getPlatformGraph();
    application = flow.getApplicationGraph();
    const CString page = getPlatformBindingPageName(b);
    std::ofstream out;
    openPlatformBindingPage(b, out);
    writeHeader(out, flow);
    out << "<h2>Platform bindings: " << escapeMarkup(b->getName()) << "</h2>\n";
    out << "<p>Application graph: <a href='" << urlEncode(getApplicationGraphPageName(g)) << "'>"
        << escapeMarkup(g->getName()) << "</a></p>\n";
    out << "<p>Platform graph: <a href='" << urlEncode(getPlatformGraphPageName(pg)) << "'>"
        << escapeMarkup(pg->getName()) << "</a></p>\n";
    out << "<p>Scenarios: ";
    for (const Scenario *s : g->getScenarios())
        out << "<a href='" << getPlatformBindingScenarioRef(s, b, false) << "'>" << escapeMarkup(s->getName())
            << "</a> ";
    out << "</p>\n";

    out << "<h4>Resource usage</h4>\n";
    writeTableHeader(out, {"Processor", "Wheel usage"});
    for (const auto &tb : b->getTileBindings())
        for (const auto &pb : tb->getProcessorBindings())
        {
            const Processor *p = pb->getProcessor();
            out << "<tr>\n" << resourceCell(tb->getTile(), getProcessorRef(p, false), p->getName(), "td") << "\n";
            writeUsageCell(out, pb->getMaxAllocatedTimeSlice(), p->getWheelsize());
            out << "</tr>\n";
        }
    out << "</table>\n<br/>\n";
    writeTableHeader(out, {"Memory", "Usage"});
    // A tile binding may have no memory binding, in which case the tile contributes no rows. The
    // same test is needed again in the scenario section.
    for (const auto &tb : b->getTileBindings())
        if (const MemoryBinding *mb = tb->getMemoryBinding())
            for (const auto &m : *mb->getMemories())
            {
                out << "<tr>\n"
                    << resourceCell(tb->getTile(), getMemoryRef(m.get(), false), m->getName(), "td") << "\n";
                writeMemoryUsageCell(out, mb->getMaxAllocatedMemorySize(m.get()),
                                     mb->getMemorySizeUsedForOtherGraphs(m.get()), m->getSize());
                out << "</tr>\n";
            }
    out << "</table>\n<br/>\n";
    // Connection counts and bandwidths are each set against their own capacity, separately for
    // each direction, so a row can show four different percentages. A direction with capacity 0
    // shows the bare value.
    writeTableHeader(out, {"Network interface", "#Incoming", "Bandwidth in", "#Outgoing", "Bandwidth out"});
    for (const auto &tb : b->getTileBindings())
        for (const auto &nb : tb->getNetworkInterfaceBindings())
        {
            const NetworkInterface *n = nb->getNetworkInterface();
            out << "<tr>\n"
                << resourceCell(tb->getTile(), getNetworkInterfaceRef(n, false), n->getName(), "td") << "\n";
            writeUsageCell(out, nb->getMaxAllocatedNrInConnections(), n->getNrInConnections());
            writeUsageCell(out, nb->getMaxAllocatedInBandwidth(), n->getInBandwidth());
            writeUsageCell(out, nb->getMaxAllocatedNrOutConnections(), n->getNrOutConnections());
            writeUsageCell(out, nb->getMaxAllocatedOutBandwidth(), n->getOutBandwidth());
            out << "</tr>\n";
        }
    out << "</table>\n<br/>\n";

    for (Scenario *s : g->getScenarios())
        writePlatformBindingScenario(s, b, out);

    writeFooter(out, flow);
    closeOutputFile(page, out);
}

// Writes into the already open page of the binding, so it neither opens nor closes a file. The
// anchor at the start is the target of the scenario links at the top of that page.
void HtmlOutput::writePlatformBindingScenario(Scenario *s, PlatformBinding *b, std::ostream &out)
{
    const ScenarioGraph *sg = scenarioGraphOf(s);
    out << "<hr/>\n";
    out << "<a name='" << getPlatformBindingScenarioRef(s, b, true) << "'></a>\n";
    out << "<h4>Scenario: " << escapeMarkup(s->getName()) << "</h4>\n";

    CString map;
    const CString picture = getPlatformBindingImageName(s, b);
    // Drawing has to come before writeMap, because it fills the map string.
    drawPlatformBinding(s, b, picture, map);
    writePicture(out, picture, getPlatformBindingMapName(s, b),
                 "Platform binding " + b->getName() + " in scenario " + s->getName());
    out << "\n";
    writeMap(out, map);

    writeTableHeader(out, {"Processor", "Wheel usage", "Schedule"});
    for (const auto &tb : b->getTileBindings())
        for (const auto &pb : tb->getProcessorBindings())
        {
            const Processor *p = pb->getProcessor();
            out << "<tr>\n" << resourceCell(tb->getTile(), getProcessorRef(p, false), p->getName(), "td") << "\n";
            writeUsageCell(out, pb->getAllocatedTimeSlice(s), p->getWheelsize());
            out << "<td>";
            // The schedule is fetched only after checking that the scenario has one; otherwise the
            // cell stays empty but is still written.
            if (pb->hasStaticOrderSchedule(s))
            {
                const StaticOrderSchedule &schedule = pb->getStaticOrderSchedule(s);
                for (size_t i = 0; i < schedule.size(); i++)
                {
                    // The bracket opens just before the first entry of the periodic part and
                    // closes after the last entry. With entries A, B, C, D and a periodic start of
                    // 2 the cell reads "A B ( C D )": A and B run once, then C and D repeat. An
                    // empty schedule gets neither bracket.
                    if (int(i) == schedule.getStartOfPeriodicRegime())
                        out << " (";
                    const Actor *a = schedule[i].getActor();
                    out << " <a href='" << getActorRef(s, a, false) << "'>" << escapeMarkup(a->getName()) << "</a>";
                }
                if (!schedule.empty())
                    out << " )";
            }
            out << "</td>\n";
            out << "</tr>\n";
        }
    out << "</table>\n<br/>\n";

    // Per memory what the scenario places in it: the actors' memory needs
    // and the channels' buffers.
    writeTableHeader(out, {"Memory", "Usage", "Actors", "Channels"});
    for (const auto &tb : b->getTileBindings())
        if (MemoryBinding *mb = tb->getMemoryBinding())
            for (const auto &m : *mb->getMemories())
            {
                out << "<tr>\n"
                    << resourceCell(tb->getTile(), getMemoryRef(m.get(), false), m->getName(), "td") << "\n";
                writeMemoryUsageCell(out, mb->getAllocatedMemorySize(s, m.get()),
                                     mb->getMemorySizeUsedForOtherGraphs(m.get()), m->getSize());
                out << "<td>";
                // The loop runs over the actors of the graph and not over the binding records, so
                // links appear in graph order and an actor is listed once per memory even when
                // several records match.
                for (const auto &a : sg->getActors())
                    if (placedIn(mb->getActorBindings(), s, m.get(), a.get(),
                                 [](const MemoryBinding::ActorBinding &r) { return r.actor; }))
                        out << "<a href='" << getActorRef(s, a.get(), false) << "'>" << escapeMarkup(a->getName())
                            << "</a> ";
                out << "</td>\n<td>";
                // Channels are handled in the same way. A channel with records in two memories is
                // listed in the rows of both.
                for (const auto &c : sg->getChannels())
                    if (placedIn(mb->getChannelBindings(), s, m.get(), c.get(),
                                 [](const MemoryBinding::ChannelBinding &r) { return r.channel; }))
                        out << "<a href='" << getChannelRef(s, c.get(), false) << "'>" << escapeMarkup(c->getName())
                            << "</a> ";
                out << "</td>\n</tr>\n";
            }
    out << "</table>\n<br/>\n";

    writeTableHeader(out, {"Network interface", "#Incoming", "Bandwidth in", "Channels in", "#Outgoing",
                           "Bandwidth out", "Channels out"});
    // Each row has seven cells: the interface, then count, bandwidth and channels for the incoming
    // side, and the same three for the outgoing side. The channel cells are found by asking the
    // binding about each channel of the scenario graph, so they follow graph order.
    for (const auto &tb : b->getTileBindings())
        for (const auto &nb : tb->getNetworkInterfaceBindings())
        {
            const NetworkInterface *n = nb->getNetworkInterface();
            out << "<tr>\n"
                << resourceCell(tb->getTile(), getNetworkInterfaceRef(n, false), n->getName(), "td") << "\n";
            writeUsageCell(out, nb->getAllocatedNrInConnections(s), n->getNrInConnections());
            writeUsageCell(out, nb->getAllocatedInBandwidth(s), n->getInBandwidth());
            out << "<td>";
            for (const auto &c : sg->getChannels())
                if (nb->hasInChannel(s, c.get()))
                    out << "<a href='" << getChannelRef(s, c.get(), false) << "'>" << escapeMarkup(c->getName())
                        << "</a> ";
            out << "</td>\n";
            writeUsageCell(out, nb->getAllocatedNrOutConnections(s), n->getNrOutConnections());
            writeUsageCell(out, nb->getAllocatedOutBandwidth(s), n->getOutBandwidth());
            out << "<td>";
            for (const auto &c : sg->getChannels())
                if (nb->hasOutChannel(s, c.get()))
                    out << "<a href='" << getChannelRef(s, c.get(), false) << "'>" << escapeMarkup(c->getName())
                        << "</a> ";
            out << "</td>\n";
            out << "</tr>\n";
        }
    out << "</table>\n<br/>\n";

    writeTableHeader(out, {"Connection", "Channel"});
    // Remembers whether a row was written. There is one row per pair of connection and channel, so
    // a connection that carries three channels in this scenario takes three rows, and one that
    // carries none takes no row.
    bool any = false;
    for (const auto &cb : b->getConnectionBindings())
        for (const auto &c : sg->getChannels())
            if (cb->hasChannel(s, c.get()))
            {
                any = true;
                const Connection *connection = cb->getConnection();
                out << "<tr>\n";
                out << "<td><a href='" << getConnectionRef(connection, false) << "'>"
                    << escapeMarkup(connection->getName()) << "</a></td>\n";
                out << "<td><a href='" << getChannelRef(s, c.get(), false) << "'>" << escapeMarkup(c->getName())
                    << "</a></td>\n";
                out << "</tr>\n";
            }
    // This also covers a binding without connection bindings and a scenario graph without
    // channels, so the table is never left with just its header.
    if (!any)
        out << "<tr>\n<td>(no binding)</td>\n<td>(no binding)</td>\n</tr>\n";
    out << "</table>\n";
}

} // namespace FSMSADF
