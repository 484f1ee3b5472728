// fsmsadf/resource_allocation/flow: the flow driver (states, step prompt, design) and the allocation algorithms.
//
// RyvoFlowBase: the flow of one application. It owns the application graph,
// the platform graph and the list of platform bindings read from the design
// element, and runs the flow as a state machine over the two algorithm
// objects that its platform subclass creates and owns.
//
// flowState 0 to 7 is the step to run next, 8 means the flow completed and
// 9 that it failed. The binding named "initial" stays first in the list;
// the algorithm objects replace the bindings after it.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_FLOW_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_FLOW_H

#include <memory>
#include <ostream>

#include "base/xml/xml.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/flow/platform_bindings.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

namespace FSMSADF
{

class MemoryDimAlgoBase;
class TileBindingAlgoBase;
class MemoryDimAlgoVirtualPlatform;
class TileBindingAlgoVirtualPlatform;
class MemoryDimAlgoVarnelPlatform;
class TileBindingAlgoVarnelPlatform;
class HtmlRun;

class RyvoFlowBase
{
public:
    RyvoFlowBase();
    virtual ~RyvoFlowBase();
    RyvoFlowBase(const RyvoFlowBase &) = delete;
    RyvoFlowBase &operator=(const RyvoFlowBase &) = delete;

    // Runs the state machine to its end; the final state, 8 or 9.
    virtual int run();

    void setStepMode(bool m) { stepMode = m; }
    bool isStepMode() const { return stepMode; }
    void setMaxNrBindings(unsigned int n) { maxNrBindings = n; }
    unsigned int getMaxNrBindings() const { return maxNrBindings; }
    void setFlowState(int s) { flowState = s; }
    int getFlowState() const { return flowState; }
    Graph *getApplicationGraph() const { return applicationGraph.get(); }
    PlatformGraph *getPlatformGraph() const { return platformGraph.get(); }
    PlatformBindings &getPlatformBindings() { return platformBindings; }
    const PlatformBindings &getPlatformBindings() const { return platformBindings; }

    // The design element: application graph, architecture graph, mappings.
    // readXML, writeXML and printState are defined in design.cc; writeHtml
    // with the HTML output (fsmsadf/output/html/flow_html.cc), which builds
    // on the flow, so that the flow does not depend on its pages.
    void readXML(CXmlNode *designNode);
    void writeXML(CXmlNode *designNode) const;
    // The HTML pages; `run` is what the pages of the run's applications
    // share (none: a run of this application alone).
    void writeHtml(const CString &directory, HtmlRun *run = nullptr);

    // One member per state; each sets flowState.
    void checkInputDesignFlow();
    void computeStorageDistributions();
    void selectStorageDistribution();
    void estimateStorageDistribution();
    void estimateBandwidthConstraints();
    void bindGraphToTiles();
    void estimateConnectionDelay();
    void constructTileSchedules();

    // The step prompt on standard output, answered on standard input.
    void askCommand();
    // The current design as an XML document.
    void printState(std::ostream &out) const;

protected:
    bool stepMode;
    std::unique_ptr<Graph> applicationGraph;
    std::unique_ptr<PlatformGraph> platformGraph;
    PlatformBindings platformBindings;
    int flowState;
    unsigned int maxNrBindings;
    // Owned by the platform subclass.
    MemoryDimAlgoBase *memoryDimAlgo;
    TileBindingAlgoBase *tileBindingAlgo;

private:
    MemoryDimAlgoBase &memoryDim() const;
    TileBindingAlgoBase &tileBinding() const;
    // Logs the state's title, runs the step and moves to `next` or
    // `onFailure`.
    template <class Step> void runStep(const char *title, Step step, int next, int onFailure);
    // Runs the member of the current state.
    void runState();
};

class RyvoFlowVirtualPlatform : public RyvoFlowBase
{
public:
    RyvoFlowVirtualPlatform();
    ~RyvoFlowVirtualPlatform() override;

private:
    std::unique_ptr<MemoryDimAlgoVirtualPlatform> ownMemoryDimAlgo;
    std::unique_ptr<TileBindingAlgoVirtualPlatform> ownTileBindingAlgo;
};

class RyvoFlowVarnelPlatform : public RyvoFlowBase
{
public:
    RyvoFlowVarnelPlatform();
    ~RyvoFlowVarnelPlatform() override;

private:
    std::unique_ptr<MemoryDimAlgoVarnelPlatform> ownMemoryDimAlgo;
    std::unique_ptr<TileBindingAlgoVarnelPlatform> ownTileBindingAlgo;
};

} // namespace FSMSADF

#endif
