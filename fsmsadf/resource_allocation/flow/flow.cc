// RyvoFlowBase: the state machine, its step timings and the step prompt,
// and the two platform flows that create their algorithm objects.
#include "fsmsadf/resource_allocation/flow/flow.h"

#include <iostream>
#include <limits>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "base/system/resources.h"
#include "base/time/time.h"
#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/base/scenariograph.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/binding.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/memory_dim.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/varnel_platform/memory_dim.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/binding.h"
#include "fsmsadf/resource_allocation/flow/virtual_platform/memory_dim.h"

namespace FSMSADF
{

namespace
{
// The title that each of the states 0 to 7 logs when it starts.
const char *stateTitle(int state)
{
    static const char *const titles[] = {"Check input design flow.",
                                         "Compute storage distributions.",
                                         "Select storage distribution.",
                                         "Estimate storage distribution.",
                                         "Estimate bandwidth constraints.",
                                         "Bind graph to tiles.",
                                         "Estimate connection delay.",
                                         "Construct schedules per tile."};
    return state >= 0 && state < 8 ? titles[state] : "";
}
} // namespace

RyvoFlowBase::RyvoFlowBase()
    : stepMode(false), flowState(0), maxNrBindings(1), memoryDimAlgo(nullptr), tileBindingAlgo(nullptr)
{
}

// The bindings go first: they point into both graphs.
RyvoFlowBase::~RyvoFlowBase()
{
    platformBindings.clear();
    applicationGraph.reset();
    platformGraph.reset();
}

int RyvoFlowBase::run()
{
    do
    {
        CCpuTimer timer;
        startCpuTimer(timer);
        const int state = flowState;
        try
        {
            runState();
        }
        catch (...)
        {
            // Memory or a thread that ran out is no fault of the design:
            // the message says in which step, and nothing is written.
            Base::rethrowExhaustion("flow step " + CString(state) + " '" + stateTitle(state) + "'");
        }
        stopCpuTimer(timer);
        std::cout << "[INFO   ] Step took: " << timer << std::endl;
        if (stepMode)
            askCommand();
    } while (flowState != 8 && flowState != 9);
    return flowState;
}

void RyvoFlowBase::runState()
{
    switch (flowState)
    {
    case 0:
        checkInputDesignFlow();
        break;
    case 1:
        computeStorageDistributions();
        break;
    case 2:
        selectStorageDistribution();
        break;
    case 3:
        estimateStorageDistribution();
        break;
    case 4:
        estimateBandwidthConstraints();
        break;
    case 5:
        bindGraphToTiles();
        break;
    case 6:
        estimateConnectionDelay();
        break;
    case 7:
        constructTileSchedules();
        break;
    case 8:
    case 9:
        break;
    default:
        // No step would ever move the flow on from here.
        throw CException("Unknown flow state " + CString(flowState) + ".");
    }
}

MemoryDimAlgoBase &RyvoFlowBase::memoryDim() const
{
    if (memoryDimAlgo == nullptr)
        throw CException("[ERROR] No memory dimensioning algorithm specified.");
    return *memoryDimAlgo;
}

TileBindingAlgoBase &RyvoFlowBase::tileBinding() const
{
    if (tileBindingAlgo == nullptr)
        throw CException("[ERROR] No tile binding algorithm specified.");
    return *tileBindingAlgo;
}

template <class Step> void RyvoFlowBase::runStep(const char *title, Step step, int next, int onFailure)
{
    logInfo(title, 0, std::cerr);
    flowState = step() ? next : onFailure;
}

void RyvoFlowBase::checkInputDesignFlow()
{
    logInfo(stateTitle(0), 0, std::cerr);
    MemoryDimAlgoBase &memory = memoryDim();
    TileBindingAlgoBase &tiles = tileBinding();

    // A scenario whose rates admit no repetition vector would be analysed
    // as an iteration that fires nothing and takes no time.
    if (applicationGraph)
        for (Scenario *s : applicationGraph->getScenarios())
            if (s->getScenarioGraph() != nullptr && !isConsistent(s->getScenarioGraph(), s))
                throw CException("Scenario graph '" + s->getScenarioGraph()->getName() +
                                 "' has inconsistent rates in scenario '" + s->getName() + "'.");

    // Without a graph the algorithms' own checks report it.
    if (applicationGraph && !applicationGraph->hasIsolatedScenarios())
    {
        logInfo("Isolate scenarios.", 0, std::cerr);
        applicationGraph->isolateScenarios();
        // The mappings were read against the shared scenario graphs; from
        // here on every scenario runs its own copy.
        for (const auto &b : platformBindings)
            b->rebindToScenarioGraphs();
    }

    memory.setApplicationGraph(applicationGraph.get());
    memory.setPlatformGraph(platformGraph.get());
    memory.setPlatformBindings(&platformBindings);
    memory.init();

    tiles.setApplicationGraph(applicationGraph.get());
    tiles.setPlatformGraph(platformGraph.get());
    tiles.setPlatformBindings(&platformBindings);
    tiles.init();

    flowState = 1;
}

void RyvoFlowBase::computeStorageDistributions()
{
    runStep(stateTitle(1), [this] { return memoryDim().computeStorageDistributions(); }, 2, 9);
}

void RyvoFlowBase::selectStorageDistribution()
{
    runStep(stateTitle(2), [this] { return memoryDim().selectStorageDistribution(); }, 3, 9);
}

void RyvoFlowBase::estimateStorageDistribution()
{
    runStep(stateTitle(3), [this] { return memoryDim().estimateStorageDistribution(); }, 4, 9);
}

void RyvoFlowBase::estimateBandwidthConstraints()
{
    runStep(stateTitle(4), [this] { return tileBinding().estimateBandwidthConstraints(); }, 5, 9);
}

void RyvoFlowBase::bindGraphToTiles()
{
    runStep(stateTitle(5), [this] { return tileBinding().bindGraphToTiles(maxNrBindings); }, 6, 9);
}

void RyvoFlowBase::estimateConnectionDelay()
{
    runStep(stateTitle(6), [this] { return tileBinding().estimateConnectionDelay(); }, 7, 9);
}

// A failure sends the flow back to the choice of the next storage
// distribution.
void RyvoFlowBase::constructTileSchedules()
{
    runStep(stateTitle(7), [this] { return tileBinding().constructTileSchedules(maxNrBindings); },
            8, 2);
}

void RyvoFlowBase::askCommand()
{
    for (;;)
    {
        std::cout << "Command: (n)ext step / (c)ontinue flow / print (s)tate? " << std::flush;
        int c = std::cin.get();
        if (c == std::char_traits<char>::eof())
        {
            // Nobody is left to answer: run on without prompts.
            std::cout << std::endl;
            stepMode = false;
            return;
        }
        if (c != '\n')
            std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        switch (c)
        {
        case '\n':
        case 'n':
            return;
        case 'c':
            stepMode = false;
            return;
        case 's':
            printState(std::cout);
            break;
        default:
            break;
        }
    }
}

RyvoFlowVirtualPlatform::RyvoFlowVirtualPlatform()
    : ownMemoryDimAlgo(std::make_unique<MemoryDimAlgoVirtualPlatform>()),
      ownTileBindingAlgo(std::make_unique<TileBindingAlgoVirtualPlatform>())
{
    memoryDimAlgo = ownMemoryDimAlgo.get();
    tileBindingAlgo = ownTileBindingAlgo.get();
}

RyvoFlowVirtualPlatform::~RyvoFlowVirtualPlatform()
{
    ownMemoryDimAlgo.reset();
    ownTileBindingAlgo.reset();
}

RyvoFlowVarnelPlatform::RyvoFlowVarnelPlatform()
    : ownMemoryDimAlgo(std::make_unique<MemoryDimAlgoVarnelPlatform>()),
      ownTileBindingAlgo(std::make_unique<TileBindingAlgoVarnelPlatform>())
{
    memoryDimAlgo = ownMemoryDimAlgo.get();
    tileBindingAlgo = ownTileBindingAlgo.get();
}

RyvoFlowVarnelPlatform::~RyvoFlowVarnelPlatform()
{
    ownMemoryDimAlgo.reset();
    ownTileBindingAlgo.reset();
}

} // namespace FSMSADF
