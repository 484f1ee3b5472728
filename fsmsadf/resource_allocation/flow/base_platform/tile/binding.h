// fsmsadf/resource_allocation/flow/base_platform/tile: tile binding, graph bindings, memory dimensioning.
//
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
#include <optional>
#include <set>
#include <vector>

#include "base/order/creation.h"
#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/flow/base_platform/tile/graph_binding.h"
#include "fsmsadf/resource_allocation/flow/platform_bindings.h"
#include "fsmsadf/resource_allocation/platform/platform_graph.h"

namespace FSMSADF
{

class TimeSliceSearchRule;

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
    Graph *getApplicationGraph() const { return applicationGraph; }
    PlatformGraph *getPlatformGraph() const { return platformGraph; }
    PlatformBindings *getPlatformBindings() const { return platformBindings; }
    const GraphBindingBase::RepetitionVectors &getRepetitionVectors() const { return repetitionVectors; }
    // The time-slice rules of the platform type; null in the base class.
    const TimeSliceSearchRule *getSliceRule() const { return sliceRule; }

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

    // The order in which bindGraphToTiles places the actor names: by
    // decreasing weight (execution time, repetition count and number of
    // FSM states, each relative to its largest value), ties in descending
    // name order.
    std::list<CString> computeActorBindingOrder();
    // Per scenario the number of FSM states naming it; without an FSM only
    // the default scenario, counted once.
    std::map<Scenario *, unsigned int, CreationOrder<Scenario>> countStatesPerScenario(Graph *g) const;
    // The scenarios by decreasing number of states.
    std::list<Scenario *> orderScenariosByNrStates(Graph *g) const;

    // Replaces each partial binding by its extensions with every place the
    // actor name fits, named by their position in the new list.
    void extendPartialBindings(const CString &actorName, GraphBindings &partialBindings);
    std::list<ActorBinding> getCandidateActorBindings(GraphBindingBase *g, Actor *a) const;
    // Binds every actor of the name in each of its scenarios; on failure
    // what this call bound is unbound again and false is returned.
    bool bindActor(GraphBindingBase *g, const CString &actorName, const ActorBinding &ab);
    void unbindActor(GraphBindingBase *g, const CString &actorName);
    // Binds the channel name with the first candidate that fits; true also
    // when an actor of the channel is not placed yet. False when it cannot
    // be bound, also when its actors lie on tiles that no connection joins.
    bool bindChannels(const CString &channelName, GraphBindingBase *g);
    bool channelBoundAlike(const CString &channelName, const GraphBindingBase *g) const;
    std::list<ChannelBinding> getCandidateChannelBindings(GraphBindingBase *g, Channel *ch) const;
    bool bindChannel(GraphBindingBase *g, const CString &channelName, const ChannelBinding &cb);
    void unbindChannel(GraphBindingBase *g, const CString &channelName);

    // Look-ups by name; the get operations throw when the name is unbound.
    bool isActorBound(const GraphBindingBase *g, const CString &name) const;
    ActorBinding getActorBinding(const GraphBindingBase *g, const CString &name) const;
    bool isChannelBound(const GraphBindingBase *g, const CString &name) const;
    ChannelBinding getChannelBinding(const GraphBindingBase *g, const CString &name) const;

    // Leaves only the candidates that no other dominates (of equal ones the
    // last).
    void removeDominatedBindings(GraphBindings &bindings);
    // Leaves at most maxNrBindings mutually distant candidates, in the
    // order of choice.
    void selectDiverseBindings(GraphBindings &bindings, unsigned int maxNrBindings);
    // Replaces every binding of the flow's list but "initial" by clones of
    // the candidates' platform bindings.
    void storeGraphBindings(const GraphBindings &bindings);

protected:
    typedef Graph::Scenarios ScenarioSet;

    Graph *applicationGraph;
    PlatformGraph *platformGraph;
    PlatformBindings *platformBindings;

    GraphBindingBase::RepetitionVectors repetitionVectors;
    // Per name, one actor per scenario holding it, in scenario order.
    std::map<CString, std::list<Actor *>> actorsByName;
    std::map<Actor *, ScenarioSet, CreationOrder<Actor>> scenariosOfActor;
    // Per actor name, the processors that can run every actor of the name,
    // in platform order; a name no processor serves has no entry.
    std::map<CString, std::list<Processor *>> processorsOfActor;
    typedef std::map<CString, std::list<Channel *>> ChannelsByName;
    ChannelsByName channelsByName;
    std::map<Channel *, ScenarioSet, CreationOrder<Channel>> scenariosOfChannel;
    // Per actor name, the channel names with an actor of that name at one
    // of their ends, in name order.
    std::map<CString, std::vector<ChannelsByName::const_iterator>> channelsOfActorName;

