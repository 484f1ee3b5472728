// HtmlOutput: writes the design of a flow as linked XHTML pages (the
// application graph, the platform graph, the summary of the platform
// bindings and one page per binding) with pictures and client-side image
// maps drawn by the graphviz program dot. It reads the model through its
// getters and changes nothing.
//
// Every page and picture lies in the output directory and is named by one
// builder of this class from model names encoded by fileNamePart, so no
// name leads out of that directory; links and picture references are the
// bare file names, URL-encoded. Every name written into a page is escaped.
// This is the only code of the system that starts another program: dot,
// run from an argument vector, never through a shell.
//
// Members are defined in html.cc (frame, names, header and footer),
// dot.cc (drawings), application_page.cc, platform_page.cc and
// binding_pages.cc.
#ifndef RYVO_FSMSADF_OUTPUT_HTML_HTML_H
#define RYVO_FSMSADF_OUTPUT_HTML_HTML_H

#include <fstream>
#include <initializer_list>
#include <ostream>

#include "base/string/cstring.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

namespace FSMSADF
{

class RyvoFlowBase;

class HtmlOutput
{
public:
    HtmlOutput();
    ~HtmlOutput();

    void setOutputDirectory(const CString &directory) { outputDirectory = directory; }
    CString getOutputDirectory() const { return outputDirectory; }

    // The application graph page, the platform graph page, the summary of
    // the bindings and the page of every binding, in that order. Throws
    // CException when a page cannot be written.
    void writeAll(const RyvoFlowBase &flow);

    void writeApplicationGraphPage(const RyvoFlowBase &flow);
    void writePlatformGraphPage(const RyvoFlowBase &flow);
    void writePlatformBindingsPage(const RyvoFlowBase &flow);
    void writePlatformBindingPage(PlatformBinding *binding, const RyvoFlowBase &flow);

    // Page files. openOutputFile creates the output directory when missing
    // (an existing one is no error) and throws "[ERROR] Failed creating
    // '<path>'" when the file cannot be opened.
    void openOutputFile(const CString &fileName, std::ofstream &out);
    void makeDirectory();
    void openApplicationGraphPage(const Graph *g, std::ofstream &out);
    void openPlatformGraphPage(const PlatformGraph *pg, std::ofstream &out);
    void openPlatformBindingPage(const PlatformBinding *b, std::ofstream &out);
    void openPlatformBindingsPage(std::ofstream &out);

    void writeHeader(std::ostream &out, const RyvoFlowBase &flow);
    void writeStyleSheet(std::ostream &out);
    void writeFooter(std::ostream &out, const RyvoFlowBase &flow);

    // File names in the output directory.
    CString getApplicationGraphPageName(const Graph *g) const;
    CString getPlatformGraphPageName(const PlatformGraph *pg) const;
    CString getPlatformBindingsPageName() const;
    CString getPlatformBindingPageName(const PlatformBinding *b) const;
    CString getScenarioGraphImageName(const Scenario *s) const;
    CString getFSMImageName() const;
    CString getPlatformGraphImageName(const PlatformGraph *pg) const;
    CString getPlatformBindingImageName(const Scenario *s, const PlatformBinding *b) const;

    // References: with anchor true the value of an anchor's name
    // attribute; with anchor false the link to it (the URL-encoded page
    // name, "#" and the URL-encoded anchor), ready for an href.
    CString getScenarioRef(const Scenario *s, bool anchor) const;
    CString getActorRef(const Scenario *s, const Actor *a, bool anchor) const;
    CString getChannelRef(const Scenario *s, const Channel *c, bool anchor) const;
    CString getTileRef(const Tile *t, bool anchor) const;
    CString getProcessorRef(const Processor *p, bool anchor) const;
    CString getMemoryRef(const Memory *m, bool anchor) const;
    CString getNetworkInterfaceRef(const NetworkInterface *n, bool anchor) const;
    CString getConnectionRef(const Connection *c, bool anchor) const;
    CString getPlatformBindingScenarioRef(const Scenario *s, const PlatformBinding *b, bool anchor) const;

    // Draws the DOT text into the picture (a file name in the output
    // directory) and reads its image map. False, with a warning on standard
    // error, when dot cannot be run or fails; the map is then left as it
    // was.
    bool runDot(const CString &dotText, const CString &picture, CString &map);
    void drawScenarioGraph(const Scenario *s, const ScenarioGraph *sg, const CString &picture, CString &map);
    void drawFSM(const FSM *fsm, const CString &picture, CString &map);
    void drawPlatformGraph(const PlatformGraph *pg, const CString &picture, CString &map);
    void drawPlatformBinding(Scenario *s, const PlatformBinding *b, const CString &picture, CString &map);

    // The DOT texts of the drawings.
    CString scenarioGraphDot(const Scenario *s, const ScenarioGraph *sg) const;
    CString fsmDot(const FSM *fsm) const;
    CString platformGraphDot(const PlatformGraph *pg) const;
    CString platformBindingDot(Scenario *s, const PlatformBinding *b) const;

    // The sections of the application graph page.
    void writeFSMSection(const FSM *fsm, std::ostream &out);
    void writeScenarioSection(Scenario *s, std::ostream &out);

private:
    // The link form of an anchor on a page.
    static CString link(const CString &page, const CString &anchor);
    // The picture element: the usemap names the drawing's graph, whose
    // name dot gives the map.
    static void writePicture(std::ostream &out, const CString &picture, const CString &graphName);
    // The map text as dot wrote it, with characters outside ASCII as
    // references.
    static void writeMap(std::ostream &out, const CString &map);
    // The scenario section of a binding page.
    void writePlatformBindingScenario(Scenario *s, PlatformBinding *b, std::ostream &out);
    // "<table>", then the header row with one cell a line.
    static void writeTableHeader(std::ostream &out, std::initializer_list<const char *> cells);
    // The cell naming a resource of a tile: links to the tile and to the
    // resource; `cell` is "td" or "th".
    CString resourceCell(const Tile *t, const CString &resourceLink, const CString &resourceName,
                         const char *cell) const;
    // Flushes and checks the page; throws "[ERROR] Failed writing '<path>'".
    void closeOutputFile(const CString &fileName, std::ofstream &out);

    CString outputDirectory;
};

// The graph names of the drawings, which dot also gives their image maps.
CString scenarioGraphDrawingName(const Scenario *s);
CString platformGraphDrawingName(const PlatformGraph *pg);
CString platformBindingDrawingName(const Scenario *s, const PlatformBinding *b);

} // namespace FSMSADF

#endif
