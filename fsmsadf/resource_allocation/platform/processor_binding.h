// ProcessorBinding: per scenario, the actors bound to one processor, their
// static-order schedule and the TDMA time slice of the application, plus
// the part of the wheel that other applications use. Its parent component
// is the tile binding; it takes the id and name of its processor.
//
// Maps are keyed by scenario and looked up with the scenario alone: a
// scenario without an entry has no actors, no schedule and a slice of 0.
// Slices of different scenarios do not add up.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_PROCESSOR_BINDING_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_PROCESSOR_BINDING_H

#include <vector>

#include "base/xml/xml.h"
#include "fsmsadf/base/component.h"
#include "fsmsadf/resource_allocation/platform/binding_lists.h"
#include "fsmsadf/resource_allocation/platform/processor.h"
#include "fsmsadf/resource_allocation/scheduling/static_order/static_order_schedule.h"

namespace FSMSADF
{

class TileBinding;

class ProcessorBinding : public GraphComponent
{
public:
    typedef ScenarioList<Actor> ActorBindings;
    typedef ScenarioMap<StaticOrderSchedule> StaticOrderSchedules;
    typedef ScenarioMap<int> TimeSlices;

    ProcessorBinding(const GraphComponent &c, Processor *processor);
    ~ProcessorBinding() override;

    ProcessorBinding *clone(const GraphComponent &c) const;

    Processor *getProcessor() const { return processor; }
    TileBinding *getTileBinding() const;

    // The lists handed out for change: the positions of the actors are
    // read again from them, and their changes are no longer known.
    ActorBindings &getActorBindings()
    {
        forgetActorPositions();
        return actorBindings;
    }
    const ActorBindings &getActorBindings() const { return actorBindings; }
    void setActorBindings(const ActorBindings &b)
    {
        forgetActorPositions();
        actorBindings = b;
    }
    StaticOrderSchedules &getStaticOrderSchedules() { return schedules; }
    void setStaticOrderSchedules(const StaticOrderSchedules &s) { schedules = s; }
    TimeSlices &getTimeSlices() { return timeSlices; }
    void setTimeSlices(const TimeSlices &t) { timeSlices = t; }
    int getWheelsizeUsedForOtherGraphs() const { return wheelsizeUsedForOtherGraphs; }
    void setWheelsizeUsedForOtherGraphs(int w) { wheelsizeUsedForOtherGraphs = w; }

    bool addActor(Scenario *s, Actor *a);
    void removeActor(Scenario *s, Actor *a);
    bool hasActor(Scenario *s, const Actor *a) const;

    // One change of the lists: the actor was added to the scenario's list,
    // or (added false) removed from it.
    struct ActorChange
    {
        Scenario *scenario;
        const Actor *actor;
        bool added;
    };
    // Hands out the changes that addActor and removeActor made since the
    // last call, in order, and starts a new record. False when they are not
    // all known (the first call, the lists handed out for change, replaced
    // or re-keyed, or too many changes): the caller then reads the lists
    // themselves. Lets a reader of the lists keep running totals, as the
    // Pareto quantities of a candidate do.
    bool takeActorChanges(std::vector<ActorChange> &changes);

    void setStaticOrderSchedule(Scenario *s, const StaticOrderSchedule &schedule);
    StaticOrderSchedule &getStaticOrderSchedule(Scenario *s);
    bool hasStaticOrderSchedule(Scenario *s) const;
    void removeStaticOrderSchedule(Scenario *s);

    int getAllocatedTimeSlice(Scenario *s) const;
    int getAvailableWheelsize(Scenario *s) const;
    bool canAllocateTimeSlice(Scenario *s, int slice) const;
    // Replaces the scenario's slice when it fits; false changes nothing.
    bool allocateTimeSlice(Scenario *s, int slice);
    // The largest slice over the application's scenarios, at least 0.
    int getMaxAllocatedTimeSlice() const;

    // Re-points actors and schedules to the namesakes in the scenario
    // graph each scenario now runs (after isolation).
    void rebindToScenarioGraphs();

    void readXML(Scenario *s, CXmlNode *processorNode);
    void writeXML(Scenario *s, CXmlNode *processorNode) const;
    void readResourceUsageXML(CXmlNode *processorNode);
    void writeResourceUsageXML(CXmlNode *processorNode) const;

private:
    Processor *processor;
    ActorBindings actorBindings;
    void forgetActorPositions();
    void noteActorChange(const ActorChange &change);

    // Saves a walk over the list for every test and removal of an actor.
    ScenarioListIndex<Actor> actorIndex;
    // The changes since takeActorChanges last ran, while they are known.
    std::vector<ActorChange> actorChanges;
    bool actorChangesKnown = false;
    StaticOrderSchedules schedules;
    TimeSlices timeSlices;
    int wheelsizeUsedForOtherGraphs;
};

} // namespace FSMSADF

#endif
