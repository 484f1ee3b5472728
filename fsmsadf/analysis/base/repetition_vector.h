// Repetition vector of one scenario graph in one scenario: how often each
// actor fires in one iteration under that scenario's port rates. Indexed by
// actor id (ids run 0..n-1); all zeros when the rates are inconsistent.
#ifndef RYVO_FSMSADF_ANALYSIS_BASE_REPETITION_VECTOR_H
#define RYVO_FSMSADF_ANALYSIS_BASE_REPETITION_VECTOR_H

#include <vector>

#include "fsmsadf/base/scenario.h"
#include "fsmsadf/base/scenariograph.h"

namespace FSMSADF
{

typedef std::vector<int> RepetitionVector;

RepetitionVector computeScenarioRepetitionVector(const ScenarioGraph *g, Scenario *s);
// Entry 0 of the scenario's repetition vector is not 0.
bool isConsistent(const ScenarioGraph *g, Scenario *s);

} // namespace FSMSADF

#endif
