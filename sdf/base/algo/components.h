// Strongly connected components of an SDF graph (two depth-first searches)
// and the graph of one component.
#ifndef RYVO_SDF_BASE_ALGO_COMPONENTS_H
#define RYVO_SDF_BASE_ALGO_COMPONENTS_H

#include <list>

#include "sdf/base/graph.h"

namespace SDF
{

typedef std::list<SDFactor *> SDFcomponent_actors;
typedef std::list<SDFcomponent_actors> SDFcomponents;

// The components ordered by the ids of their roots; each lists its root
// first, then the actors of its search tree in preorder, children by id.
SDFcomponents stronglyConnectedComponents(const SDFgraph *g);
bool isStronglyConnected(const SDFgraph *g);

// A new graph (the caller owns it) of the same class, name and type as the
// component's graph, holding copies of the component's actors and of the
// channels between them; actors and channels keep their ids.
SDFgraph *createComponentGraph(const SDFcomponent_actors &component);

} // namespace SDF

#endif
