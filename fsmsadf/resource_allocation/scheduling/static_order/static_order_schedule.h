// fsmsadf/resource_allocation/scheduling/static_order: static-order schedules and their construction.
//
// StaticOrderSchedule: the cyclic firing order of the actors bound to one
// processor in one scenario. A transient part runs once; the periodic part
// (the entries from startOfPeriodicRegime to the last) then repeats for
// ever. A start of -1 means there is no periodic part.
//
// A plain value type: the entries are the schedule's sequence (with the
// usual sequence operations), copied together with the start. Nothing keeps
// the start inside the entries. Entries do not own their actors; where
// entries are compared, they are compared by the ids of their actors.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_SCHEDULING_STATIC_ORDER_STATIC_ORDER_SCHEDULE_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_SCHEDULING_STATIC_ORDER_STATIC_ORDER_SCHEDULE_H

#include <map>
#include <vector>

#include "base/order/creation.h"
#include "base/xml/xml.h"
#include "fsmsadf/base/actor.h"

namespace FSMSADF
{

class Scenario;
class ScenarioGraph;

class StaticOrderScheduleEntry
{
public:
    explicit StaticOrderScheduleEntry(Actor *actor) : actor(actor) {}
    Actor *getActor() const { return actor; }
    void setActor(Actor *a) { actor = a; }

private:
    Actor *actor;
};

class StaticOrderSchedule : public std::vector<StaticOrderScheduleEntry>
{
public:
    typedef std::map<Actor *, unsigned int, CreationOrder<Actor>> ActorCounts;

    StaticOrderSchedule() : startOfPeriodicRegime(-1) {}

    void appendActor(Actor *a) { push_back(StaticOrderScheduleEntry(a)); }
    // Inserts before the position; an entry inserted strictly before the
    // start of the periodic part moves the start on by one.
    iterator insertEntry(iterator position, Actor *a);
    // The position of the entry with that index, or end() when there is
    // none (a negative index included).
    iterator getEntry(int index);
    const_iterator getEntry(int index) const;

    int getLastIndex() const { return int(size()) - 1; }
    bool isEmpty() const { return empty(); }

    int getStartOfPeriodicRegime() const { return startOfPeriodicRegime; }
    void setStartOfPeriodicRegime(int index) { startOfPeriodicRegime = index; }
    bool isPeriodicFromStart() const { return startOfPeriodicRegime == 0; }

    bool isLast(int index) const { return index == getLastIndex(); }
    // After the last entry comes the start of the periodic part.
    int next(int index) const { return isLast(index) ? startOfPeriodicRegime : index + 1; }
    // No wrap-around: previous(0) is -1.
    int previous(int index) const { return index == 0 ? -1 : index - 1; }

    ActorCounts getActorCounts() const;
    int getNrIterationsPerPeriod(ScenarioGraph *sg, Scenario *s) const;

    // Shortens the periodic part to one repetition of its shortest period
    // and pulls whole periods at the end of the transient part into it.
    void minimize();
    // Re-points the entries to the actors of the same names in `sg`;
    // entries whose actor has no namesake there are removed.
    void rebind(ScenarioGraph *sg);

    // Appends the states of a schedule element (the schedule is not
    // cleared first).
    void readXML(ScenarioGraph *sg, CXmlNode *scheduleNode);
    void writeXML(CXmlNode *scheduleNode) const;

private:
    unsigned int actorId(int index) const;

    int startOfPeriodicRegime;
};

} // namespace FSMSADF

#endif
