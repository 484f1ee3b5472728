// Strongly connected components: a depth-first search in list order, then
// one on the transposed graph in decreasing order of finishing numbers;
// the trees of the second search are the components.
#include "sdf/base/algo/components.h"

#include <new>
#include <unordered_set>

#include "base/exception/exception.h"
#include "sdf/base/algo/dfs.h"

namespace SDF
{

SDFcomponents stronglyConnectedComponents(const SDFgraph *g)
{
    const unsigned int n = g->nrActors();
    std::vector<int> d(n, 0), f(n, 0);
    std::vector<SDFactor *> pi;
    try
    {
        pi.assign(n, nullptr);
    }
    catch (const std::bad_alloc &)
    {
        throw CException(RYVO_SOURCE_LOCATION + "Failled malloc");
    }

    depthFirstSearch(g, d, f, pi, false);
    depthFirstSearch(g, d, f, pi, true);

    // Children of every tree node in increasing id order, so that each
    // component is read in preorder without rescanning pi per node.
    std::vector<std::vector<unsigned int>> children(n);
    for (unsigned int j = 0; j < n; j++)
        if (pi[j] != nullptr)
            children[pi[j]->getId()].push_back(j);

    const std::vector<SDFactor *> byId = actorsById(g);
    SDFcomponents components;
    std::vector<std::pair<unsigned int, size_t>> stack;
    for (unsigned int i = 0; i < n; i++)
    {
        if (pi[i] != nullptr)
            continue;
        SDFcomponent_actors component;
        component.push_back(byId[i]);
        stack.assign(1, std::make_pair(i, size_t(0)));
        while (!stack.empty())
        {
            auto &top = stack.back();
            if (top.second == children[top.first].size())
            {
                stack.pop_back();
                continue;
            }
            unsigned int child = children[top.first][top.second++];
            component.push_back(byId[child]);
            stack.push_back(std::make_pair(child, size_t(0)));
        }
        components.push_back(std::move(component));
    }
    return components;
}

bool isStronglyConnected(const SDFgraph *g)
{
    return stronglyConnectedComponents(g).size() == 1;
}

SDFgraph *createComponentGraph(const SDFcomponent_actors &component)
{
    if (component.empty() || component.front()->getGraph() == nullptr)
        throw CException("Cannot create a graph of an empty component.");
    const SDFgraph *g = component.front()->getGraph();

    std::unordered_set<unsigned int> ids;
    for (const SDFactor *a : component)
        ids.insert(a->getId());
    std::vector<bool> keep;
    keep.reserve(g->nrActors());
    for (auto i = g->actorsBegin(); i != g->actorsEnd(); ++i)
        keep.push_back(ids.count((*i)->getId()) != 0);

    std::unique_ptr<SDFgraph> copy(g->createCopy(SDFcomponent(g->getParent(), g->getId())));
    g->copyActorsAndChannels(copy.get(), &keep);
    return copy.release();
}

} // namespace SDF
