// SDFcomponent: parent, id and name of an SDF model object.
#include "sdf/base/component.h"

namespace SDF
{

SDFcomponent::SDFcomponent(SDFcomponent *parent, unsigned int id) : parent(parent), id(id)
{
}

SDFcomponent::SDFcomponent(SDFcomponent *parent, unsigned int id, const CString &name)
    : parent(parent), id(id), name(name)
{
}

SDFcomponent::SDFcomponent(const SDFcomponent &other)
    : CCreationNumbered(other), parent(other.parent), id(other.id), name(other.name)
{
}

SDFcomponent &SDFcomponent::operator=(const SDFcomponent &other)
{
    parent = other.parent;
    id = other.id;
    name = other.name;
    return *this;
}

SDFcomponent::~SDFcomponent()
{
}

} // namespace SDF
