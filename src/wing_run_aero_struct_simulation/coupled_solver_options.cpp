#include "wing_run_aero_struct_simulation/coupled_solver_options.hpp"

#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"

namespace skyloft::wing {

CouplingTolerances coupling_tolerances(const WingSkill& skill) {
  CouplingTolerances tolerances;
  tolerances.rel_tol = adv_floating(skill, "nlbgs_rel_tol");
  tolerances.abs_tol = adv_floating(skill, "nlbgs_abs_tol");
  return tolerances;
}

void add_coupling_tolerance_options(SolverCommand& command, const CouplingTolerances& tolerances) {
  command.option("-nlbgs_rel_tol=", floating_text(tolerances.rel_tol));
  command.option("-nlbgs_abs_tol=", floating_text(tolerances.abs_tol));
}

void add_structural_options(SolverCommand& command, const WingSkill& skill) {
  command.option("-struct_material=", command_text(input_value(skill, "struct_material")));
  command.option("-struct_panel_thickness=", floating_text(input_floating(skill, "struct_panel_thickness")));
  command.option("-struct_safety_factor=", floating_text(input_floating(skill, "struct_safety_factor")));
}

std::string structural_output_conversion_line(std::string_view run_log) {
  return "f5tovtk scenario1_*.f5" + log_append(run_log);
}

}  // namespace skyloft::wing
