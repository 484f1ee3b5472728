// Per-scenario lists of the binding model: the actors of a processor, the
// channels of a connection or of one side of a network interface. One
// mechanism for all of them, so that every binding follows the same rules:
// lookups use the scenario alone (no fall-back to the default scenario), a
// removal first creates an empty list for a scenario that had none, and
// adding keeps a list free of duplicates.
//
// Also the re-keying of bindings to the scenario graphs that isolation gives each
// scenario.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_BINDING_LISTS_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_BINDING_LISTS_H

#include <algorithm>
#include <iostream>
#include <list>
#include <unordered_set>

#include "base/exception/exception.h"
#include "base/log/log.h"
#include "fsmsadf/base/scenario.h"
#include "fsmsadf/base/scenario_map.h"
#include "fsmsadf/base/scenariograph.h"

namespace FSMSADF
{

// Reading a starting mapping replays its bindings through the add and
// allocate operations; what does not fit is left out, with this warning
// naming it (`what`: "Time slice 30 of processor 'p' of tile 't'", ...).
inline void warnLeftOut(const CString &what, const Scenario *s)
{
    logWarning("Starting mapping: " + what + " in scenario '" + s->getName() + "' does not fit; left out.", 0,
               std::cerr);
}

template <class T> using ScenarioList = ScenarioMap<std::list<T *>>;

template <class T> bool listHas(const ScenarioList<T> &lists, Scenario *s, const T *item)
{
    auto l = lists.find(s);
    return l != lists.end() && std::find(l->second.begin(), l->second.end(), item) != l->second.end();
}

// Appends the item unless the scenario's list holds it already.
template <class T> void listAdd(ScenarioList<T> &lists, Scenario *s, T *item)
{
    if (!listHas(lists, s, item))
        lists[s].push_back(item);
}

// Removes the first occurrence; the scenario gets an empty list when it
// had none.
template <class T> void listRemove(ScenarioList<T> &lists, Scenario *s, const T *item)
{
    std::list<T *> &l = lists[s];
    auto i = std::find(l.begin(), l.end(), item);
    if (i != l.end())
        l.erase(i);
}

template <class T> unsigned int listSize(const ScenarioList<T> &lists, Scenario *s)
{
    auto l = lists.find(s);
    return l == lists.end() ? 0 : unsigned(l->second.size());
}

// The actor or channel of the same name in the scenario's scenario graph.
// Objects of that graph stay as they are.
inline Actor *namesakeIn(ScenarioGraph *sg, Actor *a)
{
    return a->getScenarioGraph() == sg ? a : sg->getActor(a->getName());
}
inline Channel *namesakeIn(ScenarioGraph *sg, Channel *c)
{
    return c->getScenarioGraph() == sg ? c : sg->getChannel(c->getName());
}

// Re-points every entry of every scenario's list to its namesake in the
// scenario's current scenario graph. Scenarios without a scenario graph
// (the default scenario) keep their lists.
template <class T> void rebindLists(ScenarioList<T> &lists)
{
    for (auto &entry : lists)
    {
        ScenarioGraph *sg = entry.first->getScenarioGraph();
        if (sg == nullptr)
            continue;
        std::list<T *> rebound;
        std::unordered_set<const T *> seen;
        for (T *item : entry.second)
        {
            T *n = namesakeIn(sg, item);
            if (seen.insert(n).second)
                rebound.push_back(n);
        }
        entry.second = rebound;
    }
}

} // namespace FSMSADF

#endif
