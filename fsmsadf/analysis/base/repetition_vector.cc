// Repetition vector of a scenario: the rate propagation of the SDF model,
// run over the actors and ports of a scenario graph with one scenario's
// rates.
#include "fsmsadf/analysis/base/repetition_vector.h"

#include "base/exception/exception.h"
#include "sdf/base/algo/repetition_vector.h"

namespace FSMSADF
{

namespace
{
// Computes how often each actor fires in one iteration by handing the SDF rate propagation a view
// of the scenario graph by actor id: a port count per actor and a step across each port. The
// fractions that come back are scaled to integers. Structural faults such as a missing channel, a
// foreign actor or a zero rate throw, while inconsistent rates end in a vector of zeros, which the
// consistency test reads off entry 0.
CString portInScenario(const Port *p, const Actor *a, const Scenario *s)
{
    return "Port '" + p->getName() + "' on actor: '" + a->getName() + "' in scenario: '" + s->getName() + "'";
}
} // namespace

RepetitionVector computeScenarioRepetitionVector(const ScenarioGraph *g, Scenario *s)
{
    const ScenarioGraph::Actors &actors = g->getActors();
    const unsigned int n = static_cast<unsigned int>(actors.size());
    std::vector<const Actor *> byId(n, nullptr);
    for (const auto &a : actors)
    {
        // n distinct ids below n fill every slot, so no entry of byId is null after the loop. With
        // two actors numbered 0 and 2, the second throws because 2 >= 2.
        if (a->getId() >= n || byId[a->getId()] != nullptr)
            throw CException(RYVO_SOURCE_LOCATION + "Scenario graph '" + g->getName() +
                             "' does not number its actors 0 to " + CString(n - 1) + ": actor '" +
                             a->getName() + "' has id " + CString(a->getId()) + ".");
        byId[a->getId()] = a.get();
    }

    auto nrPorts = [&](unsigned int a) { return static_cast<unsigned int>(byId[a]->getPorts().size()); };
    auto step = [&](unsigned int id, unsigned int k) {
        const Actor *a = byId[id];
        const Port *p = a->getPorts()[k].get();
        const Channel *c = p->getChannel();
        if (c == nullptr)
            throw CException(RYVO_SOURCE_LOCATION + portInScenario(p, a, s) + " has no channel.");
        if (!c->isConnected())
            throw CException(RYVO_SOURCE_LOCATION + "Channel '" + c->getName() +
                             "' is not connected at both ends.");
        // The far end; for a self-loop it is the destination port.
        const Port *o = c->getSrcPort();
        // On a self-loop the step from the destination port compares that port with itself;
        // unequal rates show only in the step from the source port.
        if (o->getActor()->getId() == a->getId())
            o = c->getDstPort();
        const Actor *b = o->getActor();
        // The pointer test catches an actor of another graph whose id happens to be in range.
        if (b->getId() >= n || byId[b->getId()] != b)
            throw CException(RYVO_SOURCE_LOCATION + "Channel '" + c->getName() + "' connects actor '" +
                             b->getName() + "', which is not in scenario graph '" + g->getName() + "'.");
        const unsigned int rate = p->getRate(s);
        const unsigned int farRate = o->getRate(s);
        if (rate == 0)
            throw CException(RYVO_SOURCE_LOCATION + portInScenario(p, a, s) + " has rate 0.");
        if (farRate == 0)
            throw CException(RYVO_SOURCE_LOCATION + portInScenario(o, b, s) + " has rate 0.");
        // With rate 2 here and 3 at the far end, balance needs 2 * q(a) = 3 * q(b), so a fires 3
        // times for every 2 firings of b.
        return SDF::RateStep{b->getId(), rate, farRate};
    };
    return SDF::fractionsToIntegers(SDF::propagateRateFractions(n, nrPorts, step));
}

bool isConsistent(const ScenarioGraph *g, Scenario *s)
{
    RepetitionVector v = computeScenarioRepetitionVector(g, s);
    // A graph without actors counts as consistent; testing for it first keeps v[0] in range.
    return v.empty() || v[0] != 0;
}

} // namespace FSMSADF
