/*
 * Builds the aerodynamic optimization's driver command for script_run_dafoam.py with
 * -task=run_driver and hands it over as an optimization chain. start_optimization_run supplies the
 * optimizer and the reference area and length. The other values come from inputs and advanced
 * settings, converted to whole, floating or command text. review_run reports on that chain through
 * the shared optimization run review, with the aerodynamic kind.
 */
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_run_aero_optimization/optimization_run.hpp"
#include "wing_run_aero_optimization/wing_run_aero_optimization.hpp"
#include "wing_run_aero_optimization/wing_run_aero_optimization_kind.hpp"

namespace skyloft::wing {

// Every value is read and converted where it is first needed, so a missing
// or bad one stops the run before the host receives any chain; the stale
// marker is gone by then, and review_run keeps answering "running".
void WingRunAeroOptimization::run() {
  // Comes first because its optimizer and reference values feed options below.
  const OptimizationRunStart start = start_optimization_run(*this);

  const std::int64_t max_adj_iters = adv_whole(*this, "max_adj_iters");
  const std::int64_t pc_fill_level = adv_whole(*this, "pc_fill_level");
  const std::int64_t max_flow_iters = adv_whole(*this, "max_flow_iters");
  const double primal_func_std_tol = adv_floating(*this, "primal_func_std_tol");
  const double primal_func_slope_tol = adv_floating(*this, "primal_func_slope_tol");
  const std::int64_t n_cst_coeffs = adv_whole(*this, "n_cst_coeffs");
  const Value& active_design_vars = adv_value(*this, "active_design_vars");

  // The core count is converted before any option is added; each option below joins a prefix such
  // as -mach_number= with its value's text, in the order the options are given.
  SolverCommand driver(input_whole(*this, "n_cpu_cores"), "script_run_dafoam.py");
  driver.token("-task=run_driver");
  driver.option("-optimizer=", command_text(Value(start.optimizer)));
  driver.option("-angle_of_attack=", floating_text(input_floating(*this, "angle_of_attack")));
  driver.option("-mach_number=", floating_text(input_floating(*this, "mach_number")));
  driver.option("-solver_name=", command_text(input_value(*this, "solver_name")));
  driver.option("-turbulence_model=", command_text(adv_value(*this, "turbulence_model")));
  driver.option("-max_adj_iters=", whole_text(max_adj_iters));
  driver.option("-pc_fill_level=", whole_text(pc_fill_level));
  driver.option("-max_flow_iters=", whole_text(max_flow_iters));
  driver.option("-reynolds_number=", floating_text(input_floating(*this, "reynolds_number")));
  driver.option("-lift_constraint=", floating_text(input_floating(*this, "lift_constraint")));
  add_shape_constraint_options(driver, *this);
  driver.option("-max_opt_iters=", whole_text(input_whole(*this, "max_opt_iters")));
  driver.option("-primal_func_std_tol=", floating_text(primal_func_std_tol));
  driver.option("-primal_func_slope_tol=", floating_text(primal_func_slope_tol));
  // The reference values go through command_text as the start returned them, not through
  // floating_text.
  driver.option("-reference_area=", command_text(start.reference.area));
  driver.option("-reference_length=", command_text(start.reference.length));
  driver.option("-n_cst_coeffs=", whole_text(n_cst_coeffs));
  add_design_variable_options(driver, active_design_vars);
  // Each of the six geometry lists becomes a list option named by its input with a leading dash,
  // e.g. input chords gives -chords.
  for (const char* list : {"cst_coeffs", "chords", "spans", "sweeps", "dihedrals", "twists"}) {
    driver.list_option(*this, std::string("-") + list, input_value(*this, list));
  }
  // Reached only after every value above was read and converted, so a failure never leaves a
  // half-built chain with the host.
  start_optimization_chain(*this, driver);
}

Value WingRunAeroOptimization::review_run() { return review_optimization_run(*this, kAeroOptimization); }

}  // namespace skyloft::wing
