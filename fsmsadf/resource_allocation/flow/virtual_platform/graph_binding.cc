// GraphBindingVirtualPlatform: construction and cloning.
#include "fsmsadf/resource_allocation/flow/virtual_platform/graph_binding.h"

namespace FSMSADF
{

GraphBindingVirtualPlatform::GraphBindingVirtualPlatform(const PlatformBinding *binding) : GraphBindingBase(binding)
{
}

// Used by clone(), which passes the tag to the base class and copies the contents afterwards with
// copyTo.
GraphBindingVirtualPlatform::GraphBindingVirtualPlatform(const PlatformBinding *binding, CloneTag tag)
    : GraphBindingBase(binding, tag)
{
}

GraphBindingVirtualPlatform::~GraphBindingVirtualPlatform() = default;

// The override keeps the platform's class across copies; the caller owns the new object.
GraphBindingBase *GraphBindingVirtualPlatform::clone() const
{
    GraphBindingVirtualPlatform *g = new GraphBindingVirtualPlatform(getPlatformBinding(), CloneTag());
    copyTo(*g);
    return g;
}

} // namespace FSMSADF
