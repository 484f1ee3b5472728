// GraphComponent: parent, id and name of a model object.
#include "fsmsadf/base/component.h"

namespace FSMSADF
{

GraphComponent::GraphComponent(GraphComponent *parent, unsigned int id)
    : parent(parent), id(id)
{
}

GraphComponent::GraphComponent(GraphComponent *parent, unsigned int id, const CString &name)
    : parent(parent), id(id), name(name)
{
}

GraphComponent::GraphComponent(const GraphComponent &c)
    : CCreationNumbered(c), parent(c.parent), id(c.id), name(c.name)
{
}

GraphComponent &GraphComponent::operator=(const GraphComponent &c)
{
    parent = c.parent;
    id = c.id;
    name = c.name;
    return *this;
}

GraphComponent::~GraphComponent() = default;

} // namespace FSMSADF
