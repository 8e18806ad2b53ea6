/*
 * Builds the structural and coupling parts of the coupled driver's solver command, and the line
 * that converts the structural output afterwards. The tolerances are read from advanced settings
 * first, and that result is then handed to add_structural_options. That function places the
 * structural inputs, the shape-constraint options and the two tolerances on the same
 * SolverCommand.
 */
#include "wing_run_aero_struct_simulation/coupled_solver_options.hpp"

#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_run_aero_optimization/optimization_run.hpp"

namespace skyloft::wing {

CouplingTolerances read_coupling_tolerances(const WingSkill& skill) {
  CouplingTolerances tolerances;
  tolerances.rel = adv_floating(skill, "nlbgs_rel_tol");
  tolerances.abs = adv_floating(skill, "nlbgs_abs_tol");
  return tolerances;
}

void add_primal_min_iters(SolverCommand& solver, std::int64_t primal_min_iters) {
  solver.option("-primal_min_iters=", whole_text(primal_min_iters));
}

void add_structural_options(const WingSkill& skill, SolverCommand& solver, const CouplingTolerances& tolerances) {
  solver.option("-struct_material=", command_text(input_value(skill, "struct_material")));
  // Both inputs use an option named after the input itself, so one loop covers them; for example,
  // struct_safety_factor becomes -struct_safety_factor= followed by its floating text.
  for (const char* input : {"struct_panel_thickness", "struct_safety_factor"}) {
    solver.option(std::string("-") + input + "=", floating_text(input_floating(skill, input)));
  }
  add_shape_constraint_options(solver, skill);
  solver.option("-nlbgs_rel_tol=", floating_text(tolerances.rel));
  solver.option("-nlbgs_abs_tol=", floating_text(tolerances.abs));
}

std::string structural_output_conversion_line(std::string_view run_log) {
  return "f5tovtk scenario1_*.f5" + log_append(run_log);
}

}  // namespace skyloft::wing
