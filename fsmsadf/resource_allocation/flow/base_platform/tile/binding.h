// TileBindingAlgoBase: the tile-binding algorithm object of a flow (flow
// states 4 to 7): bandwidth and delay constraints, the binding of actors
// and channels to tiles, and the schedules per tile, whose throughput check
// each platform type does its own way.
//
// The object holds the flow's application graph, platform graph and
// binding list without owning them. Its look-up tables are built once, by
// init, on isolated scenarios: every actor and channel object then belongs
// to exactly one scenario, and a name maps to one object per scenario in
// which it occurs.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_TILE_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_TILE_BINDING_H

#include <list>
#include <map>

#include "base/order/creation.h"
#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/flow/platform_bindings.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

namespace FSMSADF
{

class GraphBindingBase;

class TileBindingAlgoBase
{
public:
    TileBindingAlgoBase();
    virtual ~TileBindingAlgoBase();

    // A new candidate binding on (a private copy of) the binding; the
    // caller owns it.
    virtual GraphBindingBase *createGraphBinding(PlatformBinding *binding);
    // Flow state 7; true when a binding meets the throughput constraint.
    virtual bool constructTileSchedules(unsigned int maxNrBindings);
    // Whether the application meets its throughput constraint under the
    // binding.
    virtual bool checkThroughputConstraint(PlatformBinding *binding);
    // The throughput of the application under the binding.
    virtual double analyzeThroughput(PlatformBinding *binding);

    void setApplicationGraph(Graph *g) { applicationGraph = g; }
    void setPlatformGraph(PlatformGraph *g) { platformGraph = g; }
    void setPlatformBindings(PlatformBindings *b) { platformBindings = b; }

    // Checks the inputs, creates "initial" on an empty list and builds the
    // look-up tables.
    void init();
    void buildTables();

    PlatformBinding *getPlatformBinding(const CString &name) const;
    PlatformBinding *getInitialPlatformBinding() const;

    // Flow states 4, 5 and 6.
    bool estimateBandwidthConstraints();
    bool bindGraphToTiles(unsigned int maxNrBindings);
    bool estimateConnectionDelay();

protected:
    typedef Graph::Scenarios ScenarioSet;

    Graph *applicationGraph;
    PlatformGraph *platformGraph;
    PlatformBindings *platformBindings;

    std::map<Scenario *, RepetitionVector, CreationOrder<Scenario>> repetitionVectors;
    // Per name, one actor per scenario holding it, in scenario order.
    std::map<CString, std::list<Actor *>> actorsByName;
    std::map<Actor *, ScenarioSet, CreationOrder<Actor>> scenariosOfActor;
    // Per actor name, the processors that can run every actor of the name,
    // in platform order; a name no processor serves has no entry.
    std::map<CString, std::list<Processor *>> processorsOfActor;
    std::map<CString, std::list<Channel *>> channelsByName;
    std::map<Channel *, ScenarioSet, CreationOrder<Channel>> scenariosOfChannel;
};

} // namespace FSMSADF

#endif
