// Finite-state machines whose states and edges carry labels.
// FSM::Abstract holds the unlabelled skeleton (machine, state, edge, set of
// edges); FSM::Labeled the machine, state, edge and state set as templates
// over a state-label type S (ordered by operator<) and an edge-label type E.
//
// Invariants: a machine owns every state in its state set and every edge in
// its edge set; states and edges are never removed. Every set of states or
// edges is ordered by creation (each state and edge draws a creation number
// when constructed), never by pointer value, so the numberings that follow
// from set order (the labels of a minimised machine) are reproducible.
//
// Contract of the minimisation (FiniteStateMachine<S, CString>::minimize):
//  - needs a machine with at least one state and its initial state set;
//  - returns a new machine (the caller owns it) with one state per class of
//    equivalent states, labelled 0..k-1; two states are equivalent when,
//    for every edge label, they reach the same classes (state labels play
//    no part); the machine itself is unchanged.
//  Use:
//      FSM::Labeled::FiniteStateMachine<unsigned int, CString> m;  /* addState, addEdge, setInitialState */
//      std::unique_ptr<FSM::Labeled::FiniteStateMachine<unsigned int, CString>> min(m.minimize());
//      auto *init = min->getInitialState();
#ifndef RYVO_BASE_FSM_FSM_H
#define RYVO_BASE_FSM_FSM_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/exception/exception.h"
#include "base/order/creation.h"
#include "base/string/cstring.h"

namespace FSM
{
namespace Abstract
{

class Edge;
class State;

// Edges ordered by creation.
class SetOfEdges : public std::set<Edge *, CreationOrder<Edge>>
{
};

// A state knows its outgoing edges; the machine owns the edges.
class State : public CCreationNumbered
{
public:
    State();
    virtual ~State();
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    // Ends the program when e does not leave this state (a programming
    // error that no input reaches).
    void addOutgoingEdge(Edge *e);
    virtual const SetOfEdges *getOutgoingEdges() const { return outgoing.get(); }

private:
    std::unique_ptr<SetOfEdges> outgoing;
};

class Edge : public CCreationNumbered
{
public:
    Edge(State *src, State *dst) : source(src), destination(dst) {}
    virtual ~Edge() = default;
    Edge(const Edge &) = delete;
    Edge &operator=(const Edge &) = delete;

