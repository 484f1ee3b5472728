// PrecedenceGraph: construction of one iteration, the cycle check and the
// levels (both without recursion, so long iterations cannot overflow the
// stack, and the levels in one pass in reverse topological order instead
// of along every path), and the removal of ready nodes.
#include "fsmsadf/resource_allocation/scheduling/static_order/precedence_graph.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <utility>

#include "base/exception/exception.h"
#include "fsmsadf/analysis/base/repetition_vector.h"
#include "fsmsadf/base/channel.h"
#include "fsmsadf/base/port.h"
#include "fsmsadf/base/scenariograph.h"

namespace FSMSADF
{

bool PrecedenceGraph::NodeOrder::operator()(const Node *a, const Node *b) const
{
    return a->getNumber() < b->getNumber();
}

bool PrecedenceGraph::ReadyOrder::operator()(const Node *a, const Node *b) const
{
    if (a->getLevel() != b->getLevel())
        return a->getLevel() > b->getLevel();
    return a->getNumber() < b->getNumber();
}

void PrecedenceGraph::Node::computeLevel(int a)
{
    std::vector<std::pair<Node *, int>> work{{this, a}};
    while (!work.empty())
    {
        auto [n, below] = work.back();
        work.pop_back();
        int raised = below + n->executionTime;
        if (raised <= n->level)
            continue;
        n->level = raised;
        for (Node *p : n->predecessors)
            work.emplace_back(p, raised);
    }
}

PrecedenceGraph::PrecedenceGraph(Scenario *s)
{
    if (!build(s))
        throw CException("Graph is not acyclic");
}

std::unique_ptr<PrecedenceGraph> PrecedenceGraph::ofAcyclicIteration(Scenario *s)
{
    std::unique_ptr<PrecedenceGraph> g(new PrecedenceGraph());
    if (!g->build(s))
        return nullptr;
    return g;
}

bool PrecedenceGraph::build(Scenario *s)
{
    const ScenarioGraph *g = scenarioGraphOf(s);
    RepetitionVector r = computeScenarioRepetitionVector(g, s);

    // Nodes, actor by actor.
    const ScenarioGraph::Actors &actors = g->getActors();
    firstNode.assign(actors.size(), 0);
    nodeCount.assign(actors.size(), 0);
    for (const auto &a : actors)
    {
        unsigned int id = a->getId();
        if (id >= firstNode.size())
        {
            firstNode.resize(id + 1, 0);
            nodeCount.resize(id + 1, 0);
        }
        int count = id < r.size() ? r[id] : 0;
        if (count <= 0)
            continue;
        int time = a->getExecutionTime(s, a->getDefaultProcessorType());
        firstNode[id] = (unsigned int)byNumber.size();
        nodeCount[id] = (unsigned int)count;
        for (int i = 0; i < count; i++)
        {
            byNumber.push_back(std::make_unique<Node>(a.get(), i, time, (unsigned int)byNumber.size()));
            nodes.insert(nodes.end(), byNumber.back().get());
        }
    }

    // Edges: token n of the channel (initial tokens first) is consumed by
    // firing floor((n mod N) / q) of the destination, N = q x r[B] tokens
    // later per iteration; only tokens of this iteration (n < N) count.
    for (const auto &c : g->getChannels())
    {
        Actor *src = c->getSrcActor();
        Actor *dst = c->getDstActor();
        unsigned int p = c->getSrcPort()->getRate(s);
        unsigned int q = c->getDstPort()->getRate(s);
        unsigned int t = c->getInitialTokens();
        unsigned int rA = src->getId() < r.size() ? (unsigned int)std::max(r[src->getId()], 0) : 0;
        unsigned int rB = dst->getId() < r.size() ? (unsigned int)std::max(r[dst->getId()], 0) : 0;
        unsigned int N = q * rB;
        if (N == 0)
            continue;
        for (unsigned int j = 1; j <= rA; j++)
            for (unsigned int k = 1; k <= p; k++)
            {
                unsigned int n = (j - 1) * p + t + k - 1;
                unsigned int f = (unsigned int)std::floor(double(n % N) / double(q)) + 1;
                unsigned int d = (unsigned int)std::floor(double(n) / double(N));
                if (d == 0)
                    addEdge(getNode(src, int(j - 1)), getNode(dst, int(f - 1)));
            }
    }

    // Cycle check, then levels: each node's own time plus the largest
    // level of its successors, computed from the end of the iteration.
    std::vector<Node *> order;
    if (!orderByPredecessors(order))
        return false;
    for (auto i = order.rbegin(); i != order.rend(); ++i)
    {
        Node *n = *i;
        int below = 0;
        for (Node *succ : n->getSuccessors())
            below = std::max(below, succ->getLevel());
        // Response times near the int range must not wrap the sum.
        n->setLevel((int)std::min<int64_t>(INT_MAX, int64_t(below) + n->getExecutionTime()));
    }

    for (Node *n : nodes)
        if (n->getPredecessors().empty())
            ready.insert(n);
    return true;
}

PrecedenceGraph::~PrecedenceGraph() = default;

void PrecedenceGraph::addEdge(Node *from, Node *to)
{
    to->getPredecessors().insert(from);
    from->getSuccessors().insert(to);
}

bool PrecedenceGraph::orderByPredecessors(std::vector<Node *> &order)
{
    order.reserve(nodes.size());
    for (Node *n : nodes)
        n->setMark(0);

    // Depth first along predecessors; a node is finished (mark 2) after all
    // its predecessors, and meeting a node on the current path (mark 1)
    // closes a cycle.
    std::vector<std::pair<Node *, Nodes::const_iterator>> path;
    for (Node *root : nodes)
    {
        if (root->getMark() != 0)
            continue;
        root->setMark(1);
        path.emplace_back(root, root->getPredecessors().begin());
        while (!path.empty())
        {
            auto &[n, next] = path.back();
            if (next == n->getPredecessors().end())
            {
                n->setMark(2);
                order.push_back(n);
                path.pop_back();
                continue;
            }
            Node *pred = *next;
            ++next;
            if (pred->getMark() == 1)
                return false;
            if (pred->getMark() == 0)
            {
                pred->setMark(1);
                path.emplace_back(pred, pred->getPredecessors().begin());
            }
        }
    }
    return true;
}

PrecedenceGraph::Node *PrecedenceGraph::getNode(const Actor *a, int index) const
{
    unsigned int id = a->getId();
    if (index >= 0 && id < nodeCount.size() && (unsigned int)index < nodeCount[id])
    {
        Node *n = byNumber[firstNode[id] + (unsigned int)index].get();
        if (n != nullptr && n->getActor() == a)
            return n;
    }
    throw CException("Precedence graph contains no node with idx " + CString(index));
}

PrecedenceGraph::Node *PrecedenceGraph::getNextSourceNode() const
{
    return ready.empty() ? nullptr : *ready.begin();
}

void PrecedenceGraph::removeNode(Node *n)
{
    if (n->getPredecessors().empty())
    {
        for (Node *succ : n->getSuccessors())
        {
            if (succ == n)
                continue;
            succ->getPredecessors().erase(n);
            if (succ->getPredecessors().empty())
                ready.insert(succ);
        }
    }
    else if (!n->getSuccessors().empty())
        throw CException("Cannot remove node which has predecessors and successors.");
    else
        for (Node *pred : n->getPredecessors())
            pred->getSuccessors().erase(n);

    ready.erase(n);
    nodes.erase(n);
    byNumber[n->getNumber()].reset();
}

} // namespace FSMSADF
