// SDFcomponent: parent, id and name of an SDF model object.
#include "sdf/base/component.h"

namespace SDF
{

SDFcomponent::SDFcomponent(SDFcomponent *parent, unsigned int id) : parent(parent), id(id)
{
}

SDFcomponent::SDFcomponent(SDFcomponent *parent, unsigned int id, const CString &name)
    : CNamed(name), parent(parent), id(id)
{
}

SDFcomponent::SDFcomponent(const SDFcomponent &other)
    : CCreationNumbered(other), CNamed(other), parent(other.parent), id(other.id)
{
}

// Leaves the CCreationNumbered base of this object alone, whereas the copy constructor passes
// other to it. Only the parent pointer changes; the object is not moved between the lists of the
// two parents.
SDFcomponent &SDFcomponent::operator=(const SDFcomponent &other)
{
    parent = other.parent;
    id = other.id;
    CNamed::operator=(other);
    return *this;
}

SDFcomponent::~SDFcomponent()
{
}

} // namespace SDF
