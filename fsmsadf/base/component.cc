// GraphComponent: parent, id and name of a model object.
#include "fsmsadf/base/component.h"

namespace FSMSADF
{

// Stores the place of a model object as parent and id beside its inherited name.
GraphComponent::GraphComponent(GraphComponent *parent, unsigned int id)
    : parent(parent), id(id)
{
}

GraphComponent::GraphComponent(GraphComponent *parent, unsigned int id, const CString &name)
    : CNamed(name), parent(parent), id(id)
{
}

GraphComponent::GraphComponent(const GraphComponent &c)
    : CCreationNumbered(c), CNamed(c), parent(c.parent), id(c.id)
{
}

GraphComponent &GraphComponent::operator=(const GraphComponent &c)
{
    parent = c.parent;
    id = c.id;
    // Only the name base is assigned; the target's creation number is not touched here, so its
    // place in ordered sets stands.
    CNamed::operator=(c);
    return *this;
}

GraphComponent::~GraphComponent() = default;

} // namespace FSMSADF
