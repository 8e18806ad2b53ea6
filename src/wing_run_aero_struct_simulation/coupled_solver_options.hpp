#pragma once

// What a coupled aero-structural driver line holds beyond a flow solver's:
// the structural options, the coupling tolerances, and the conversion of
// the structural solver's output that follows the driver in the chain.

#include <string>
#include <string_view>

#include "wing_generate_cfd_mesh/skill_metadata.hpp"
#include "wing_run_aero_simulation/solver_launch.hpp"

namespace skyloft::wing {

// The settings nlbgs_rel_tol and nlbgs_abs_tol, read in this order through
// floating conversion.
struct CouplingTolerances {
  double rel_tol = 0.0;
  double abs_tol = 0.0;
};
CouplingTolerances coupling_tolerances(const WingSkill& skill);

// "-nlbgs_rel_tol=" and "-nlbgs_abs_tol=".
void add_coupling_tolerance_options(SolverCommand& command, const CouplingTolerances& tolerances);

// "-struct_material=" (the input's text form), "-struct_panel_thickness="
// and "-struct_safety_factor=" (floating conversion), each input read as
// its option is placed.
void add_structural_options(SolverCommand& command, const WingSkill& skill);

// "f5tovtk scenario1_*.f5" appending to the run log.
std::string structural_output_conversion_line(std::string_view run_log);

}  // namespace skyloft::wing
