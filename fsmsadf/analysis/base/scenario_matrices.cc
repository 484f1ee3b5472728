// ScenarioMatrices (see the header).
#include "fsmsadf/analysis/base/scenario_matrices.h"

#include "base/exception/exception.h"

namespace FSMSADF
{

// Stores and looks up the matrices by scenario name, with two kinds of lookup: one answers null
// for an unknown name, the other builds on it and throws.
MaxPlus::Matrix *ScenarioMatrices::set(const CString &scenario, std::unique_ptr<MaxPlus::Matrix> m)
{
    // The reference is to the map's own entry, created empty for a new name, so the assignment
    // below either fills it or replaces and deletes the old matrix.
    std::unique_ptr<MaxPlus::Matrix> &slot = matrices[scenario];
    slot = std::move(m);
    return slot.get();
}

MaxPlus::Matrix *ScenarioMatrices::find(const CString &scenario) const
{
    auto found = matrices.find(scenario);
    return found == matrices.end() ? nullptr : found->second.get();
}

MaxPlus::Matrix *ScenarioMatrices::at(const CString &scenario) const
{
    MaxPlus::Matrix *m = find(scenario);
    if (m == nullptr)
        throw CException("Scenario '" + scenario + "' has no matrix.");
    return m;
}

unsigned int ScenarioMatrices::getMatrixSize() const
{
    if (empty())
        throw CException("There are no scenario matrices.");
    return begin()->second->getSize();
}

} // namespace FSMSADF
