// ScenarioGraph: one dataflow graph of the application: a type, its actors,
// its channels and, per scenario, its storage distributions. Its parent
// component is the application graph.
//
// The scenario graph owns its actors (which own their ports) and its
// channels, each list with a name index beside it (CNamedList), so that
// lookups by name take constant time. Ids of actors and channels read or
// created here are their list positions at creation.
#ifndef RYVO_FSMSADF_BASE_SCENARIOGRAPH_H
#define RYVO_FSMSADF_BASE_SCENARIOGRAPH_H

#include <map>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/base/actor.h"
#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/base/scenario_map.h"
#include "fsmsadf/base/storage_distribution.h"

namespace SDF
{
class TimedSDFgraph;
}

namespace FSMSADF
{

class Graph;

class ScenarioGraph : public GraphComponent
{
public:
    typedef std::vector<std::unique_ptr<Actor>> Actors;
    typedef std::vector<std::unique_ptr<Channel>> Channels;
    // Persistent token name -> (channel holding it, index over the graph).
    typedef std::map<CString, std::pair<Channel *, unsigned int>> PersistentTokenMap;

    ScenarioGraph(const GraphComponent &c);
    ~ScenarioGraph() override;

    ScenarioGraph *create(const GraphComponent &c) const;
    // Name and type; no actors, channels or storage distributions.
    ScenarioGraph *copyAs(const GraphComponent &c) const;
    // Deep copy. The component's parent must be a graph that holds
    // scenarios of the names this graph's values are stored under.
    ScenarioGraph *clone(const GraphComponent &c) const;

    CString getType() const { return type; }
    void setType(const CString &t) { type = t; }
    Graph *getGraph() const;
    Scenario *getDefaultScenario() const;
    const Actors &getActors() const { return actors.items(); }
    const Channels &getChannels() const { return channels.items(); }

    // Actors. The scenario graph owns every actor added or created.
    Actor *getActor(const CString &name) const;
    Actor *getActor(unsigned int id) const;
    bool hasActor(const CString &name) const;
    void addActor(Actor *a);
    // Takes the actor out of the list; the caller owns it from then on.
    std::unique_ptr<Actor> removeActor(const CString &name);
    Actor *createActor(const GraphComponent &c);
    Actor *createActor();

    // Channels, likewise.
    Channel *getChannel(const CString &name) const;
    Channel *getChannel(unsigned int id) const;
    bool hasChannel(const CString &name) const;
    void addChannel(Channel *c);
    // Detaches the channel from its ports, then deletes it.
    void removeChannel(const CString &name);
    Channel *createChannel(const GraphComponent &c);
    // A new channel "_ch<id>" from a new out port of src to a new in port
    // of dst (both named "_p<id>").
    Channel *createChannel(Actor *src, Actor *dst);

    void readXML(CXmlNode *node);
    void writeXML(CXmlNode *node) const;
    void readPropertiesXML(Scenario *s, CXmlNode *node);
    void writePropertiesXML(Scenario *s, CXmlNode *node) const;

    // The scenario's distributions, else the default scenario's.
    StorageDistributions &getStorageDistributions(Scenario *s);
    void setStorageDistributions(Scenario *s, const StorageDistributions &d);
    bool hasStorageDistributions(Scenario *s) const;

    PersistentTokenMap getPersistentTokenMap() const;

    std::ostream &print(std::ostream &out) const;

    // Isolation and extraction; defined in scenario_extraction.cc.
    void isolateScenario(Scenario *s);
    SDF::TimedSDFgraph *extractSDFgraph(Scenario *s) const;

private:
    CString type;
    CNamedList<Actor> actors;
    CNamedList<Channel> channels;
    ScenarioMap<StorageDistributions> storageDistributions;

    friend class Graph;
};

} // namespace FSMSADF

#endif
