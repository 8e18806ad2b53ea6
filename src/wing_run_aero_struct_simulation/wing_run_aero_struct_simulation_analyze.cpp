#include <fmt/format.h>

#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_run_aero_simulation/post_run_analysis.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation_files.hpp"
#include "wing_run_aero_struct_simulation/coupled_solver_options.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation_files.hpp"

namespace skyloft::wing {
namespace {

// The coupling tolerances are read only once the five plot lines exist, so a
// bad tolerance is found after every plot value has been checked.
List aero_struct_analysis_commands(const WingSkill& skill, const PostRunValues& values) {
  List commands = simulation_plot_lines(skill, values, aero_struct_simulation::kRunLog);
  const CouplingTolerances tolerances = read_coupling_tolerances(skill);
  commands.emplace_back(fmt::format(
      "python script_workflow_helpers.py write-aero-struct-analysis --log-file {} --output-file {} --script-file {} "
      "--nlbgs-rel-tol {} --nlbgs-abs-tol {}",
      aero_struct_simulation::kRunLog, aero_struct_simulation::kMetricsFile, kCoupledDriverScript,
      floating_text(tolerances.rel), floating_text(tolerances.abs)));
  return commands;
}

}  // namespace

// The coupled run plots the same figures as the aerodynamic one; the viewer
// shows the structural result next to the flow surface.
void WingRunAeroStructSimulation::analyze() {
  run_post_run_analysis(*this, PostRunAnalysis{
                                   std::string(aero_struct_simulation::kPlotLog),
                                   aero_struct_analysis_commands,
                                   std::string(aero_struct_simulation::kGalleryPage),
                                   {aero_simulation::kFixedFigures.begin(), aero_simulation::kFixedFigures.end()},
                                   List{Value("VTK/boundary.vtp"), Value("scenario1_000.vtk")},
                               });
}

}  // namespace skyloft::wing
