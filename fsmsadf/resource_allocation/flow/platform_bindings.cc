// Look-ups in the flow's list of platform bindings and its starting binding.
#include "fsmsadf/resource_allocation/flow/platform_bindings.h"

#include "base/exception/exception.h"

namespace FSMSADF
{

namespace
{
// Shared by both look-ups: the null check runs once, before their loops start, and the result
// refers to the caller's own list, not a copy.
const PlatformBindings &listOf(const PlatformBindings *bindings)
{
    if (bindings == nullptr)
        throw CException("No list of platform bindings given.");
    return *bindings;
}
} // namespace

PlatformBinding *findPlatformBinding(const PlatformBindings *bindings, const CString &name)
{
    // The list keeps ownership, so the returned pointer dangles once its entry is erased.
    for (const auto &b : listOf(bindings))
        if (b->getName() == name)
            return b.get();
    throw CException("No platform binding exists with name '" + name + "'");
}

PlatformBinding *findInitialPlatformBinding(const PlatformBindings *bindings)
{
    // Tests each binding instead of taking the front, so the look-up does not depend on the order.
    for (const auto &b : listOf(bindings))
        if (b->isInitial())
            return b.get();
    throw CException("No initial platform binding exists");
}

void addInitialPlatformBindingWhenEmpty(PlatformBindings &bindings, PlatformGraph *platformGraph,
                                        Graph *applicationGraph)
{
    if (!bindings.empty())
        return;
    // Appending to an empty list puts this binding first. It points into both graphs, which must
    // outlive it.
    bindings.push_back(std::make_unique<PlatformBinding>(GraphComponent(nullptr, 0, "initial"), platformGraph,
                                                         applicationGraph, true));
}

} // namespace FSMSADF