    virtual State *getSource() const { return source; }
    virtual State *getDestination() const { return destination; }

private:
    State *source;
    State *destination;
};

class FiniteStateMachine
{
public:
    virtual State *getInitialState() const = 0;

protected:
    FiniteStateMachine() = default;
    // Machines are deleted through their labelled type.
    ~FiniteStateMachine() = default;
};

} // namespace Abstract

namespace Labeled
{

template <class S, class E> class State;

// States ordered by creation, with a cache from label to state that
// getStateLabeled fills.
template <class S, class E> class SetOfStates : public std::set<Abstract::State *, CreationOrder<Abstract::State>>
{
public:
    std::map<S, State<S, E> *> labelCache;
};

template <class S, class E> class State : public Abstract::State
{
public:
    explicit State(const S &l) : label(l) {}

    const S &getLabel() const { return label; }

    // A new set (the caller owns it) of the destinations of the outgoing
    // edges labelled l.
    SetOfStates<S, E> *getNextStates(const E &l) const;

    S label;
};

template <class S, class E> class Edge : public Abstract::Edge
{
public:
    Edge(State<S, E> *src, const E &l, State<S, E> *dst) : Abstract::Edge(src, dst), label(l) {}

    const E &getLabel() const { return label; }

    E label;
};

template <class S, class E> class FiniteStateMachine : public Abstract::FiniteStateMachine
{
public:
    typedef Labeled::State<S, E> StateType;
    typedef Labeled::Edge<S, E> EdgeType;
    typedef Labeled::SetOfStates<S, E> StateSet;
    // The current block of each state, during minimisation.
    typedef std::unordered_map<const Abstract::State *, StateSet *> BlockMap;

    FiniteStateMachine() : states(new StateSet), edges(new Abstract::SetOfEdges) {}
    // Deletes every edge, the edge set, every state, the state set.
    virtual ~FiniteStateMachine();
    FiniteStateMachine(const FiniteStateMachine &) = delete;
    FiniteStateMachine &operator=(const FiniteStateMachine &) = delete;

    StateType *getInitialState() const override { return initialState; }
    void setInitialState(StateType *s) { initialState = s; }

    StateSet *getStates() const { return states.get(); }
    Abstract::SetOfEdges *getEdges() const { return edges.get(); }

    // Takes a state created with new; the machine owns it from then on.
    // States are added through here (not into getStates() directly), so
    // that label look-ups see them.
    void addState(StateType *s);
    // A new edge, owned by the machine and registered with src.
    EdgeType *addEdge(StateType *src, const E &label, StateType *dst);

    // The first state in set order with that label, cached per label;
    // throws when no state has it.
    StateType *getStateLabeled(const S &label) const;

    // Minimisation by partition refinement (see the contract at the top).
    FiniteStateMachine<unsigned int, CString> *minimize() const;
    void getOutgoingLabels(const StateType *s, std::set<E> &labels) const;
    bool isEquivalent(const BlockMap &blockOf, const StateType *s1, const StateType *s2) const;
    void setBlock(BlockMap &blockOf, StateSet *block) const;

private:
    // The blocks that s reaches by edges with that label.
    std::set<uint64_t> reachedBlocks(const BlockMap &blockOf, const StateType *s, const E &label) const;

    std::unique_ptr<StateSet> states;
    std::unique_ptr<Abstract::SetOfEdges> edges;
    StateType *initialState = nullptr;
    // Label to first state in set order, built on the first cache miss and
    // rebuilt after states are added: a miss costs a search, not a scan.
    mutable std::map<S, StateType *> labelIndex;
    mutable bool labelIndexValid = false;
};

template <class S, class E> SetOfStates<S, E> *State<S, E>::getNextStates(const E &l) const
{
    auto *next = new SetOfStates<S, E>;
    for (Abstract::Edge *e : *getOutgoingEdges())
        if (static_cast<Edge<S, E> *>(e)->getLabel() == l)
            next->insert(e->getDestination());
    return next;
}

template <class S, class E> FiniteStateMachine<S, E>::~FiniteStateMachine()
{
    for (Abstract::Edge *e : *edges)
        delete e;
    edges.reset();
    for (Abstract::State *s : *states)
        delete s;
    states.reset();
}

template <class S, class E> void FiniteStateMachine<S, E>::addState(StateType *s)
{
    states->insert(s);
    labelIndexValid = false;
}

template <class S, class E>
typename FiniteStateMachine<S, E>::EdgeType *FiniteStateMachine<S, E>::addEdge(StateType *src, const E &label,
                                                                                StateType *dst)
{
    EdgeType *e = new EdgeType(src, label, dst);
    edges->insert(e);
    src->addOutgoingEdge(e);
    return e;
}

template <class S, class E>
typename FiniteStateMachine<S, E>::StateType *FiniteStateMachine<S, E>::getStateLabeled(const S &label) const
{
    auto cached = states->labelCache.find(label);
    if (cached != states->labelCache.end())
        return cached->second;
    if (!labelIndexValid)
    {
        labelIndex.clear();
        for (Abstract::State *s : *states)
        {
            StateType *ls = static_cast<StateType *>(s);
            labelIndex.emplace(ls->getLabel(), ls);
        }
        labelIndexValid = true;
    }
    auto found = labelIndex.find(label);
    if (found == labelIndex.end())
        throw CException("error - state not found in FiniteStateMachine::getStateLabeled");
    states->labelCache.emplace(label, found->second);
    return found->second;
}

template <class S, class E>
void FiniteStateMachine<S, E>::getOutgoingLabels(const StateType *s, std::set<E> &labels) const
{
    for (Abstract::Edge *e : *s->getOutgoingEdges())
        labels.insert(static_cast<EdgeType *>(e)->getLabel());
}

template <class S, class E>
bool FiniteStateMachine<S, E>::isEquivalent(const BlockMap &blockOf, const StateType *s1,
                                            const StateType *s2) const
{
    std::set<E> labels;
    getOutgoingLabels(s1, labels);
    getOutgoingLabels(s2, labels);
    for (const E &l : labels)
    {
        if (reachedBlocks(blockOf, s1, l) != reachedBlocks(blockOf, s2, l))
            return false;
    }
    return true;
}

template <class S, class E>
std::set<uint64_t> FiniteStateMachine<S, E>::reachedBlocks(const BlockMap &blockOf, const StateType *s,
                                                           const E &label) const
{
    // Blocks are disjoint and never empty: the creation number of a block's
    // first state names the block.
    std::unique_ptr<StateSet> next(s->getNextStates(label));
    std::set<uint64_t> blocks;
    for (Abstract::State *n : *next)
        blocks.insert((*blockOf.at(n)->begin())->getCreationNumber());
    return blocks;
}

template <class S, class E> void FiniteStateMachine<S, E>::setBlock(BlockMap &blockOf, StateSet *block) const
{
    for (Abstract::State *s : *block)
        blockOf[s] = block;
}

template <class S, class E> FiniteStateMachine<unsigned int, CString> *FiniteStateMachine<S, E>::minimize() const
{
    typedef FiniteStateMachine<unsigned int, CString> Result;
    if (states->empty())
        throw CException("Cannot minimise a state machine without states.");

    std::vector<std::unique_ptr<StateSet>> blocks;
    blocks.push_back(std::make_unique<StateSet>(*states));
    BlockMap blockOf;
    setBlock(blockOf, blocks.front().get());

    bool split = true;
    while (split)
    {
        split = false;
        std::vector<std::unique_ptr<StateSet>> refined;
        for (std::unique_ptr<StateSet> &x : blocks)
        {
            auto b1 = std::make_unique<StateSet>();
            auto b2 = std::make_unique<StateSet>();
            auto it = x->begin();
            const StateType *first = static_cast<const StateType *>(*it);
            b1->insert(*it);
            for (++it; it != x->end(); ++it)
            {
                if (isEquivalent(blockOf, first, static_cast<const StateType *>(*it)))
                    b1->insert(*it);
                else
                    b2->insert(*it);
            }
            const bool whole = b1->size() == x->size();
            setBlock(blockOf, b1.get());
            refined.push_back(std::move(b1));
            if (!whole)
            {
                setBlock(blockOf, b2.get());
                refined.push_back(std::move(b2));
                split = true;
            }
            x.reset();
        }
        blocks = std::move(refined);
    }

    auto result = std::make_unique<Result>();
    std::unordered_map<const StateSet *, Result::StateType *> stateOfBlock;
    for (size_t i = 0; i < blocks.size(); i++)
    {
        auto *s = new Result::StateType(static_cast<unsigned int>(i));
        result->addState(s);
        stateOfBlock[blocks[i].get()] = s;
    }
    for (const std::unique_ptr<StateSet> &b : blocks)
    {
        const Abstract::State *first = *b->begin();
        for (Abstract::Edge *e : *first->getOutgoingEdges())
            result->addEdge(stateOfBlock.at(b.get()), static_cast<EdgeType *>(e)->getLabel(),
                            stateOfBlock.at(blockOf.at(e->getDestination())));
    }
    if (getInitialState() != nullptr)
    {
        auto initial = blockOf.find(getInitialState());
        if (initial == blockOf.end())
            throw CException("The initial state is not a state of the machine.");
        result->setInitialState(stateOfBlock.at(initial->second));
    }
    return result.release();
}

} // namespace Labeled
} // namespace FSM

#endif
