// The unlabelled state of the finite-state machines: its outgoing-edge set.
#include "base/fsm/fsm.h"

#include <cstdlib>
#include <iostream>

namespace FSM
{
namespace Abstract
{

State::State() : outgoing(new SetOfEdges)
{
}

State::~State() = default;

void State::addOutgoingEdge(Edge *e)
{
    if (e->getSource() != this)
    {
        std::cerr << RYVO_SOURCE_LOCATION << "assertion failed: e->getSource() == this" << std::endl;
        std::abort();
    }
    outgoing->insert(e);
}

} // namespace Abstract
} // namespace FSM
