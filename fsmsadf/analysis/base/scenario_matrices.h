// ScenarioMatrices: one max-plus matrix per scenario, keyed by scenario
// name in string order. The map owns its matrices; all of them have one
// size, the number of persistent tokens of the graph.
#ifndef RYVO_FSMSADF_ANALYSIS_BASE_SCENARIO_MATRICES_H
#define RYVO_FSMSADF_ANALYSIS_BASE_SCENARIO_MATRICES_H

#include <map>

#include "base/maxplus/mpmatrix.h"
#include "base/string/cstring.h"

namespace FSMSADF
{

class ScenarioMatrices : public std::map<CString, MaxPlus::Matrix *>
{
public:
    ScenarioMatrices() = default;
    // Deletes every matrix in the map.
    ~ScenarioMatrices();
    ScenarioMatrices(const ScenarioMatrices &) = delete;
    ScenarioMatrices &operator=(const ScenarioMatrices &) = delete;

    // The size of the first matrix in name order; throws on an empty map.
    unsigned int getMatrixSize() const;
};

} // namespace FSMSADF

#endif
