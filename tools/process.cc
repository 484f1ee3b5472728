// The per-application driver. The architecture document stays loaded for
// the whole run; each application document is loaded, used and freed in
// its turn. The resource usage carried from one application to the next
// is a handle into the previous result, which keeps that result alive.
#include "tools/process.h"

#include <iostream>
#include <memory>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "base/time/time.h"
#include "fsmsadf/output/html/html.h"
#include "fsmsadf/resource_allocation/flow/flow.h"
#include "tools/settings.h"

namespace
{
CXmlNodePtr startingMapping(CXmlNode *applicationRoot, CXmlNode *applicationGraph)
{
    for (CXmlNodePtr m(CGetChildNode(applicationRoot, "mapping")); m; m.reset(CNextNode(m.get(), "mapping")))
    {
        if (!CHasAttribute(m.get(), "name") || CGetAttribute(m.get(), "name") != "initial")
            continue;
        if (!CHasAttribute(m.get(), "appGraph"))
            throw CException("No application graph specified with the default mapping.");
        if (CGetAttribute(m.get(), "appGraph") == CGetAttribute(applicationGraph, "name"))
            return m;
    }
    CXmlNodePtr m(CNewNode("mapping"));
    CAddAttribute(m.get(), "name", "initial");
    return m;
}

std::unique_ptr<FSMSADF::RyvoFlowBase> createFlow(int platformType)
{
    switch (platformType)
    {
    case 0:
        return std::make_unique<FSMSADF::RyvoFlowVirtualPlatform>();
    case 1:
        return std::make_unique<FSMSADF::RyvoFlowVarnelPlatform>();
    default:
        throw CException("Unsupported platform type.");
    }
}
} // namespace

CXmlNode *buildDesign(CXmlNode *applicationRoot, CXmlNode *architectureGraph, CXmlNode *carriedUsage)
{
    CXmlNodePtr applicationGraph(CGetChildNode(applicationRoot, "applicationGraph"));
    if (!applicationGraph)
        throw CException("No application graph found.");
    CXmlNodePtr mapping = startingMapping(applicationRoot, applicationGraph.get());

    if (carriedUsage)
    {
        if (CXmlNodePtr own{CGetChildNode(mapping.get(), "resourceUsage")})
        {
            CRemoveChildNode(mapping.get(), own.get());
            std::cerr << "[Warning] ignoring resource usage of application" << " mapping" << std::endl;
        }
        CAppendNodeCopy(mapping.get(), carriedUsage);
    }

    // The design lives in the application's document and takes its
    // application graph over instead of copying it: a large graph is parsed
    // once and never copied. CMoveNode and CAppendNodeCopy hand back their
    // argument, not a new handle.
    CXmlNodePtr design(CNewNodeInDocumentOf(applicationRoot, "ryvo"));
    CMoveNode(design.get(), applicationGraph.get());
    CAppendNodeCopy(design.get(), architectureGraph);
    CAppendNodeCopy(design.get(), mapping.get());
    return design.release();
}

CXmlNode *resourceUsageToHandOn(CXmlNode *result)
{
    // The flow never changes "initial", which leads the list: its usage
    // leaves out everything this application has just mapped.
    CXmlNodePtr initial(CGetChildNode(result, "mapping"));
    if (!initial)
        return nullptr;
    CXmlNodePtr best(CNextNode(initial.get(), "mapping"));
    return CGetChildNode(best ? best.get() : initial.get(), "resourceUsage");
}

std::unique_ptr<OutputFile> openResultFile(const Settings &settings, const CString &file)
{
    checkOutputIsNoInput(settings, file);
    return std::make_unique<OutputFile>(file);
}

void writeResult(std::ostream &out, CXmlNode *result, const CString &target)
{
    CXmlDocumentPtr doc(CCopyDocument(result));
    if (!CValidateDocument(doc.get()))
        logWarning("Failed to validate the output file.", 0, std::cerr);
    COutputDocument(out, doc.get());
    out.flush();
    if (!out)
        throw CException("Failed writing '" + target + "'.");
}

bool processInputs(std::ostream &out)
{
    const Settings &settings = globalSettings;

    CXmlNodePtr architectureRoot;
    CXmlDocumentPtr architectureDoc = loadModuleDocument(settings.architectureGraphFile, settings.module, architectureRoot);
    CXmlNodePtr architectureGraph(CGetChildNode(architectureRoot.get(), "architectureGraph"));
    if (!architectureGraph)
        throw CException("No architecture graph found.");

    // One file per application only when several share one output name.
    const bool filePerApplication = !settings.outputFile.empty() && settings.applicationGraphFiles.size() > 1;

    // With several applications their pages carry their names.
    FSMSADF::HtmlRun htmlRun(settings.applicationGraphFiles.size() > 1);

    CXmlNodePtr carriedUsage;
    for (const CString &file : settings.applicationGraphFiles)
    {
        CXmlNodePtr applicationRoot;
        CXmlDocumentPtr applicationDoc = loadModuleDocument(file, settings.module, applicationRoot);
        CXmlNodePtr design(buildDesign(applicationRoot.get(), architectureGraph.get(), carriedUsage.get()));
        // The design keeps the document alive; the handles into it go.
        applicationRoot.reset();
        applicationDoc.reset();

        CString htmlError;
        CXmlNodePtr result(runFlow(design.get(), settings.html, &htmlError, &htmlRun));
        if (!result)
        {
            if (!htmlError.empty())
                throw CException(htmlError);
            return false;
        }
        carriedUsage.reset(resourceUsageToHandOn(result.get()));

        if (!filePerApplication)
        {
            writeResult(out, result.get(),
                        settings.outputFile.empty() ? CString("standard output") : settings.outputFile);
            // The result is complete: it is kept, and then the pages that
            // failed end the run.
            if (!htmlError.empty())
            {
                globalSettings.commitOutput();
                throw CException(htmlError);
            }
            continue;
        }
        // Beside the application document: the file name as the settings
        // give it, directory part included.
        const CString target = file + "_" + settings.outputFile;
        std::unique_ptr<OutputFile> resultFile = openResultFile(settings, target);
        writeResult(resultFile->stream(), result.get(), target);
        resultFile->commit();
        if (!htmlError.empty())
            throw CException(htmlError);
    }
    return true;
}

CXmlNode *runFlow(CXmlNode *design, bool html, CString *htmlError, FSMSADF::HtmlRun *htmlRun)
{
    std::unique_ptr<FSMSADF::RyvoFlowBase> flow = createFlow(globalSettings.platformType);
    if (globalSettings.step)
        flow->setStepMode(true);
    flow->readXML(design);
    flow->setMaxNrBindings(globalSettings.maxNrBindingsTileBindingAlgo);

    CCpuTimer timer;
    startCpuTimer(timer);
    int state = flow->run();
    stopCpuTimer(timer);
    std::cerr << "Execution time: " << timer << std::endl;

    CXmlNodePtr result(CNewNode("ryvo"));
    flow->writeXML(result.get());
    if (html)
    {
        // The result is built already: an error of the pages must not
        // lose it, so the caller gets both when it asks for the error.
        try
        {
            flow->writeHtml("html", htmlRun);
        }
        catch (const CException &e)
        {
            if (!htmlError)
                throw;
            *htmlError = e.getMessage();
        }
    }
    flow.reset();

    if (state != 8)
    {
        logError("Failed to complete flow.", 0, std::cerr);
        return nullptr;
    }
    return result.release();
}
