/*
 * Prepares the coupled case through the shared solver-case preparation, with solver choices passed
 * as keywords, and reviews that preparation by checking the coupled prerequisites.
 */
#include "wing_run_aero_simulation/case_preparation.hpp"
#include "wing_run_aero_struct_simulation/coupled_prerequisites.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation.hpp"

namespace skyloft::wing {

void WingRunAeroStructSimulation::prepare() { prepare_solver_case(*this, SolverChoiceArguments::Keywords); }

Value WingRunAeroStructSimulation::review_prepare() { return review_coupled_prerequisites(*this); }

}  // namespace skyloft::wing
