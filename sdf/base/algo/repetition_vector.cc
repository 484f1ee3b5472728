// Repetition vector of an SDF graph: rate fractions propagated over the
// channels, then scaled to the smallest integer solution.
#include "sdf/base/algo/repetition_vector.h"

#include <limits>

#include "base/exception/exception.h"
#include "sdf/base/algo/dfs.h"

namespace SDF
{

// Works on the whole vector at once, so separate parts of a graph share one scale. The fractions
// 1/1 and 2/3 give l = 3 and the entries 3 and 2; 2/1 and 4/1 give l = 1 and, after division by
// the gcd 2, 1 and 2.
RepetitionVector fractionsToIntegers(const std::vector<CFraction> &fractions)
{
    RepetitionVector result(fractions.size(), 0);
    int64_t l = 1;
    for (const CFraction &f : fractions)
        l = lcm(l, f.denominator());
    if (l == 0 || fractions.empty())
        return result;

    std::vector<int64_t> entries(fractions.size());
    // The division leaves no remainder, because l is a multiple of each denominator.
    for (size_t i = 0; i < fractions.size(); i++)
        entries[i] = Base::checkedMultiply(fractions[i].numerator(), l) / fractions[i].denominator();
    int64_t g = entries[0];
    for (size_t i = 1; i < entries.size(); i++)
        g = gcd(g, entries[i]);
    for (size_t i = 0; i < entries.size(); i++)
    {
        int64_t e = g != 0 ? entries[i] / g : entries[i];
        if (e > std::numeric_limits<int>::max() || e < std::numeric_limits<int>::min())
            throw CException("Repetition vector entry " + CString(static_cast<unsigned int>(i)) +
                             " (" + CString(static_cast<long long>(e)) +
                             ") does not fit in a 32-bit integer.");
        result[i] = static_cast<int>(e);
    }
    return result;
}

namespace
{
// A rate of 0 at the near port would give the fraction 0, which the propagation uses as its mark
// for an unreached actor; at the far port it would be a zero denominator.
void checkRate(const SDFport *p)
{
    if (p->getRate() == 0)
        throw CException("Port '" + p->getActor()->getName() + "." + p->getName() +
                         "' has rate 0; rates must be positive.");
}
} // namespace

RepetitionVector computeRepetitionVector(const SDFgraph *g)
{
    const std::vector<SDFactor *> byId = actorsById(g);
    auto nrPorts = [&](unsigned int a) { return byId[a]->nrPorts(); };
    auto step = [&](unsigned int a, unsigned int k) {
        const SDFactor *actor = byId[a];
        const SDFport *p = actor->portsBegin()[k];
        const SDFchannel *c = connectedChannel(p);
        // The far end; a self-loop's in port finds itself.
        const SDFport *o = c->getSrcPort();
        // For a self-loop the source actor is this actor, so both of its ports are compared with
        // the in port. With rates 2 out and 3 in, the out port yields 2/3 against 1/1, a conflict,
        // while the in port yields 3/3.
        if (o->getActor() == actor)
            o = c->getDstPort();
        actorInGraph(byId, g, c, o->getActor());
        checkRate(p);
        checkRate(o);
        return RateStep{o->getActor()->getId(), p->getRate(), o->getRate()};
    };
    return fractionsToIntegers(propagateRateFractions(g->nrActors(), nrPorts, step));
}

bool isConsistent(const SDFgraph *g)
{
    RepetitionVector v = computeRepetitionVector(g);
    // Entry 0 is enough: actor 0 starts the propagation with 1/1, and a conflict turns the whole
    // vector to zeros. A graph without actors counts as consistent.
    return v.empty() || v[0] != 0;
}

} // namespace SDF
