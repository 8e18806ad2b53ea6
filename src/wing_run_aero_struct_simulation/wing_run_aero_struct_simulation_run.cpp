/*
 * Launches the coupled aero-structural solver as a detached background chain. It clears the stale
 * finish marker, reads the reference geometry and the advanced settings, then builds the solver
 * command word by word from the inputs. It appends a boundary-export step and a structural-output
 * conversion step that read the same run log, and hands the whole chain to the host. review_run
 * later reports on the run from that log file.
 */
#include <optional>
#include <string>
#include <vector>

#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_run_aero_simulation/solver_launch.hpp"
#include "wing_run_aero_struct_simulation/coupled_solver_options.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation_files.hpp"

namespace skyloft::wing {

using aero_struct_simulation::kRunLog;

// The settings are read and converted before any word is built, the inputs
// as their words are built; so the first bad value in that order stops the
// run before the host receives any chain.  The stale marker is gone by then,
// and review_run keeps answering "running".
void WingRunAeroStructSimulation::run() {
  remove_stale_marker(*this);
  const ReferenceGeometry reference = reference_geometry(*this);

  const std::int64_t primal_min_iters = adv_whole(*this, "primal_min_iters");
  const double primal_func_std_tol = adv_floating(*this, "primal_func_std_tol");
  const double primal_func_slope_tol = adv_floating(*this, "primal_func_slope_tol");
  const std::int64_t n_cst_coeffs = adv_whole(*this, "n_cst_coeffs");
  // The analysis phase reads the tolerances through the same call, so the command line and the
  // metrics use the same values.
  const CouplingTolerances tolerances = read_coupling_tolerances(*this);
  // When a warm start source is found, it adds an initialize token to the command and is also
  // passed to solver_chain.
  const std::optional<std::string> warm_start = warm_start_source(adv_value(*this, "initialize_from"));

  SolverCommand solver(input_whole(*this, "n_cpu_cores"), kCoupledDriverScript);
  solver.token("-task=run_model");
  add_flow_condition_options(*this, solver);
  solver.option("-reynolds_number=", floating_text(input_floating(*this, "reynolds_number")));
  add_primal_min_iters(solver, primal_min_iters);
  solver.option("-primal_func_std_tol=", floating_text(primal_func_std_tol));
  solver.option("-primal_func_slope_tol=", floating_text(primal_func_slope_tol));
  solver.option("-n_cst_coeffs=", whole_text(n_cst_coeffs));
  if (warm_start) solver.token(initialize_from_token(*warm_start));
  solver.list_option(*this, "-cst_coeffs", input_value(*this, "cst_coeffs"));
  solver.option("-reference_area=", command_text(reference.area));
  solver.option("-reference_length=", command_text(reference.length));
  add_structural_options(*this, solver, tolerances);
  // The five geometry lists go on in this fixed order, each as "-name" followed by its values,
  // after the structural options.
  for (const char* list : {"chords", "spans", "sweeps", "dihedrals", "twists"}) {
    solver.list_option(*this, std::string("-") + list, input_value(*this, list));
  }

  // These tail steps run after the solver inside the same chain and take the solver's run log as
  // their argument.
  std::vector<std::string> tail = boundary_export_lines(kRunLog);
  tail.push_back(structural_output_conversion_line(kRunLog));
  start_background_chain(*this, solver_chain(warm_start, solver.line(kRunLog), kRunLog, tail));
}

// The missing-log message spells the file name out, so it must change along with kRunLog.
Value WingRunAeroStructSimulation::review_run() {
  return review_run_log(*this, pending::kAeroStructSimulation, kRunLog,
                        "Aero-structural simulation log file is missing: log_simulation.txt");
}

}  // namespace skyloft::wing
