/*
 * Supplies the simulation's analysis. The commands are the five simulation plot lines over
 * log_simulation.txt, then a metrics command that writes cfd_analysis_metrics.json. The analysis
 * also names the cfd.html gallery with its six fixed figures and VTK/boundary.vtp for the viewer.
 */
#include "wing_run_aero_simulation/post_run_analysis.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation_files.hpp"

namespace skyloft::wing {
namespace {

List cfd_analysis_commands(const WingSkill& skill, const PostRunValues& values) {
  List commands = simulation_plot_lines(skill, values, aero_simulation::kRunLog);
  // The file names are spelled out here and match kRunLog and kMetricsFile, the names
  // review_analyze uses.
  commands.emplace_back(
      "python script_workflow_helpers.py write-cfd-analysis --log-file log_simulation.txt --output-file "
      "cfd_analysis_metrics.json");
  return commands;
}

}  // namespace

void WingRunAeroSimulation::analyze() {
  run_post_run_analysis(*this, PostRunAnalysis{
                                   "log_plot_cfd.txt",
                                   cfd_analysis_commands,
                                   std::string(aero_simulation::kGalleryPage),
                                   {aero_simulation::kFixedFigures.begin(), aero_simulation::kFixedFigures.end()},
                                   List{Value("VTK/boundary.vtp")},
                               });
}

}  // namespace skyloft::wing
