// Depth-first search over the actors of an SDF graph, with an explicit
// stack so that long chains do not exhaust the call stack.
#include "sdf/base/algo/dfs.h"

#include <algorithm>
#include <numeric>

#include "base/exception/exception.h"

namespace SDF
{

// Puts each actor in the slot of its id and rejects an id that is out of range or already taken.
// With n actors and n slots, a normal return therefore means that every slot is filled, so callers
// index the result without a null check. Ids 0, 2, 2 throw at the second 2.
std::vector<SDFactor *> actorsById(const SDFgraph *g)
{
    const unsigned int n = g->nrActors();
    std::vector<SDFactor *> byId(n, nullptr);
    for (auto i = g->actorsBegin(); i != g->actorsEnd(); ++i)
    {
        SDFactor *a = *i;
        if (a->getId() >= n || byId[a->getId()] != nullptr)
            throw CException("Graph '" + g->getName() + "' does not number its actors 0 to " +
                             CString(n - 1) + ": actor '" + a->getName() + "' has id " +
                             CString(a->getId()) + ".");
        byId[a->getId()] = a;
    }
    return byId;
}

// Both ends are required, not just the near one: a missing far end would make getSrcActor or
// getDstActor return null, which the search would take for a port to skip.
const SDFchannel *connectedChannel(const SDFport *p)
{
    const SDFchannel *c = p->getChannel();
    if (c == nullptr)
        throw CException("Port '" + p->getActor()->getName() + "." + p->getName() +
                         "' is not connected to a channel.");
    if (!c->isConnected())
        throw CException("Channel '" + c->getName() + "' is not connected at both ends.");
    return c;
}

// Compares the pointer as well as the id, because an actor of another graph can have an id that is
// in range here.
SDFactor *actorInGraph(const std::vector<SDFactor *> &byId, const SDFgraph *g, const SDFchannel *c,
                       SDFactor *a)
{
    if (a->getId() >= byId.size() || byId[a->getId()] != a)
        throw CException("Channel '" + c->getName() + "' connects actor '" + a->getName() +
                         "', which is not in graph '" + g->getName() + "'.");
    return a;
}

void depthFirstSearch(const SDFgraph *g, std::vector<int> &d, std::vector<int> &f,
                      std::vector<SDFactor *> &pi, bool transpose)
{
    const std::vector<SDFactor *> byId = actorsById(g);
    const unsigned int n = static_cast<unsigned int>(byId.size());
    // resize keeps the values already in d and f, so an actor that this search does not reach
    // leaves with its entry values. Only pi is reset as a whole.
    d.resize(n, 0);
    f.resize(n, 0);
    pi.assign(n, nullptr);

    // Roots: largest root-order value first, ties in actor list order; an
    // actor whose value is -1 (or below) is never a root. One sort replaces
    // a scan of all actors per root.
    const std::vector<int> rootOrder(f);
    // The order is read from a copy of f, since f is overwritten while the roots are still being
    // visited. For a single channel from actor 0 to actor 1, a first pass over zeros gives f[1] =
    // 3 and f[0] = 4, so a second pass starts at actor 0.
    std::vector<SDFactor *> roots;
    roots.reserve(n);
    for (auto i = g->actorsBegin(); i != g->actorsEnd(); ++i)
        if (rootOrder[(*i)->getId()] > -1)
            roots.push_back(*i);
    std::stable_sort(roots.begin(), roots.end(), [&](const SDFactor *a, const SDFactor *b) {
        return rootOrder[a->getId()] > rootOrder[b->getId()];
    });

    enum Colour : unsigned char
    {
        White,
        Grey,
        Black
    };
    std::vector<Colour> colour(n, White);
    int clock = 0;
    struct Frame
    {
        SDFactor *actor;
        SDFactor::PortIterator next;
    };
    std::vector<Frame> stack;

    // Discovery and finishing draw on the same clock, so n reached actors use the numbers 1 to 2n.
    auto discover = [&](SDFactor *u) {
        colour[u->getId()] = Grey;
        d[u->getId()] = ++clock;
        stack.push_back(Frame{u, u->portsBegin()});
    };

    for (SDFactor *root : roots)
    {
        if (colour[root->getId()] != White)
            continue;
        discover(root);
        while (!stack.empty())
        {
            Frame &top = stack.back();
            SDFactor *u = top.actor;
            if (top.next == u->portsEnd())
            {
                colour[u->getId()] = Black;
                f[u->getId()] = ++clock;
                stack.pop_back();
                continue;
            }
            const SDFport *p = *top.next;
            // The iterator moves on before discover can push a frame, because a push may
            // reallocate the stack and leave top dangling. For the same reason u is a copy.
            ++top.next;
            SDFactor *v = nullptr;
            if (transpose && p->getType() == SDFport::In)
                v = connectedChannel(p)->getSrcActor();
            else if (!transpose && p->getType() == SDFport::Out)
                v = connectedChannel(p)->getDstActor();
            if (v == nullptr)
                continue;
            // This check comes before v's id is used as an index into colour, pi and d.
            actorInGraph(byId, g, p->getChannel(), v);
            if (colour[v->getId()] == White)
            {
                pi[v->getId()] = u;
                discover(v);
            }
        }
    }
}

} // namespace SDF
