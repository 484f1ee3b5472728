// StaticOrderSchedule: insertion, walking, minimising, rebinding and the
// schedule element of a processor's arbitration.
#include "fsmsadf/resource_allocation/scheduling/static_order/static_order_schedule.h"

#include <set>

#include "base/exception/exception.h"
#include "base/math/fraction.h"
#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/base/scenariograph.h"
#include "fsmsadf/base/xml_util.h"

namespace FSMSADF
{

// Keeps a processor's firing order as a list of entries plus the index where the repeating part
// starts, and edits the two together. Inserting and removing entries shift that index, while
// minimizing rebuilds list and index from comparisons of actor ids. In XML the index travels as an
// attribute of the state it points to.
StaticOrderSchedule::iterator StaticOrderSchedule::insertEntry(iterator position, Actor *a)
{
    // Taken before the insertion, which may invalidate the iterator.
    int index = int(position - begin());
    // With a start of 2, inserting at 1 moves it to 3; inserting at 2 leaves it, and the new entry
    // becomes the first periodic one.
    if (startOfPeriodicRegime != -1 && index < startOfPeriodicRegime)
        startOfPeriodicRegime++;
    return insert(position, StaticOrderScheduleEntry(a));
}

StaticOrderSchedule::iterator StaticOrderSchedule::getEntry(int index)
{
    // A negative index becomes a huge unsigned value and fails the same test as one past the end.
    return unsigned(index) < size() ? begin() + index : end();
}

StaticOrderSchedule::const_iterator StaticOrderSchedule::getEntry(int index) const
{
    return unsigned(index) < size() ? begin() + index : end();
}

// The index must be that of an existing entry, as it is not checked here.
unsigned int StaticOrderSchedule::actorId(int index) const
{
    Actor *a = (*this)[index].getActor();
    if (a == nullptr)
        throw CException(RYVO_SOURCE_LOCATION + "State not associated with an actor.");
    return a->getId();
}

StaticOrderSchedule::ActorCounts StaticOrderSchedule::getActorCounts() const
{
    ActorCounts counts;
    for (const StaticOrderScheduleEntry &e : *this)
        counts[e.getActor()]++;
    return counts;
}

int StaticOrderSchedule::getNrIterationsPerPeriod(ScenarioGraph *sg, Scenario *s) const
{
    int n = getLastIndex() - startOfPeriodicRegime + 1;
    if (n <= 0)
        throw CException(RYVO_SOURCE_LOCATION + "No periodic regime in the schedule");
    RepetitionVector repetitionVector = computeScenarioRepetitionVector(sg, s);
    std::set<Actor *, CreationOrder<Actor>> actors;
    for (int index = 0; index < int(size()); index++)
    {
        // Called only for its exception on an entry without an actor.
        actorId(index);
        actors.insert((*this)[index].getActor());
    }
    int64_t sum = 0;
    for (Actor *a : actors)
    {
        if (a->getId() >= repetitionVector.size())
            throw CException("Actor '" + a->getName() + "' is not an actor of scenario graph '" + sg->getName() + "'.");
        sum = Base::checkedAdd(sum, repetitionVector[a->getId()]);
    }
    // With repetition counts 2 and 1 the sum is 3; a periodic part of 6 entries gives 3/6 = 1/2,
    // so 2 iterations.
    return int(CFraction::make(sum, n).reduce().denominator());
}

void StaticOrderSchedule::minimize()
{
    if (empty())
        return;
    const int s = startOfPeriodicRegime;
    // A start outside the entries has no periodic part to minimise either.
    if (s < 0 || s > getLastIndex())
        throw CException(RYVO_SOURCE_LOCATION + "No periodic regime in the schedule");

    // The shortest period of the periodic part, by a greedy scan.
    int periodEnd = s;
    // match walks the candidate period s..periodEnd while p walks the entries after it. In A B A B
    // with s = 0, the B at 1 extends the candidate to A B, and entries 2 and 3 repeat it, so
    // periodEnd stays 1.
    int match = s;
    bool complete = true;
    int p = next(s);
    while (p != s)
    {
        complete = false;
        if (actorId(p) != actorId(match))
        {
            periodEnd = p;
            match = s;
        }
        else
        {
            match = next(match);
            if (match == next(periodEnd))
            {
                match = s;
                complete = true;
            }
        }
        // Stops before next would wrap p to s, because p must still be the last index below.
        if (isLast(p))
            break;
        p = next(p);
    }
    // A B A ends halfway through a repeat of A B, so the whole part is kept as the period.
    if (!complete)
        periodEnd = p;

    // Whole periods at the end of the transient part join the periodic part.
    int boundary = previous(s);
    int q = boundary;
    match = periodEnd;
    // For X A B A B with s = 3, entries 2 and 1 match the period backwards, boundary drops to 0,
    // and the result is X A B with start 1.
    while (getEntry(q) != end() && actorId(q) == actorId(match))
    {
        q = previous(q);
        if (match == s)
        {
            match = periodEnd;
            boundary = q;
        }
        else
        {
            match = previous(match);
        }
    }

    StaticOrderSchedule minimized;
    if (getEntry(boundary) != end())
    {
        minimized.insert(minimized.end(), begin(), begin() + boundary + 1);
        minimized.startOfPeriodicRegime = boundary + 1;
    }
    else
    {
        minimized.startOfPeriodicRegime = 0;
    }
    minimized.insert(minimized.end(), begin() + s, begin() + periodEnd + 1);
    *this = minimized;
}

void StaticOrderSchedule::rebind(ScenarioGraph *sg)
{
    for (int index = 0; index < int(size());)
    {
        Actor *a = (*this)[index].getActor();
        if (a != nullptr && sg->hasActor(a->getName()))
        {
            (*this)[index].setActor(sg->getActor(a->getName()));
            index++;
            continue;
        }
        // The index stays put, since the next entry has moved into this place.
        erase(begin() + index);
        if (startOfPeriodicRegime != -1 && index < startOfPeriodicRegime)
            startOfPeriodicRegime--;
    }
}

void StaticOrderSchedule::readXML(ScenarioGraph *sg, CXmlNode *scheduleNode)
{
    forEachChild(scheduleNode, "state", [&](CXmlNode *state) {
        if (!CHasAttribute(state, "actor"))
            throw CException("Static-order schedule state has no actor.");
        appendActor(sg->getActor(CGetAttribute(state, "actor")));
        // The index counts entries already present before reading; if several states carry the
        // mark, the last one wins.
        if (CHasAttribute(state, "startOfPeriodicRegime") &&
            CGetAttribute(state, "startOfPeriodicRegime") == "true")
            startOfPeriodicRegime = getLastIndex();
    });
}

void StaticOrderSchedule::writeXML(CXmlNode *scheduleNode) const
{
    for (int index = 0; index < int(size()); index++)
    {
        CXmlNodePtr state = addChild(scheduleNode, "state");
        Actor *a = (*this)[index].getActor();
        if (a == nullptr)
            throw CException(RYVO_SOURCE_LOCATION + "State not associated with an actor.");
        CAddAttribute(state.get(), "actor", a->getName());
        // A start of -1 matches no index, so no state is marked.
        if (index == startOfPeriodicRegime)
            CAddAttribute(state.get(), "startOfPeriodicRegime", "true");
    }
}

} // namespace FSMSADF
