// fsmsadf/output/html: the HTML pages of a design and their pictures, drawn by graphviz dot (drawings.cc).
//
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
// Names are unique where they must be: file names within the run's output
// directory, anchors and image maps within their page (UniqueNames). When
// the run has several applications, every page and picture that belongs to
// one application carries its name, and an entry page links them all; the
// platform graph page, the same for every application, is shared.
//
// writeAll draws the pictures of all pages on worker threads while it
// writes the pages (Painter, painter.h); a picture whose drawing has the
// same layout as one drawn already is a copy of it.
//
// Members are defined in html.cc (frame, names, header and footer, entry
// page), drawings.cc, application_page.cc, platform_page.cc and
// binding_pages.cc.
#ifndef RYVO_FSMSADF_OUTPUT_HTML_HTML_H
#define RYVO_FSMSADF_OUTPUT_HTML_HTML_H

#include <fstream>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/string/cstring.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/output/html/unique_names.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

namespace FSMSADF
{

class RyvoFlowBase;
class Painter;

// What the HTML output of one run shares between the flows of its
// applications, which write into one output directory: whether the run has
// several applications, the file names given so far, and the pages of
// every application written so far, which the entry page lists.
class HtmlRun
{
public:
    struct Application
    {
        CString name;
        CString applicationGraphPage;
        CString platformGraphPage;
        CString platformBindingsPage;
        // Binding name and page, in list order.
        std::vector<std::pair<CString, CString>> platformBindingPages;
    };

    explicit HtmlRun(bool severalApplications = false);

    bool hasSeveralApplications() const { return severalApplications; }
    UniqueNames &getFileNames() { return fileNames; }
    const std::vector<Application> &getApplications() const { return applications; }
    void addApplication(const Application &a) { applications.push_back(a); }
    // A number of its own for each HtmlOutput of the run, which keeps the
    // keys of their file names apart.
    unsigned int newOutput() { return outputs++; }

private:
    bool severalApplications;
    UniqueNames fileNames;
    std::vector<Application> applications;
    unsigned int outputs = 0;
};

// A drawing: its DOT text, the same text with the graph name and every
// link left empty (drawings with equal layouts have the same picture), and
// the links and titles (the labels as drawn) of its elements, which carry
// the DOT ids "e0", "e1", ...
struct DotDrawing
{
    CString text;
    CString layout;
    std::vector<CString> links;
    std::vector<CString> titles;
};

class HtmlOutput
{
public:
    HtmlOutput();
    ~HtmlOutput();
    HtmlOutput(const HtmlOutput &) = delete;
    HtmlOutput &operator=(const HtmlOutput &) = delete;

    void setOutputDirectory(const CString &directory) { outputDirectory = directory; }
    CString getOutputDirectory() const { return outputDirectory; }
    // The run whose names and entry page this output shares; without one
    // the output is a run of one application of its own.
    void setRun(HtmlRun *r);

    // The application graph page, the platform graph page, the summary of
    // the bindings and the page of every binding, in that order; in a run
    // of several applications then the entry page. Throws CException when
    // a page cannot be written.
    void writeAll(const RyvoFlowBase &flow);

    void writeApplicationGraphPage(const RyvoFlowBase &flow);
    void writePlatformGraphPage(const RyvoFlowBase &flow);
    void writePlatformBindingsPage(const RyvoFlowBase &flow);
    void writePlatformBindingPage(PlatformBinding *binding, const RyvoFlowBase &flow);
    // "index.html": every application of the run with links to its pages.
    void writeEntryPage();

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

    // File names in the output directory, unique in the run. The summary
    // and the FSM picture are those of the application whose pages are
    // written (the flow's of writeAll).
    CString getApplicationGraphPageName(const Graph *g) const;
    CString getPlatformGraphPageName(const PlatformGraph *pg) const;
    CString getPlatformBindingsPageName() const;
    CString getPlatformBindingPageName(const PlatformBinding *b) const;
    CString getScenarioGraphImageName(const Scenario *s) const;
    CString getFSMImageName() const;
    CString getPlatformGraphImageName(const PlatformGraph *pg) const;
    CString getPlatformBindingImageName(const Scenario *s, const PlatformBinding *b) const;
    CString getEntryPageName() const { return "index.html"; }

    // References: with anchor true the value of an anchor's name
    // attribute, unique on its page; with anchor false the link to it (the
    // URL-encoded page name, "#" and the URL-encoded anchor), ready for an
    // href.
    CString getScenarioRef(const Scenario *s, bool anchor) const;
    CString getActorRef(const Scenario *s, const Actor *a, bool anchor) const;
    CString getChannelRef(const Scenario *s, const Channel *c, bool anchor) const;
    CString getTileRef(const Tile *t, bool anchor) const;
    CString getProcessorRef(const Processor *p, bool anchor) const;
    CString getMemoryRef(const Memory *m, bool anchor) const;
    CString getNetworkInterfaceRef(const NetworkInterface *n, bool anchor) const;
    CString getConnectionRef(const Connection *c, bool anchor) const;
    CString getPlatformBindingScenarioRef(const Scenario *s, const PlatformBinding *b, bool anchor) const;

