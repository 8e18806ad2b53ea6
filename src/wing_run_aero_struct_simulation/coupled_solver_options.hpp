#pragma once

// Options of the coupled aero-structural driver that both coupled skills
// (the simulation and the optimization) write the same way, and the
// conversion of its structural output after the run.

#include <cstdint>
#include <string>
#include <string_view>

#include "wing_generate_cfd_mesh/skill_metadata.hpp"
#include "wing_run_aero_simulation/solver_launch.hpp"

namespace skyloft::wing {

inline constexpr std::string_view kCoupledDriverScript = "script_run_dafoam_aero_struct.py";

// The coupling tolerances of the block Gauss-Seidel loop, as floating
// conversions of the settings nlbgs_rel_tol and nlbgs_abs_tol, read in this
// order.  `run` reads them with its other settings, before any word is built.
struct CouplingTolerances {
  double rel = 0.0;
  double abs = 0.0;
};
CouplingTolerances read_coupling_tolerances(const WingSkill& skill);

// "-primal_min_iters=N".
void add_primal_min_iters(SolverCommand& solver, std::int64_t primal_min_iters);

// The structural and coupling options, in this order: -struct_material=
// (text form), -struct_panel_thickness=, -struct_safety_factor=,
// -le_radius_constraint=, -thickness_constraint=, -volume_constraint=
// (floating, read from the inputs when their word is built), then
// -nlbgs_rel_tol= and -nlbgs_abs_tol=.
void add_structural_options(const WingSkill& skill, SolverCommand& solver, const CouplingTolerances& tolerances);

// "f5tovtk scenario1_*.f5 >> RUN_LOG 2>&1": the structural results of the
// coupled run as VTK files.
std::string structural_output_conversion_line(std::string_view run_log);

}  // namespace skyloft::wing
