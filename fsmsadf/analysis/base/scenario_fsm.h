// Scenario FSMs as labelled state machines: the application's scenario FSM
// turned into a machine whose edges carry the scenario entered next, its
// minimal form, machines whose edges carry max-plus matrices, and the
// synchronisation of a graph's scenario graphs by an extra actor.
//
// Contract of the conversions:
//  - createEdgeLabeledScenarioFSM needs an FSM with its initial state set;
//    states are labelled with the application states' ids, edges with the
//    name of the destination's scenario;
//  - createMinimalScenarioFSM returns the minimal machine, states labelled
//    0..k-1 (the machine that the throughput analysis walks);
//  - the matrix-labelled machines take the matrix of each edge label from
//    the map (throwing for a label without one) and do not own the map's
//    matrices; the merged machine owns the matrices it creates;
//  - every function returns a new object that the caller owns.
//  Use:
//      std::unique_ptr<FSM::Labeled::FiniteStateMachine<unsigned int, CString>> fsm(
//          FSMSADF::createMinimalScenarioFSM(graph->getFSM()));
//      for (auto *s : *fsm->getStates()) { /* edges: s->getOutgoingEdges() */ }
#ifndef RYVO_FSMSADF_ANALYSIS_BASE_SCENARIO_FSM_H
#define RYVO_FSMSADF_ANALYSIS_BASE_SCENARIO_FSM_H

#include <memory>
#include <vector>

#include "base/fsm/fsm.h"
#include "base/maxplus/mpmatrix.h"
#include "fsmsadf/analysis/base/scenario_matrices.h"

namespace FSMSADF
{

class FSM;
class Graph;

// States: ids of the application FSM's states; edges: scenario names.
class EdgeLabeledScenarioFSM : public ::FSM::Labeled::FiniteStateMachine<unsigned int, CString>
{
};

// States: labels of an edge-labelled machine; edges: matrices.
class MatrixLabeledScenarioFSM : public ::FSM::Labeled::FiniteStateMachine<unsigned int, MaxPlus::Matrix *>
{
public:
    // Takes a matrix that the machine then owns (merged edge labels).
    MaxPlus::Matrix *adoptMatrix(MaxPlus::Matrix *m);

private:
    std::vector<std::unique_ptr<MaxPlus::Matrix>> ownMatrices;
};

EdgeLabeledScenarioFSM *createEdgeLabeledScenarioFSM(const FSM *fsm);
::FSM::Labeled::FiniteStateMachine<unsigned int, CString> *createMinimalScenarioFSM(const FSM *fsm);

MatrixLabeledScenarioFSM *
createMatrixLabeledScenarioFSM(const ::FSM::Labeled::FiniteStateMachine<unsigned int, CString> *fsm,
                               const ScenarioMatrices *matrices);
// The same with the parallel edges between two states merged into one edge
// labelled with the entry-wise maximum of their matrices.
MatrixLabeledScenarioFSM *
createMergedMatrixLabeledScenarioFSM(const ::FSM::Labeled::FiniteStateMachine<unsigned int, CString> *fsm,
                                     const ScenarioMatrices *matrices);

// A copy of g in which every scenario graph has an actor "sync-actor" with
// a self-loop "sync-selfedge" and channels "sync-src" and "sync-dst" that
// run beside the first channel of the scenario graph. Throws for a
// scenario graph without channels.
Graph *synchronizeScenarios(const Graph *g);

} // namespace FSMSADF

#endif
