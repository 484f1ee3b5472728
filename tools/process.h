// tools: the program frame: entry point, options and settings (settings.h), per-application driver, result files.
//
// The per-application driver: loads the documents named in the global
// settings and runs one flow per application, handing the resources each
// application's result uses on to the next application.
#ifndef RYVO_TOOLS_PROCESS_H
#define RYVO_TOOLS_PROCESS_H

#include <memory>
#include <ostream>

#include "base/xml/xml.h"
#include "tools/settings.h"

namespace FSMSADF
{
class HtmlRun;
}

// True when every flow completed; the applications after a flow that did
// not complete are not run. Errors are thrown as CException.
bool processInputs(std::ostream &out);

// Runs one flow on the design element, then writes its HTML pages when
// `html` is set. A new detached result element "ryvo", owned by the
// caller, or null when the flow did not complete. An error of the pages is
// thrown, or, with `htmlError` given, stored there (the result is returned
// all the same) for the caller to report once the result is written.
// `htmlRun` is what the pages of the run's applications share.
CXmlNode *runFlow(CXmlNode *design, bool html, CString *htmlError = nullptr, FSMSADF::HtmlRun *htmlRun = nullptr);

// The steps of processInputs around the flow.

// The design element of one application, a new element in the document of
// `applicationRoot`: its application graph, moved out of `applicationRoot`
// (so a second call on the same root finds none), copies of the
// architecture graph and of its starting mapping (the mapping "initial" of
// this application graph, else a new one), whose resource usage is
// replaced by `carriedUsage` when one is given. Throws CException for a
// document without an application graph or an "initial" mapping that names
// no application graph.
CXmlNode *buildDesign(CXmlNode *applicationRoot, CXmlNode *architectureGraph, CXmlNode *carriedUsage);

// The resource usage that a result hands on to the next application: that
// of the best binding found (the first mapping after "initial"), else that
// of "initial"; null when the result has none.
CXmlNode *resourceUsageToHandOn(CXmlNode *result);

// Prepares the file of one application's result, which replaces the file
// of that name on commit; throws CException when the file is one of the
// input documents or cannot be created (see OutputFile).
std::unique_ptr<OutputFile> openResultFile(const Settings &settings, const CString &file);

// Validates the result as a document (a failure is only a warning) and
// writes it on the stream; throws CException naming `target` when the
// stream fails.
void writeResult(std::ostream &out, CXmlNode *result, const CString &target);

#endif
