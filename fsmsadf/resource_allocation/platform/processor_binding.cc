// ProcessorBinding: actors, schedules and TDMA slices per scenario, and the
// processor elements of a mapping and of its resource usage.
#include "fsmsadf/resource_allocation/platform/processor_binding.h"

#include <algorithm>
#include <limits>

#include "fsmsadf/base/graph.h"
#include "fsmsadf/base/xml_util.h"
#include "fsmsadf/resource_allocation/platform/platform_binding.h"
#include "fsmsadf/resource_allocation/platform/tile_binding.h"

namespace FSMSADF
{

// Keeps, per scenario, the actors bound to one processor, their static order and their slice of
// its wheel, and moves these to and from XML. Actor changes go through addActor and removeActor,
// which keep three things in step: the lists, the position index over them and the record that
// takeActorChanges hands out. Code that alters the lists in another way must first drop index and
// record through forgetActorPositions. A slice is tested against the wheel less the use by other
// applications, and the resource usage written out adds that use to the largest slice.
ProcessorBinding::ProcessorBinding(const GraphComponent &c, Processor *processor)
    : GraphComponent(c), processor(processor), wheelsizeUsedForOtherGraphs(0)
{
}

ProcessorBinding::~ProcessorBinding() = default;

ProcessorBinding *ProcessorBinding::clone(const GraphComponent &c) const
{
    // The copy binds the same processor object; its parent comes from c. The position index and
    // the change record are not copied, so the clone starts with an unknown record and its first
    // takeActorChanges returns false.
    ProcessorBinding *b = new ProcessorBinding(c, processor);
    b->actorBindings = actorBindings;
    b->schedules = schedules;
    b->timeSlices = timeSlices;
    b->wheelsizeUsedForOtherGraphs = wheelsizeUsedForOtherGraphs;
    return b;
}

TileBinding *ProcessorBinding::getTileBinding() const
{
    // Unchecked cast: the parent must be a tile binding, as TileBinding::createProcessorBinding
    // and TileBinding::clone arrange.
    return static_cast<TileBinding *>(getParent());
}

bool ProcessorBinding::addActor(Scenario *s, Actor *a)
{
    // An actor already in the scenario's list counts as success, with no second entry and no
    // recorded change, so running totals built from the record do not count it twice.
    if (actorIndex.has(actorBindings, s, a))
        return true;
    actorIndex.append(actorBindings, s, a);
    noteActorChange({s, a, true});
    return true;
}

void ProcessorBinding::removeActor(Scenario *s, Actor *a)
{
    if (!actorIndex.has(actorBindings, s, a))
    {
        // As the removal of nothing always did: the scenario gets a list.
        actorBindings[s];
        return;
    }
    actorIndex.eraseFirst(actorBindings, s, a);
    noteActorChange({s, a, false});
}

// A record that nobody takes is dropped once it grows beyond a bound, so
// that it cannot grow without end; the reader then reads the lists again.
void ProcessorBinding::noteActorChange(const ActorChange &change)
{
    constexpr size_t mostKept = 4096;
    if (!actorChangesKnown)
        return;
    // The change that meets a full record is dropped together with the 4096 kept ones. Nothing is
    // lost by this: the lists were changed before the call, and a false from takeActorChanges
    // sends the reader to them.
    if (actorChanges.size() == mostKept)
    {
        actorChanges.clear();
        actorChangesKnown = false;
        return;
    }
    actorChanges.push_back(change);
}

bool ProcessorBinding::takeActorChanges(std::vector<ActorChange> &changes)
{
    // The swap hands over the record without copying it, and the caller's old entries are then
    // cleared. While the record is unknown it is empty, so a false comes with an empty vector. The
    // new record starts from the lists as they stand now, so after a false the caller must read
    // them before changing them again.
    changes.swap(actorChanges);
    actorChanges.clear();
    bool known = actorChangesKnown;
    actorChangesKnown = true;
    return known;
}

void ProcessorBinding::forgetActorPositions()
{
    actorIndex.clear();
    actorChanges.clear();
    actorChangesKnown = false;
}

bool ProcessorBinding::hasActor(Scenario *s, const Actor *a) const
{
    return actorIndex.has(actorBindings, s, a);
}

void ProcessorBinding::setStaticOrderSchedule(Scenario *s, const StaticOrderSchedule &schedule)
{
    schedules[s] = schedule;
}

StaticOrderSchedule &ProcessorBinding::getStaticOrderSchedule(Scenario *s)
{
    // Uses find rather than indexing, so that asking for a missing schedule throws instead of
    // leaving an empty one that hasStaticOrderSchedule would report. The reference is to the
    // stored schedule, so changes made through it reach the binding.
    auto i = schedules.find(s);
    if (i == schedules.end())
        throw CException("Scenario '" + s->getName() + "' has no schedule.");
    return i->second;
}

bool ProcessorBinding::hasStaticOrderSchedule(Scenario *s) const
{
    return schedules.find(s) != schedules.end();
}

void ProcessorBinding::removeStaticOrderSchedule(Scenario *s)
{
    schedules.erase(s);
}

int ProcessorBinding::getAllocatedTimeSlice(Scenario *s) const
{
    auto i = timeSlices.find(s);
    return i == timeSlices.end() ? 0 : i->second;
}

// Wheel arithmetic is done in 64 bits, so that values read from a document
// can never overflow; the 32-bit results wrap as two's complement.
int ProcessorBinding::getAvailableWheelsize(Scenario *s) const
{
    return int(int64_t(processor->getWheelsize()) - getAllocatedTimeSlice(s) - wheelsizeUsedForOtherGraphs);
}

// The scenario's own slice is given back before the test: a new slice
// replaces the old one, and only the use by other applications counts.
bool ProcessorBinding::canAllocateTimeSlice(Scenario *, int slice) const
{
    return int64_t(processor->getWheelsize()) - wheelsizeUsedForOtherGraphs >= slice;
}

bool ProcessorBinding::allocateTimeSlice(Scenario *s, int slice)
{
    // With a wheel of 100, 20 used by other applications and an own slice of 50,
    // getAvailableWheelsize gives 30, yet a new slice of 80 fits because it replaces the 50. A
    // slice of 81 is refused and the 50 stays.
    if (!canAllocateTimeSlice(s, slice))
        return false;
    timeSlices[s] = slice;
    return true;
}

int ProcessorBinding::getMaxAllocatedTimeSlice() const
{
    // Goes by the scenarios of the application graph, reached through the parents, and not by the
    // entries of the map; the binding must therefore already hang in a platform binding. Slices of
    // 30 and 50 give 50.
    int largest = 0;
    for (Scenario *s : getTileBinding()->getPlatformBinding()->getApplicationGraph()->getScenarios())
        largest = std::max(largest, getAllocatedTimeSlice(s));
    return largest;
}

void ProcessorBinding::rebindToScenarioGraphs()
{
    // Must come along with the re-pointing: index and record refer to the old actor objects, which
    // the lists no longer hold afterwards.
    forgetActorPositions();
    rebindLists(actorBindings);
    // A scenario that runs no graph keeps its schedule as it is.
    for (auto &entry : schedules)
        if (ScenarioGraph *sg = entry.first->getScenarioGraph())
            entry.second.rebind(sg);
}

void ProcessorBinding::readXML(Scenario *s, CXmlNode *processorNode)
{
    forEachChild(processorNode, "actor", [&](CXmlNode *actorNode) {
        if (!CHasAttribute(actorNode, "name"))
            throw CException("Mapped actor has no name identifier.");
        Actor *a = scenarioGraphOf(s)->getActor(CGetAttribute(actorNode, "name"));
        if (!addActor(s, a))
            warnLeftOut("Actor '" + a->getName() + "' on processor '" + getName() + "' of tile '" +
                            getTileBinding()->getName() + "'",
                        s);
    });

    // Without an arbitration element the scenario keeps the slice and schedule it had; the actors
    // read above stay bound.
    CXmlNodePtr arbitration = firstChild(processorNode, "arbitration");
    if (!arbitration)
        return;
    // A slice that does not fit is left out, as the allocation would.
    const int slice = numberAttribute<int>(arbitration.get(), "timeslice");
    if (!allocateTimeSlice(s, slice))
        warnLeftOut("Time slice " + CString(slice) + " of processor '" + getName() + "' of tile '" +
                        getTileBinding()->getName() + "'",
                    s);
    // Read even when the slice was refused above, so a scenario can end up with a schedule and its
    // former slice, or 0 if it had none.
    if (CXmlNodePtr scheduleNode = firstChild(arbitration.get(), "schedule"))
    {
        StaticOrderSchedule schedule;
        schedule.readXML(scenarioGraphOf(s), scheduleNode.get());
        setStaticOrderSchedule(s, schedule);
    }
}

void ProcessorBinding::writeXML(Scenario *s, CXmlNode *processorNode) const
{
    CAddAttribute(processorNode, "name", getName());
    auto actors = actorBindings.find(s);
    if (actors != actorBindings.end())
        for (Actor *a : actors->second)
            CAddAttribute(addChild(processorNode, "actor").get(), "name", a->getName());

    // Written even for a scenario without a slice, which then gets a timeslice of 0; the schedule
    // element appears when there is a schedule.
    CXmlNodePtr arbitration = addChild(processorNode, "arbitration");
    CAddAttribute(arbitration.get(), "timeslice", CString(getAllocatedTimeSlice(s)));
    auto schedule = schedules.find(s);
    if (schedule != schedules.end())
        schedule->second.writeXML(addChild(arbitration.get(), "schedule").get());
}

void ProcessorBinding::readResourceUsageXML(CXmlNode *processorNode)
{
    // The value replaces the earlier use by other applications, and a missing element leaves that
    // use unchanged. The lower bound of 0 matters because canAllocateTimeSlice subtracts the
    // value: a negative one would make the wheel look larger than it is.
    if (CXmlNodePtr arbitration = firstChild(processorNode, "arbitration"))
        wheelsizeUsedForOtherGraphs =
            numberAttributeInRange<int>(arbitration.get(), "timeslice", 0, std::numeric_limits<int>::max());
}

void ProcessorBinding::writeResourceUsageXML(CXmlNode *processorNode) const
{
    CAddAttribute(processorNode, "name", getName());
    CXmlNodePtr arbitration = addChild(processorNode, "arbitration");
    // A largest slice of 50 and 20 used by others are written as 70. When readResourceUsageXML
    // takes this in, the whole 70 counts as use by other applications, the 50 included.
    CAddAttribute(arbitration.get(), "timeslice",
                  CString(int(int64_t(getMaxAllocatedTimeSlice()) + wheelsizeUsedForOtherGraphs)));
}

} // namespace FSMSADF
