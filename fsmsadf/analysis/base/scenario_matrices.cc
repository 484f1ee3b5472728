// ScenarioMatrices (see the header).
#include "fsmsadf/analysis/base/scenario_matrices.h"

#include "base/exception/exception.h"

namespace FSMSADF
{

ScenarioMatrices::~ScenarioMatrices()
{
    for (auto &entry : *this)
        delete entry.second;
}

unsigned int ScenarioMatrices::getMatrixSize() const
{
    if (empty())
        throw CException("There are no scenario matrices.");
    return begin()->second->getSize();
}

} // namespace FSMSADF
