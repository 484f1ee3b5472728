// ScenarioMap: the one container for per-scenario values of the
// application model (port rates, execution times, memory needs, token
// sizes, storage distributions).
//
// Keys are scenario objects, ordered by their creation (CreationOrder), so
// iterating a map visits the scenarios in the same order in every copy of a
// graph. The lookup rule of the model lives here alone: the value stored
// under the scenario, else the one under the graph's default scenario, else
// an error that the caller words.
#ifndef RYVO_FSMSADF_BASE_SCENARIO_MAP_H
#define RYVO_FSMSADF_BASE_SCENARIO_MAP_H

#include <map>

#include "base/exception/exception.h"
#include "base/order/creation.h"
#include "fsmsadf/base/scenario.h"

namespace FSMSADF
{

template <class V> class ScenarioMap : public std::map<Scenario *, V, CreationOrder<Scenario>>
{
public:
    typedef std::map<Scenario *, V, CreationOrder<Scenario>> Base;

    // The value under s, else under dflt; null when neither has one.
    const V *findWithFallback(Scenario *s, Scenario *dflt) const
    {
        auto i = this->find(s);
        if (i == this->end())
            i = this->find(dflt);
        return i == this->end() ? nullptr : &i->second;
    }
    V *findWithFallback(Scenario *s, Scenario *dflt)
    {
        const ScenarioMap &self = *this;
        return const_cast<V *>(self.findWithFallback(s, dflt));
    }

    bool hasWithFallback(Scenario *s, Scenario *dflt) const
    {
        return findWithFallback(s, dflt) != nullptr;
    }

    // The value under s, else under dflt; otherwise throws the CException
    // whose text makeError() gives (built only when needed).
    template <class MakeError>
    const V &lookup(Scenario *s, Scenario *dflt, MakeError makeError) const
    {
        const V *v = findWithFallback(s, dflt);
        if (v == nullptr)
            throw CException(makeError());
        return *v;
    }
    template <class MakeError> V &lookup(Scenario *s, Scenario *dflt, MakeError makeError)
    {
        V *v = findWithFallback(s, dflt);
        if (v == nullptr)
            throw CException(makeError());
        return *v;
    }

    // Replaces the contents by the entries of `other`, whose keys may belong
    // to another application graph: each key is mapped to the scenario of
    // the same name in `graph` (Graph::getScenario, so "_default_" gives the
    // default scenario). When a lookup throws, the entries stored so far
    // stay.
    template <class G> void assignByName(const ScenarioMap &other, G *graph)
    {
        if (&other == this)
        {
            ScenarioMap copy(other);
            assignByName(copy, graph);
            return;
        }
        this->clear();
        for (const auto &entry : other)
            (*this)[graph->getScenario(entry.first->getName())] = entry.second;
    }
};

} // namespace FSMSADF

#endif
