// ScenarioMatrices: one max-plus matrix per scenario, keyed by scenario
// name in string order. The map owns its matrices; all of them have one
// size, the number of persistent tokens of the graph.
#ifndef RYVO_FSMSADF_ANALYSIS_BASE_SCENARIO_MATRICES_H
#define RYVO_FSMSADF_ANALYSIS_BASE_SCENARIO_MATRICES_H

#include <cstddef>
#include <map>
#include <memory>

#include "base/maxplus/mpmatrix.h"
#include "base/string/cstring.h"

namespace FSMSADF
{

class ScenarioMatrices
{
public:
    typedef std::map<CString, std::unique_ptr<MaxPlus::Matrix>> Matrices;
    typedef Matrices::const_iterator const_iterator;

    // Stores m under the scenario name; a matrix held there before is
    // deleted. Returns m.
    MaxPlus::Matrix *set(const CString &scenario, std::unique_ptr<MaxPlus::Matrix> m);
    // The matrix of the scenario name, or null.
    MaxPlus::Matrix *find(const CString &scenario) const;
    // The matrix of the scenario name; throws when there is none.
    MaxPlus::Matrix *at(const CString &scenario) const;

    // The entries in name order; the map keeps the matrices.
    const_iterator begin() const { return matrices.begin(); }
    const_iterator end() const { return matrices.end(); }
    bool empty() const { return matrices.empty(); }
    std::size_t size() const { return matrices.size(); }

    // The size of the first matrix in name order; throws on an empty map.
    unsigned int getMatrixSize() const;

private:
    Matrices matrices;
};

} // namespace FSMSADF

#endif
