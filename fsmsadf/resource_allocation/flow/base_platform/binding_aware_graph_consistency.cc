// BindingAwareGraphBase: the check that every modelled scenario graph is
// consistent. An inconsistent graph has an empty iteration, on which a
// throughput analysis finds nothing to wait for; so a model that breaks
// the balance of rates is an error that names the channel, never a
// binding with an unbounded throughput.
#include <cstdint>
#include <vector>

#include "base/exception/exception.h"
#include "base/math/fraction.h"
#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/resource_allocation/flow/base_platform/binding_aware_graph.h"

namespace FSMSADF
{

namespace
{

// Firing counts relative to a root actor, kept as a weighted union-find:
// count(a) = ratio[a] * count(parent[a]), ratios as reduced fractions.
class RateBalance
{
public:
    explicit RateBalance(size_t nrActors) : parent(nrActors), ratio(nrActors, CFraction(1, 1))
    {
        for (size_t a = 0; a < nrActors; a++)
            parent[a] = a;
    }

    // Adds the balance p * count(src) = q * count(dst); false when it
    // contradicts the balances added before.
    bool add(size_t src, size_t dst, unsigned int p, unsigned int q)
    {
        CFraction rs = root(src);
        size_t rootSrc = parent[src];
        CFraction rd = root(dst);
        size_t rootDst = parent[dst];
        // count(dst) / count(src) must be p / q.
        CFraction wanted = CFraction::make(p, q);
        if (rootSrc == rootDst)
            return (rd * CFraction::make(rs.denominator(), rs.numerator())).reduce() == wanted.reduce();
        // count(rootDst) / count(rootSrc) = wanted * rs / rd.
        parent[rootDst] = rootSrc;
        ratio[rootDst] = (wanted * rs * CFraction::make(rd.denominator(), rd.numerator())).reduce();
        return true;
    }

private:
    // Points a straight at its root; its ratio then holds count(a) /
    // count(root).
    CFraction root(size_t a)
    {
        std::vector<size_t> path;
        while (parent[a] != a)
        {
            path.push_back(a);
            a = parent[a];
        }
        // From the node next to the root outwards.
        for (auto i = path.rbegin(); i != path.rend(); ++i)
        {
            size_t up = parent[*i];
            if (up != a)
                ratio[*i] = (ratio[*i] * ratio[up]).reduce();
            parent[*i] = a;
        }
        return path.empty() ? CFraction(1, 1) : ratio[path.front()];
    }

    std::vector<size_t> parent;
    std::vector<CFraction> ratio;
};

// The first channel, in list order, whose rates contradict those of the
// channels before it; null when there is none.
const Channel *unbalancedChannel(const ScenarioGraph *g, Scenario *s)
{
    RateBalance balance(g->getActors().size());
    for (const auto &c : g->getChannels())
        if (!balance.add(c->getSrcActor()->getId(), c->getDstActor()->getId(), c->getSrcPort()->getRate(s),
                         c->getDstPort()->getRate(s)))
            return c.get();
    return nullptr;
}

} // namespace

void BindingAwareGraphBase::checkConsistency() const
{
    for (const auto &graph : getScenarioGraphs())
    {
        const ScenarioGraph *g = graph.get();
        Scenario *s = getScenario(g);
        if (isConsistent(g, s))
            continue;
        const Channel *c = unbalancedChannel(g, s);
        throw CException("The binding-aware graph of scenario graph '" + g->getName() +
                         "' is not consistent in scenario '" + s->getName() + "'" +
                         (c != nullptr ? ": the rates of channel '" + c->getName() + "' do not balance." : "."));
    }
}

} // namespace FSMSADF
