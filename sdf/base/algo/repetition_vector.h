// sdf/base/algo: algorithms on SDF graphs: repetition vectors, strongly connected components, DFS.
//
// Repetition vectors: how often each actor fires in one iteration, found
// by propagating exact rate fractions from the first actor of every
// connected part. The vector is indexed by actor id; an inconsistent graph
// gives all zeros. The propagation is shared with the repetition vector of
// a scenario of an application graph.
#ifndef RYVO_SDF_BASE_ALGO_REPETITION_VECTOR_H
#define RYVO_SDF_BASE_ALGO_REPETITION_VECTOR_H

#include <cstdint>
#include <vector>

#include "base/math/fraction.h"
#include "sdf/base/graph.h"

namespace SDF
{

typedef std::vector<int> RepetitionVector;

RepetitionVector computeRepetitionVector(const SDFgraph *g);
// Entry 0 of the repetition vector is not 0.
bool isConsistent(const SDFgraph *g);

// One step of the propagation: the actor at the far end of a port and the
// two rates (this port's, the far port's).
struct RateStep
{
    unsigned int farActor;
    uint64_t rate;
    uint64_t farRate;
};

// The propagation over any graph given as functions of actor indices:
// nrPorts(a) the number of ports of actor a, step(a, k) the step of its
// k-th port (it throws for a port it cannot follow). Every actor that is
// not reached yet starts a part with 1/1; ports are followed depth first
// in port order, with an explicit stack.
template <class NrPorts, class Step>
std::vector<CFraction> propagateRateFractions(unsigned int nrActors, NrPorts nrPorts, Step step);

// Integers from the fractions: scaled by the lcm of the denominators and
// divided by the gcd of the entries; all zeros when a fraction is 0/0.
// Throws when an entry does not fit in 32 bits.
RepetitionVector fractionsToIntegers(const std::vector<CFraction> &fractions);

template <class NrPorts, class Step>
std::vector<CFraction> propagateRateFractions(unsigned int nrActors, NrPorts nrPorts, Step step)
{
    const CFraction unreached(0, 1);
    const CFraction conflict(0, 0);
    std::vector<CFraction> fractions(nrActors, unreached);
    struct Frame
    {
        unsigned int actor;
        unsigned int port;
    };
    std::vector<Frame> stack;
    for (unsigned int root = 0; root < nrActors; root++)
    {
        if (fractions[root] != unreached)
            continue;
        fractions[root] = CFraction(1, 1);
        stack.push_back(Frame{root, 0});
        while (!stack.empty())
        {
            Frame &top = stack.back();
            if (top.port >= nrPorts(top.actor))
            {
                stack.pop_back();
                continue;
            }
            const unsigned int a = top.actor;
            const RateStep s = step(a, top.port++);
            const CFraction r =
                fractions[a] * CFraction::make(static_cast<int64_t>(s.rate), static_cast<int64_t>(s.farRate));
            CFraction &q = fractions[s.farActor];
            if (q == unreached)
            {
                q = r;
                stack.push_back(Frame{s.farActor, 0});
            }
            else if (q != r)
            {
                fractions.assign(nrActors, conflict);
                return fractions;
            }
        }
    }
    return fractions;
}

} // namespace SDF

#endif
