// PlatformBinding: one mapping of the application graph onto the platform
// graph: a tile binding per tile and a connection binding per connection
// (in the platform graph's orders) and the binding constraints of all
// scenarios. Through its tile bindings it also records what other
// applications use of each resource.
//
// The binding is the root of a tree of parent links: each tile and
// connection binding hangs under it, and the child bindings reach the
// application graph only through these links, so every binding is created
// and cloned under the binding that owns it.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_PLATFORM_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_PLATFORM_BINDING_H

#include <memory>
#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/resource_allocation/platform/binding_constraints.h"
#include "fsmsadf/resource_allocation/platform/connection_binding.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"
#include "fsmsadf/resource_allocation/platform/tile_binding.h"

namespace FSMSADF
{

class Graph;

class PlatformBinding : public GraphComponent
{
public:
    typedef std::vector<std::unique_ptr<TileBinding>> TileBindings;
    typedef std::vector<std::unique_ptr<ConnectionBinding>> ConnectionBindings;

    // With createBindings: empty constraints and a binding for every tile
    // and connection. Without: nothing (only cloning builds it so).
    PlatformBinding(const GraphComponent &c, PlatformGraph *platformGraph, Graph *applicationGraph,
                    bool createBindings);
    ~PlatformBinding() override;

    TileBinding *createTileBinding(Tile *t);
    ConnectionBinding *createConnectionBinding(Connection *c);

    Graph *getApplicationGraph() const { return applicationGraph; }
    PlatformGraph *getPlatformGraph() const { return platformGraph; }
    const TileBindings &getTileBindings() const { return tileBindings; }
    const ConnectionBindings &getConnectionBindings() const { return connectionBindings; }
    GraphBindingConstraints *getConstraints() const { return constraints.get(); }
    // Takes ownership.
    void setConstraints(GraphBindingConstraints *c)
    {
        ChannelBindingConstraints::noteBufferSizesChanged();
        constraints.reset(c);
    }

    bool isInitial() const { return getName() == "initial"; }

    TileBinding *getTileBinding(const Tile *t) const;
    ConnectionBinding *getConnectionBinding(const Connection *c) const;
    // The processor binding that holds the actor in the scenario; null when
    // none does.
    ProcessorBinding *getProcessorBinding(Scenario *s, const Actor *a) const;

    // Deep copy sharing the two graphs.
    PlatformBinding *clone(const GraphComponent &c) const;

    // A mapping is read before the scenarios of the application graph are
    // isolated, so its bindings refer to the actors and channels of the
    // shared scenario graphs. This re-points every binding and constraint
    // to the actor or channel of the same name in the scenario graph that
    // each scenario runs now; call it right after the isolation.
    void rebindToScenarioGraphs();

    void readXML(CXmlNode *mappingNode);
    void writeXML(CXmlNode *mappingNode) const;
    void readResourceUsageXML(CXmlNode *resourceUsageNode);
    void writeResourceUsageXML(CXmlNode *resourceUsageNode) const;

private:
    void readScenarioXML(CXmlNode *scenarioNode);

    PlatformGraph *platformGraph;
    Graph *applicationGraph;
    TileBindings tileBindings;
    ConnectionBindings connectionBindings;
    std::unique_ptr<GraphBindingConstraints> constraints;
};

} // namespace FSMSADF

#endif
