// GraphBindingVarnelPlatform: construction and cloning.
#include "fsmsadf/resource_allocation/flow/varnel_platform/graph_binding.h"

namespace FSMSADF
{

GraphBindingVarnelPlatform::GraphBindingVarnelPlatform(const PlatformBinding *binding) : GraphBindingBase(binding)
{
}

// The tag selects the base constructor used for cloning; clone() then fills the object through
// copyTo.
GraphBindingVarnelPlatform::GraphBindingVarnelPlatform(const PlatformBinding *binding, CloneTag tag)
    : GraphBindingBase(binding, tag)
{
}

GraphBindingVarnelPlatform::~GraphBindingVarnelPlatform() = default;

// Returns a new object of this same class, tied to the same platform binding, which the caller
// must own.
GraphBindingBase *GraphBindingVarnelPlatform::clone() const
{
    GraphBindingVarnelPlatform *g = new GraphBindingVarnelPlatform(getPlatformBinding(), CloneTag());
    copyTo(*g);
    return g;
}

} // namespace FSMSADF
