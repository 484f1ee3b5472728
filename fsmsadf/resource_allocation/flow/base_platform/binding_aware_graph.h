// fsmsadf/resource_allocation/flow/base_platform: binding-aware graph, bandwidth raise, time slices per tile.
//
// BindingAwareGraphBase: a deep copy of an application graph into which one
// platform binding is modelled with extra actors and channels, so that a
// throughput analysis of the copy sees the binding: TDMA response times and
// self-edges on the actors, a buffer back edge per channel inside a tile and
// a transfer chain per channel on a connection. The model is built per
// scenario graph, and everything it writes is stored under the scenario
// that runs that scenario graph.
//
// The copy owns everything it creates; the platform binding and all
// platform objects are only referenced and must outlive the object. The
// actor map applicationActors is filled by the constructor only: model
// actors and actors of scenario graphs made by isolation have no original.
//
// The actor and connection models live in binding_aware_graph.cc, the two
// channel models in binding_aware_graph_channels.cc, the consistency check
// of the model in binding_aware_graph_consistency.cc.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_BINDING_AWARE_GRAPH_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_FLOW_BASE_PLATFORM_BINDING_AWARE_GRAPH_H

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "base/order/creation.h"
#include "fsmsadf/base/graph.h"
#include "fsmsadf/resource_allocation/platform/binding_constraints.h"
#include "fsmsadf/resource_allocation/platform/connection.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"
#include "fsmsadf/resource_allocation/platform/processor.h"

namespace FSMSADF
{

class BindingAwareGraphBase : public Graph
{
public:
    // What the binding fixes for one scenario graph of the copy. Keyed reads
    // through operator[] insert a default entry (null, 0) when absent.
    class BindingAwareProperties
    {
    public:
        std::map<Actor *, Processor *, CreationOrder<Actor>> actorBindings;
        // Only channels that the binding maps onto a connection.
        std::map<Channel *, Connection *, CreationOrder<Channel>> channelBindings;
        std::map<Processor *, int, CreationOrder<Processor>> tdmaTimeSlices;

        bool hasActorBinding(Actor *a) const { return actorBindings.count(a) != 0; }
        bool hasChannelBinding(Channel *c) const { return channelBindings.count(c) != 0; }
    };

    explicit BindingAwareGraphBase(PlatformBinding *pb);
    ~BindingAwareGraphBase() override;

    // Models the binding: isolates the scenarios when needed, extracts the
    // bindings, runs modelBinding and checks that the model is consistent.
    // Called at most once.
    void construct();
    // Throws, naming the first channel (in list order) whose rates break
    // the balance, when a scenario graph is not consistent in its scenario.
    void checkConsistency() const;
    void extractActorBindings();
    void extractChannelBindings();

    using Graph::getScenario;
    // The first scenario (set order) that runs g; throws when none does.
    Scenario *getScenario(const ScenarioGraph *g) const;
    // The application actor that a copied actor stands for; null for model
    // actors and actors of scenario graphs that isolation created.
    Actor *getOriginalActor(const Actor *a) const;

    PlatformBinding *getPlatformBinding() const { return platformBinding; }
    void setPlatformBinding(PlatformBinding *pb) { platformBinding = pb; }
    BindingAwareProperties &getBindingAwareProperties(ScenarioGraph *g) { return bindingAwareProperties[g]; }

    virtual void modelBinding();
    virtual void modelActorOnProcessor(Actor *a, Processor *p, Scenario *s);
    virtual void modelChannelOnConnection(Channel *c, ChannelBindingConstraints *cbc, Connection *conn,
                                          Scenario *s);
    virtual void modelChannelInTile(Channel *c, ChannelBindingConstraints *cbc, Scenario *s);
    // Models the static-order schedules of the binding as channels of
    // homogeneous scenario graphs; not part of construct.
    virtual void modelStaticOrderSchedules();

    // Whether a persistent token name belongs to a token that the model
    // added (self-edges, buffers, connection models, processor orders)
    // rather than to an initial token of the application's channels. A
    // scenario graph that lacks such a token leaves it as it is; the
    // application's tokens must be in every scenario graph.
    bool isModelToken(const CString &name) const { return applicationTokens.count(name) == 0; }

    // False when some actor with work to do was modelled on a slice that
    // leaves no time for it, so that it never completes, or gets a response
    // time beyond the int range of the model: the binding then has no
    // throughput that the model can show, and misses every positive
    // constraint.
    bool hasFiniteResponseTimes() const { return unboundedActor.empty(); }
    // The first such actor, as "<actor>' in scenario '<scenario>" text for
    // messages; empty when there is none.
    const CString &getUnboundedActor() const { return unboundedActor; }

    // Worst-case response time of `et` units of work on a TDMA processor
    // that grants `slice` of every `wheel` units, each slice starting with
    // a context switch of `cso`: whole wheels for every slice - cso units of
    // work, the rest in one more wheel after waiting for it. Computed in
    // closed form in 64 bits; nothing when et > 0 and slice - cso <= 0.
    static std::optional<int64_t> responseTime(int et, int cso, int slice, int wheel);
    // Time units to send one token of `tokenSize` bytes at `bandwidth`
    // bytes per time unit over a connection, as the connection model
    // takes it.
    static int tokenTransferTime(unsigned int tokenSize, double bandwidth);

protected:
    // Stores the time under the processor type and makes it the default.
    static void setModelTime(Actor *a, Scenario *s, const CString &type, int time);
    // A new model actor with its time in s under its own processor type,
    // which becomes its default.
    static Actor *createModelActor(ScenarioGraph *g, const CString &name, const CString &type, int time,
                                   Scenario *s);
    // A new channel from src to dst with its rates in s; no tokens.
    static Channel *createModelChannel(ScenarioGraph *g, const CString &name, Actor *src, Actor *dst,
                                       unsigned int srcRate, unsigned int dstRate, Scenario *s);
    // Tokens with one persistent name each: "PT-<i>-<channel>".
    static void setNumberedTokens(Channel *c, unsigned int tokens);
    // One token named "PT-<channel>".
    static void setSingleToken(Channel *c);
    // The self-edge that stops the actor from overlapping with itself.
    static void addSelfEdge(Actor *a, Scenario *s);
    // A 64-bit time clamped into the int range of the model.
    static int clampTime(int64_t t);
    // Records an actor that has no finite response time and stores the
    // largest time for it.
    void modelUnboundedActor(Actor *a, Scenario *s);
    // Stores the response time under "wcrt"; none, or one beyond the int
    // range, makes the actor unbounded.
    void setResponseTime(Actor *a, Scenario *s, std::optional<int64_t> wcrt);

private:
    PlatformBinding *platformBinding;
    std::map<Actor *, Actor *, CreationOrder<Actor>> applicationActors;
    std::map<ScenarioGraph *, BindingAwareProperties, CreationOrder<ScenarioGraph>> bindingAwareProperties;
    CString unboundedActor;
    // The names of the initial tokens of the application's channels.
    std::set<CString> applicationTokens;
};

// The actor of g that stands for `like`: the one at the same list position
// when its name matches (copies keep the order), otherwise the one found by
// name (which throws when there is none).
Actor *namesakeActor(const ScenarioGraph *g, const Actor *like);
Channel *namesakeChannel(const ScenarioGraph *g, const Channel *like);

} // namespace FSMSADF

#endif