    // The names of the image maps, unique on their pages.
    CString getFSMMapName(const FSM *fsm) const;
    CString getScenarioGraphMapName(const Scenario *s) const;
    CString getPlatformGraphMapName(const PlatformGraph *pg) const;
    CString getPlatformBindingMapName(const Scenario *s, const PlatformBinding *b) const;

    // Draws the DOT text into the picture (a file name in the output
    // directory) with one run of dot and reads the image map dot wrote.
    // False, with a warning on standard error, when dot cannot be run or
    // fails; the map is then left as it was.
    bool runDot(const CString &dotText, const CString &picture, CString &map);
    // The drawings of the pages: each gives the map as the page writes it,
    // named by the map name of the page and with ids unique on it, or
    // leaves the map as it was when the picture could not be drawn.
    void drawScenarioGraph(const Scenario *s, const ScenarioGraph *sg, const CString &picture, CString &map);
    void drawFSM(const FSM *fsm, const CString &picture, CString &map);
    void drawPlatformGraph(const PlatformGraph *pg, const CString &picture, CString &map);
    void drawPlatformBinding(Scenario *s, const PlatformBinding *b, const CString &picture, CString &map);

    // The DOT texts of the drawings.
    CString scenarioGraphDot(const Scenario *s, const ScenarioGraph *sg) const;
    CString fsmDot(const FSM *fsm) const;
    CString platformGraphDot(const PlatformGraph *pg) const;
    CString platformBindingDot(Scenario *s, const PlatformBinding *b) const;
    DotDrawing scenarioGraphDrawing(const Scenario *s, const ScenarioGraph *sg) const;
    DotDrawing fsmDrawing(const FSM *fsm) const;
    DotDrawing platformGraphDrawing(const PlatformGraph *pg) const;
    DotDrawing platformBindingDrawing(Scenario *s, const PlatformBinding *b) const;

    // The sections of the application graph page.
    void writeFSMSection(const FSM *fsm, std::ostream &out);
    void writeScenarioSection(Scenario *s, std::ostream &out);

private:
    // The link form of an anchor on a page.
    static CString link(const CString &page, const CString &anchor);
    // The picture element with its alternative text: the usemap names the
    // picture's map.
    static void writePicture(std::ostream &out, const CString &picture, const CString &mapName, const CString &alt);
    // The map text as dot wrote it, with characters outside ASCII as
    // references.
    static void writeMap(std::ostream &out, const CString &map);
    // The header with the navigation to the pages given (an empty name
    // leaves its entry out); in a run of several applications the entry
    // page comes first.
    void writeHeader(std::ostream &out, const CString &applicationGraphPage, const CString &platformGraphPage,
                     const CString &platformBindingsPage);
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

    // A file name unique in the run: `stem` + `extension` unless taken.
    // Shared names are the same for every output of the run.
    CString fileName(const std::string &key, const CString &stem, const char *extension, bool shared = false) const;
    // The application's name as a part of its file names ("name-"), empty
    // in a run of one application.
    CString applicationPart(const Graph *g) const;
    // Its name as a part of its map names ("name_"), likewise.
    CString applicationMapPart(const Graph *g) const;
    // The anchors and maps of a page, given in page order the first time
    // the page is asked for.
    UniqueNames &applicationGraphPageNames(const Graph *g) const;
    UniqueNames &platformGraphPageNames(const PlatformGraph *pg) const;
    UniqueNames &platformBindingPageNames(const PlatformBinding *b) const;
    UniqueNames *newPage(const CString &page, bool &isNew) const;
    // Gives the file names of the flow's pages and pictures in page order
    // and hands every picture to the painter.
    void planPictures(const RyvoFlowBase &flow);
    // Draws (or takes from the painter) the picture and renames its map.
    void draw(const DotDrawing &drawing, const CString &picture, const CString &mapName, CString &map);

    CString outputDirectory;
    std::unique_ptr<HtmlRun> ownRun;
    HtmlRun *run;
    unsigned int outputNumber;
    // The application of writeAll, for the names that take none.
    const Graph *application = nullptr;
    mutable std::unordered_map<std::string, std::unique_ptr<UniqueNames>> pages;
    std::unique_ptr<Painter> painter;
};

// The graph names of the drawings as the page would call them alone: the
// map names before they are made unique on their page. `application` is
// the application's map part ("name_") or empty.
CString scenarioGraphDrawingName(const Scenario *s, const CString &application = CString());
CString platformGraphDrawingName(const PlatformGraph *pg);
CString platformBindingDrawingName(const Scenario *s, const PlatformBinding *b,
                                   const CString &application = CString());

// A map as dot wrote it for a drawing of the same layout, made the map of
// `drawing`: named `mapName`, every area id prefixed with it and "-" (so
// the ids of several maps on a page stay apart) and every link and title
// that of the element of `drawing` with the same DOT id. The title is
// written anew because dot passes references in a label on unchanged.
CString renameMap(const CString &map, const DotDrawing &drawing, const CString &mapName);

} // namespace FSMSADF

#endif