    // The time-slice rules of the platform type, set by the platform
    // classes (none in the base): the binding asks them for the smallest
    // slice an actor needs on a processor.
    const TimeSliceSearchRule *sliceRule = nullptr;

private:
    // Whether every actor of the name fits on p in every scenario that
    // holds it: its smallest slice is no larger than the free wheel of p
    // in g. True without slice rules.
    bool fitsWheel(const GraphBindingBase *g, const Processor *p, const CString &actorName) const;
    // A candidate place of an actor and the number of (processor, memory)
    // places it stands for: places on one processor that differ only in
    // the memory bind alike, so they are tried once.
    struct ActorPlace
    {
        ActorBinding binding;
        unsigned int places;
    };
    std::list<ActorPlace> candidateActorPlaces(GraphBindingBase *g, Actor *a) const;
    // bindActor that also hands back, for every pair (scenario, actor) it
    // bound, what the pair held before, so that the caller can undo it;
    // on failure it has undone it itself.
    bool bindActorRecording(GraphBindingBase *g, const CString &actorName, const ActorBinding &ab,
                            std::list<GraphBindingBase::ActorPlaceBefore> &before);
    // The actor binding of the first actor of the name bound in some
    // scenario; null when none is.
    const ActorBinding *findActorBinding(const GraphBindingBase *g, const CString &name) const;
    const ChannelBinding *findChannelBinding(const GraphBindingBase *g, const CString &name) const;
    // The processor type for which the actor name's needs were placed in
    // the memories of m's tile; empty when they were not.
    CString typeOfPlacedNeeds(GraphBindingBase *g, const CString &actorName, const Memory *m) const;
    // True when the actor name runs on a processor in the binding.
    bool isActorOnProcessor(const GraphBindingBase *g, const CString &name) const;

    // Whether every buffer, channel and actor need that the binding holds
    // (at the start of state 5: what the starting mapping fixed) still
    // fits with the buffer sizes and bandwidths it has now; warns once per
    // run for each that does not.
    bool pinnedPlacesFit(PlatformBinding &pb);
    // The channel names whose binding may change after the actor name is
    // placed: those at an actor of the name and those in `unsettled`, in
    // name order.
    std::vector<ChannelsByName::const_iterator>
    channelsAfterPlacing(const CString &actorName, const std::set<CString> &unsettled) const;
    // Binds the channel names in order; false at the first that cannot be
    // bound, named in failedAt. With newlyBound, adds to it the names that
    // were unbound in every scenario before and are bound now.
    bool bindChannelNames(GraphBindingBase *g, const std::vector<ChannelsByName::const_iterator> &channels,
                          CString &failedAt, std::vector<ChannelsByName::const_iterator> *newlyBound);
    // One step of bindGraphToTiles: every partial binding extended with the
    // places of the actor name, the channels bound, the extensions pruned.
    // By copies: each extension is a clone, as extendPartialBindings makes.
    void placeActorByCopies(const CString &name, const std::vector<ChannelsByName::const_iterator> &channels,
                            GraphBindings &partial, unsigned int maxNrBindings,
                            const std::optional<ActorBinding> &held, CString &noneLeft);
    // In place: the same result with a clone only for a partial binding
    // that more than one kept extension comes from. Only when no channel is
    // bound in part by a starting mapping.
    void placeActorInPlace(const CString &name, const std::vector<ChannelsByName::const_iterator> &channels,
                           GraphBindings &partial, unsigned int maxNrBindings,
                           const std::optional<ActorBinding> &held, CString &noneLeft);
    // Adds the channel names that g binds in some scenario but not alike
    // in all of them (a starting mapping that fixes part of a place).
    void addUnsettledChannels(const GraphBindingBase *g, std::set<CString> &unsettled) const;

    // Why no extension of the partial bindings placed the actor name;
    // `held` is what the starting mapping gave it.
    CString whyNoPlace(const CString &actorName, const std::optional<ActorBinding> &held) const;
    // Why the channel name could not be bound on g (a dropped candidate,
    // which the probe changes).
    CString whyChannelUnbound(GraphBindingBase *g, const CString &channelName) const;

    // The pinned places already warned about in this run.
    std::set<CString> warnedPlaces;
};

} // namespace FSMSADF

#endif
