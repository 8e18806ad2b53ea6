/*
 * Launches the simulation in the background. run() clears the old marker and asks the host for the
 * reference geometry. It then builds the script_run_dafoam.py line with -task=run_model and the
 * flow, convergence, reference and geometry options. Finally it hands the host the chain ending
 * with the boundary export lines. review_run then waits for the marker and checks the run log.
 */
#include <optional>
#include <string>

#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_run_aero_simulation/solver_launch.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation_files.hpp"

namespace skyloft::wing {

using aero_simulation::kRunLog;

// Every value is read and converted where it is first needed, so a missing
// or bad one stops the run before the host receives any chain; the stale
// marker is gone by then, and review_run keeps answering "running".
void WingRunAeroSimulation::run() {
  remove_stale_marker(*this);
  const ReferenceGeometry reference = reference_geometry(*this);

  const std::int64_t max_flow_iters = adv_whole(*this, "max_flow_iters");
  const double primal_func_std_tol = adv_floating(*this, "primal_func_std_tol");
  const double primal_func_slope_tol = adv_floating(*this, "primal_func_slope_tol");
  const std::int64_t n_cst_coeffs = adv_whole(*this, "n_cst_coeffs");
  // One source feeds both the staging line in the chain and the driver's -initialize_from token,
  // so the two always agree.
  const std::optional<std::string> warm_start = warm_start_source(adv_value(*this, "initialize_from"));

  SolverCommand solver(input_whole(*this, "n_cpu_cores"), "script_run_dafoam.py");
  solver.token("-task=run_model");
  add_flow_condition_options(*this, solver);
  solver.option("-max_flow_iters=", whole_text(max_flow_iters));
  solver.option("-reynolds_number=", floating_text(input_floating(*this, "reynolds_number")));
  solver.option("-primal_func_std_tol=", floating_text(primal_func_std_tol));
  solver.option("-primal_func_slope_tol=", floating_text(primal_func_slope_tol));
  solver.option("-reference_area=", command_text(reference.area));
  solver.option("-reference_length=", command_text(reference.length));
  solver.option("-n_cst_coeffs=", whole_text(n_cst_coeffs));
  if (warm_start) solver.token(initialize_from_token(*warm_start));
  // Each list input becomes an option named after it, such as -chords followed by its quoted
  // words, in this fixed order. cst_coeffs is unset by default, and its words then are whatever
  // quoted_values makes of that.
  for (const char* list : {"cst_coeffs", "chords", "spans", "sweeps", "dihedrals", "twists"}) {
    solver.list_option(*this, std::string("-") + list, input_value(*this, list));
  }

  start_background_chain(*this, solver_chain(warm_start, solver.line(kRunLog), kRunLog, boundary_export_lines(kRunLog)));
}

Value WingRunAeroSimulation::review_run() {
  // No results_check is given, so once the run log exists as a regular file the review passes.
  return review_run_log(*this, pending::kAeroSimulation, kRunLog,
                        "Aerodynamic simulation log file is missing: log_simulation.txt");
}

}  // namespace skyloft::wing
