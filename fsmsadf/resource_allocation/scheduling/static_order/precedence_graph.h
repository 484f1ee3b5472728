// PrecedenceGraph: one iteration of a scenario graph in one scenario,
// unrolled into one node per actor firing and one edge per token
// dependence that lies within the iteration, with a level per node (the
// longest chain of execution times from the node to the end of the
// iteration). List scheduling takes the ready node of the highest level.
//
// Invariants: nodes are numbered in creation order (actors in list order,
// per actor its firings in increasing index), and that number orders the
// node sets and breaks ties; a node is a predecessor of another exactly
// when that one is its successor; after construction the graph is acyclic
// and every level is set, and levels are not changed afterwards (the ready
// nodes are kept ordered by them). The graph owns its nodes.
#ifndef RYVO_FSMSADF_RESOURCE_ALLOCATION_SCHEDULING_STATIC_ORDER_PRECEDENCE_GRAPH_H
#define RYVO_FSMSADF_RESOURCE_ALLOCATION_SCHEDULING_STATIC_ORDER_PRECEDENCE_GRAPH_H

#include <memory>
#include <set>
#include <vector>

#include "fsmsadf/base/actor.h"
#include "fsmsadf/base/scenario.h"

namespace FSMSADF
{

class PrecedenceGraph
{
public:
    class Node;
    struct NodeOrder
    {
        bool operator()(const Node *a, const Node *b) const;
    };
    typedef std::set<Node *, NodeOrder> Nodes;

    class Node
    {
    public:
        Node(Actor *actor, int firing, int executionTime, unsigned int number)
            : actor(actor), firing(firing), executionTime(executionTime), level(-1), mark(0), number(number)
        {
        }

        Actor *getActor() const { return actor; }
        int getFiringIndex() const { return firing; }
        int getExecutionTime() const { return executionTime; }
        int getLevel() const { return level; }
        void setLevel(int l) { level = l; }
        int getMark() const { return mark; }
        void setMark(int m) { mark = m; }
        // The creation number, which orders the node sets.
        unsigned int getNumber() const { return number; }
        Nodes &getPredecessors() { return predecessors; }
        Nodes &getSuccessors() { return successors; }
        const Nodes &getPredecessors() const { return predecessors; }
        const Nodes &getSuccessors() const { return successors; }

        // Raises the level to a + the execution time when that is larger
        // and passes a raised level on to the predecessors, and so on up
        // (with a work list, not recursion).
        void computeLevel(int a);

    private:
        Actor *actor;
        int firing;
        int executionTime;
        int level;
        int mark;
        unsigned int number;
        Nodes predecessors;
        Nodes successors;
    };

    // The graph of one iteration of s's scenario graph in s; throws "Graph
    // is not acyclic" when the dependences within it form a cycle.
    explicit PrecedenceGraph(Scenario *s);
    // The same graph, or null when the dependences form a cycle: the
    // iteration deadlocks, which a caller may treat as a result.
    static std::unique_ptr<PrecedenceGraph> ofAcyclicIteration(Scenario *s);
    ~PrecedenceGraph();
    PrecedenceGraph(const PrecedenceGraph &) = delete;
    PrecedenceGraph &operator=(const PrecedenceGraph &) = delete;

    const Nodes &getNodes() const { return nodes; }
    Node *getNode(const Actor *a, int index) const;
    // The node without predecessors of the largest level, the first
    // created of several; null when there is none.
    Node *getNextSourceNode() const;
    // Removes and deletes a node without predecessors or without
    // successors.
    void removeNode(Node *n);

private:
    struct ReadyOrder
    {
        bool operator()(const Node *a, const Node *b) const;
    };

    PrecedenceGraph() = default;
    // Builds the graph of one iteration; false when it has a cycle.
    bool build(Scenario *s);
    void addEdge(Node *from, Node *to);
    // The nodes with every predecessor before its successors; false when
    // there is a cycle. Uses and resets the marks.
    bool orderByPredecessors(std::vector<Node *> &order);

    Nodes nodes;
    // Per actor id, the number of its first node; ids are list positions.
    std::vector<unsigned int> firstNode;
    std::vector<unsigned int> nodeCount;
    // The nodes by number, owned here (so that a constructor that throws
    // leaves nothing behind); null once removed.
    std::vector<std::unique_ptr<Node>> byNumber;
    // The nodes without predecessors, highest level first, then by number.
    std::set<Node *, ReadyOrder> ready;
};

} // namespace FSMSADF

#endif
