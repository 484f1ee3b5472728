// TileBindingAlgoBase: input checks, the starting binding, the look-up
// tables and the throughput check. The flow steps 4 to 6 and the graph
// bindings are not built yet and report so; the operations that only a
// platform type can do throw in the base class.
#include "fsmsadf/resource_allocation/flow/base_platform/tile/binding.h"

#include <iostream>
#include <set>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/resource_allocation/flow/unavailable.h"

namespace FSMSADF
{

TileBindingAlgoBase::TileBindingAlgoBase()
    : applicationGraph(nullptr), platformGraph(nullptr), platformBindings(nullptr)
{
}

TileBindingAlgoBase::~TileBindingAlgoBase() = default;

void TileBindingAlgoBase::init()
{
    if (applicationGraph == nullptr)
        throw CException("No application graph given.");
    if (platformGraph == nullptr)
        throw CException("No platform graph given.");
    if (platformBindings == nullptr)
        throw CException("No list of platform bindings given.");
    if (!applicationGraph->hasIsolatedScenarios())
        throw CException("Graph has no isolated scenarios.");
    addInitialPlatformBindingWhenEmpty(*platformBindings, platformGraph, applicationGraph);
    buildTables();
}

void TileBindingAlgoBase::buildTables()
{
    repetitionVectors.clear();
    actorsByName.clear();
    scenariosOfActor.clear();
    processorsOfActor.clear();
    channelsByName.clear();
    scenariosOfChannel.clear();

    const Graph::Scenarios &scenarios = applicationGraph->getScenarios();
    for (Scenario *s : scenarios)
        repetitionVectors[s] = computeScenarioRepetitionVector(scenarioGraphOf(s), s);

    for (Scenario *s : scenarios)
        for (const auto &a : scenarioGraphOf(s)->getActors())
        {
            actorsByName[a->getName()].push_back(a.get());
            scenariosOfActor[a.get()].insert(s);
        }

    // An actor name that occurs in several scenarios is served only by the
    // processor types that all its actors support.
    for (const auto &[name, actors] : actorsByName)
    {
        std::set<CString> types;
        for (const auto &t : actors.front()->getProcessorTypes())
            types.insert(t.type);
        for (auto a = std::next(actors.begin()); a != actors.end(); ++a)
        {
            std::set<CString> own;
            for (const auto &t : (*a)->getProcessorTypes())
                if (types.count(t.type) != 0)
                    own.insert(t.type);
            types.swap(own);
        }
        for (const auto &tile : platformGraph->getTiles())
            for (const auto &p : tile->getProcessors())
                if (types.count(p->getType()) != 0)
                    processorsOfActor[name].push_back(p.get());
    }

    for (Scenario *s : scenarios)
        for (const auto &c : scenarioGraphOf(s)->getChannels())
        {
            channelsByName[c->getName()].push_back(c.get());
            scenariosOfChannel[c.get()].insert(s);
        }
}

PlatformBinding *TileBindingAlgoBase::getPlatformBinding(const CString &name) const
{
    return findPlatformBinding(platformBindings, name);
}

PlatformBinding *TileBindingAlgoBase::getInitialPlatformBinding() const
{
    return findInitialPlatformBinding(platformBindings);
}

GraphBindingBase *TileBindingAlgoBase::createGraphBinding(PlatformBinding *)
{
    operationNotAvailable("Creating a graph binding");
}

bool TileBindingAlgoBase::constructTileSchedules(unsigned int)
{
    throw CException("FSMSADF::TileBindingAlgoBase::constructTileSchedules: This should be implemented in the "
                     "platform specific implementation");
}

bool TileBindingAlgoBase::checkThroughputConstraint(PlatformBinding *binding)
{
    double thr = analyzeThroughput(binding);
    logMsg("Throughput of binding: " + CString(thr), 0, std::cerr);
    // A throughput that is not a number compares false and so satisfies
    // the constraint.
    if (thr < applicationGraph->getThroughputConstraint())
    {
        logInfo("Binding does not meet throughput constraint.", 0, std::cerr);
        return false;
    }
    logInfo("Binding satisfies throughput constraint.", 0, std::cerr);
    return true;
}

double TileBindingAlgoBase::analyzeThroughput(PlatformBinding *)
{
    throw CException("FSMSADF::TileBindingAlgoBase::analyzeThroughput: This function should be implemented by "
                     "the platform specific implementation");
}

bool TileBindingAlgoBase::estimateBandwidthConstraints()
{
    return stepNotAvailable("Estimating bandwidth constraints");
}

bool TileBindingAlgoBase::bindGraphToTiles(unsigned int)
{
    return stepNotAvailable("Binding the graph to tiles");
}

bool TileBindingAlgoBase::estimateConnectionDelay()
{
    return stepNotAvailable("Estimating the connection delay");
}

} // namespace FSMSADF
