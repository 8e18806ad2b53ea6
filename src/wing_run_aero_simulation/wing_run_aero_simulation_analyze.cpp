#include "wing_run_aero_simulation/post_run_analysis.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation_files.hpp"

namespace skyloft::wing {
namespace {

List cfd_analysis_commands(const WingSkill& skill, const PostRunValues& values) {
  return List{
      Value(plot_line("general_plot_residual -case_dir . -log_file log_simulation.txt", values.plot_log)),
      Value(plot_line("general_plot_function -case_dir . -log_file log_simulation.txt", values.plot_log)),
      Value(cp_flow_field_line(values)),
      Value(u_flow_field_line(values)),
      Value(pressure_profile_line(skill, values, "VTK/boundary.vtp")),
      Value("python script_workflow_helpers.py write-cfd-analysis --log-file log_simulation.txt --output-file "
            "cfd_analysis_metrics.json"),
  };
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
