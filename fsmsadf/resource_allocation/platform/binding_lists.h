// Per-scenario lists of the binding model: the actors of a processor, the
// channels of a connection or of one side of a network interface. One
// mechanism for all of them, so that every binding follows the same rules:
// lookups use the scenario alone (no fall-back to the default scenario), a
// removal first creates an empty list for a scenario that had none, and
// adding keeps a list free of duplicates.
//
// Also the index that keeps the positions of the items beside such lists,
// and the re-keying of bindings to the scenario graphs that isolation gives
// each scenario.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_BINDING_LISTS_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_PLATFORM_BINDING_LISTS_H

#include <algorithm>
#include <climits>
#include <iostream>
#include <list>
#include <unordered_map>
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

// Where each key sits in the per-scenario lists of one binding: its first
// record and its number of records. Kept beside the lists, which keep their
// order (results and written documents follow it), so that a membership
// test or a removal needs no walk over the list: a tile with thousands of
// actors is asked for every try of every actor. A scenario's positions are
// read from its list when first needed, then kept up to date by the
// operations below, which are the only ones that may change the list while
// positions are kept; the owner drops them all (clear) whenever its lists
// are handed out for change, replaced or re-keyed. A copy starts empty:
// positions point into one object's lists. Const queries fill it in, so an
// index, like its binding, is not for several threads at once.
//
// KeyOf maps a record to its key (the record itself for lists of model
// objects, the actor or channel of a memory binding's record).
template <class Key, class Record, class KeyOf> class ListIndex
{
public:
    typedef std::list<Record> List;
    typedef ScenarioMap<List> Lists;

    ListIndex() = default;
    ListIndex(const ListIndex &) {}
    ListIndex &operator=(const ListIndex &)
    {
        clear();
        return *this;
    }

    void clear() { positions.clear(); }

    bool has(const Lists &lists, Scenario *s, const Key *k) const { return of(lists, s).count(k) != 0; }

    // The key's first record in the scenario's list; null when none.
    const Record *first(const Lists &lists, Scenario *s, const Key *k) const
    {
        const Positions &p = of(lists, s);
        auto e = p.find(k);
        return e == p.end() ? nullptr : &*e->second.first;
    }

    // Visits the key's records in list order while visit returns true.
    template <class Visit> void forEach(const Lists &lists, Scenario *s, const Key *k, Visit visit) const
    {
        const Positions &p = of(lists, s);
        auto e = p.find(k);
        if (e == p.end())
            return;
        auto r = e->second.first;
        for (unsigned int left = e->second.count; left > 0; ++r)
            if (KeyOf()(*r) == k)
            {
                --left;
                if (!visit(*r))
                    return;
            }
    }

    // Appends the record to the scenario's list (created when missing).
    void append(Lists &lists, Scenario *s, const Record &r)
    {
        Positions &p = of(lists, s);
        List &l = lists[s];
        l.push_back(r);
        auto e = p.try_emplace(KeyOf()(r), Entry{std::prev(l.cend()), 0}).first;
        e->second.count++;
    }

    // Erases the key's first record, or all of them; the scenario gets an
    // empty list when it had none.
    void eraseFirst(Lists &lists, Scenario *s, const Key *k) { erase(lists, s, k, 1); }
    void eraseAll(Lists &lists, Scenario *s, const Key *k) { erase(lists, s, k, UINT_MAX); }

private:
    struct Entry
    {
        typename List::const_iterator first;
        unsigned int count;
    };
    typedef std::unordered_map<const Key *, Entry> Positions;

    // The scenario's positions, read from its list when not kept yet.
    Positions &of(const Lists &lists, Scenario *s) const
    {
        auto kept = positions.find(s);
        if (kept != positions.end())
            return kept->second;
        Positions &p = positions[s];
        auto l = lists.find(s);
        if (l != lists.end())
            for (auto r = l->second.cbegin(); r != l->second.cend(); ++r)
                p.try_emplace(KeyOf()(*r), Entry{r, 0}).first->second.count++;
        return p;
    }

    void erase(Lists &lists, Scenario *s, const Key *k, unsigned int most)
    {
        Positions &p = of(lists, s);
        List &l = lists[s];
        auto e = p.find(k);
        if (e == p.end())
            return;
        Entry &entry = e->second;
        auto r = entry.first;
        for (unsigned int erased = 0; erased < most && entry.count > 0;)
            if (KeyOf()(*r) == k)
            {
                r = l.erase(r);
                --entry.count;
                ++erased;
            }
            else
                ++r;
        if (entry.count == 0)
        {
            p.erase(e);
            return;
        }
        while (KeyOf()(*r) != k)
            ++r;
        entry.first = r;
    }

    mutable std::unordered_map<const Scenario *, Positions> positions;
};

// The key of a list of model objects: the object itself.
template <class T> struct ItemItself
{
    const T *operator()(const T *item) const { return item; }
};
template <class T> using ScenarioListIndex = ListIndex<T, T *, ItemItself<T>>;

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
