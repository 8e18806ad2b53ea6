/*
 * Builds and launches the solver command of the aero-structural optimization and reports on it.
 * `run` first calls `start_optimization_run`, which supplies the optimizer and the reference area
 * and length. It then reads the advanced settings and coupling tolerances, builds a
 * `SolverCommand` for `kCoupledDriverScript` with `n_cpu_cores` ranks, and appends the options.
 * Finally it hands the command, plus two follow-up lines that append to the run log, to
 * `start_optimization_chain`. `review_run` defers to the shared run review with this skill's kind.
 */
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_run_aero_optimization/optimization_run.hpp"
#include "wing_run_aero_struct_optimization/wing_run_aero_struct_optimization.hpp"
#include "wing_run_aero_struct_optimization/wing_run_aero_struct_optimization_kind.hpp"
#include "wing_run_aero_struct_simulation/coupled_solver_options.hpp"

namespace skyloft::wing {

// Every value is read and converted where it is first needed, so a missing
// or bad one stops the run before the host receives any chain; the stale
// marker is gone by then, and review_run keeps answering "running".
void WingRunAeroStructOptimization::run() {
  // This must come first: `start.optimizer` and `start.reference` are used for options further
  // down.
  const OptimizationRunStart start = start_optimization_run(*this);

  const std::int64_t max_adj_iters = adv_whole(*this, "max_adj_iters");
  const std::int64_t pc_fill_level = adv_whole(*this, "pc_fill_level");
  const std::int64_t primal_min_iters = adv_whole(*this, "primal_min_iters");
  const double primal_func_std_tol = adv_floating(*this, "primal_func_std_tol");
  const double primal_func_slope_tol = adv_floating(*this, "primal_func_slope_tol");
  const std::int64_t n_cst_coeffs = adv_whole(*this, "n_cst_coeffs");
  const Value& active_design_vars = adv_value(*this, "active_design_vars");
  const CouplingTolerances tolerances = read_coupling_tolerances(*this);

  // The rank count comes from the `n_cpu_cores` input, and `-task=run_driver` is the first token
  // after the script.
  SolverCommand driver(input_whole(*this, "n_cpu_cores"), kCoupledDriverScript);
  driver.token("-task=run_driver");
  driver.option("-optimizer=", command_text(Value(start.optimizer)));
  driver.option("-lift_constraint=", floating_text(input_floating(*this, "lift_constraint")));
  driver.option("-angle_of_attack=", floating_text(input_floating(*this, "angle_of_attack")));
  driver.option("-mach_number=", floating_text(input_floating(*this, "mach_number")));
  driver.option("-solver_name=", command_text(input_value(*this, "solver_name")));
  driver.option("-turbulence_model=", command_text(adv_value(*this, "turbulence_model")));
  driver.option("-reynolds_number=", floating_text(input_floating(*this, "reynolds_number")));
  driver.option("-max_adj_iters=", whole_text(max_adj_iters));
  driver.option("-pc_fill_level=", whole_text(pc_fill_level));
  driver.option("-max_opt_iters=", whole_text(input_whole(*this, "max_opt_iters")));
  // The minimum primal iteration count goes through its own helper instead of a plain
  // `-primal_min_iters=` option.
  add_primal_min_iters(driver, primal_min_iters);
  driver.option("-primal_func_std_tol=", floating_text(primal_func_std_tol));
  driver.option("-primal_func_slope_tol=", floating_text(primal_func_slope_tol));
  driver.option("-n_cst_coeffs=", whole_text(n_cst_coeffs));
  add_design_variable_options(driver, active_design_vars);
  driver.list_option(*this, "-cst_coeffs", input_value(*this, "cst_coeffs"));
  driver.option("-reference_area=", command_text(start.reference.area));
  driver.option("-reference_length=", command_text(start.reference.length));
  // The structural options come from the helper, fed with the tolerances read above, and sit
  // between the reference values and the geometry lists.
  add_structural_options(*this, driver, tolerances);
  // Each flag is formed by prefixing "-" to the input name, so the lists appear in the order
  // chords, spans, sweeps, dihedrals, twists, each taken from the input of the same name.
  for (const char* list : {"chords", "spans", "sweeps", "dihedrals", "twists"}) {
    driver.list_option(*this, std::string("-") + list, input_value(*this, list));
  }
  // The driver runs first, then the structural output conversion, then the VTK export. Both
  // follow-up lines append their output to `optimization::kRunLog`.
  start_optimization_chain(
      *this, driver,
      {structural_output_conversion_line(optimization::kRunLog),
       "python script_workflow_helpers.py export-optimization-structural-vtks --case-dir ." +
           log_append(optimization::kRunLog)});
}

Value WingRunAeroStructOptimization::review_run() { return review_optimization_run(*this, kAeroStructOptimization); }

}  // namespace skyloft::wing
