// Depth-first search over the actors of an SDF graph, the building block of
// the strongly-connected-components algorithm. All arrays are indexed by
// actor id, so the graph's actor ids must be 0..n-1.
#ifndef RYVO_SDF_BASE_ALGO_DFS_H
#define RYVO_SDF_BASE_ALGO_DFS_H

#include <vector>

#include "sdf/base/graph.h"

namespace SDF
{

// Fills d (discovery numbers), f (finishing numbers) and pi (the actor from
// which each actor was discovered, none for a root). The values f holds on
// entry decide the order of the roots: largest first, ties in list order;
// an actor whose value is -1 is never a root. With `transpose` set the
// channels are followed backwards. Iterative: the depth is not limited by
// the call stack.
void depthFirstSearch(const SDFgraph *g, std::vector<int> &d, std::vector<int> &f,
                      std::vector<SDFactor *> &pi, bool transpose);

// The actors of g indexed by id; throws when the ids are not 0..n-1.
std::vector<SDFactor *> actorsById(const SDFgraph *g);
// The channel of port p; throws when p has none or the channel lacks an end.
const SDFchannel *connectedChannel(const SDFport *p);
// a itself; throws when a (an end of channel c) is not an actor of g, whose
// actors by id are byId.
SDFactor *actorInGraph(const std::vector<SDFactor *> &byId, const SDFgraph *g, const SDFchannel *c,
                       SDFactor *a);

} // namespace SDF

#endif
