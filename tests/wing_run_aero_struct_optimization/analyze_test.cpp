/*
 * Tests the analyze phase of the aero-structural optimization skill. analyze() sends one command
 * list: plot lines that append to the skill's own plot log, then a helper line that writes
 * aero_struct_optimization_analysis_metrics.json. Afterwards it launches an HTML gallery and a
 * viewer through the host. The viewer gets structure files on top of the baseline and optimized
 * flow surfaces.
 */
#include "aero_struct_optimization_fixture.hpp"
#include "skyloft/float_text.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;

// Every plot line begins with kPlot and ends with kPlotLog, appending with ">>" so each line keeps
// the output of the ones before it.
const std::string kPlot = "python script_plot_results.py -mode ";
const std::string kPlotLog = " >> log_plot_aero_struct_optimization.txt 2>&1";

class AnalyzeTest : public AeroStructOptimizationTest {};

// The optimizer name Snopt is written upper-case in the optimizer log name, opt_SNOPT_summary.txt.
// Spans 1.5 and 2.5 sum to -wing_span=4.0, and the three chords give --n-sections 3. The
// whole-number u_plot_upper_bound 2 is written as -var_upper 2.0, and the U scaling is 1/68
// printed by shortest_float_text.
TEST_F(AnalyzeTest, UsesItsOwnLogsMetricsPageAndStructureFiles) {
  skill.inputs.set("optimizer", Value("Snopt"));
  skill.inputs.set("spans", Value(List{Value(1.5), Value(2.5)}));
  skill.inputs.set("chords", Value(List{Value(1.0), Value(0.8), Value(0.5)}));
  host.returns("sweep_to_x", Value(List{Value(0.0), Value(0.5), Value(1.0)}));
  set_adv("u_plot_upper_bound", Value(2));
  skill.analyze();

  EXPECT_EQ(
      only_command_list(),
      (std::vector<std::string>{
          kPlot + "general_plot_residual -case_dir . -log_file log_optimization.txt" + kPlotLog,
          kPlot + "general_plot_function -case_dir . -log_file log_optimization.txt" + kPlotLog,
          kPlot +
              "general_plot_optimization_history -case_dir . -hist_file OptView.hst -optimizer_log "
              "opt_SNOPT_summary.txt" +
              kPlotLog,
          kPlot + "wing_plot_flow_field -case_dir . -flow_field Cp -var_lower -2.0 -var_upper 1.0 -var_ref 101325.0 "
                  "-var_scaling 2.0 -mesh_file VTK/boundary_baseline.vtp VTK/boundary_optimized.vtp" + kPlotLog,
          kPlot + "wing_plot_flow_field -case_dir . -flow_field U -var_lower -0.5 -var_upper 2.0 -var_ref 68.0 "
                  "-var_scaling " + shortest_float_text(1.0 / 68.0) +
              " -field_label \"(|U|-U0)/U0\" -mesh_file VTK/boundary_baseline.vtp VTK/boundary_optimized.vtp" +
              kPlotLog,
          kPlot + "wing_plot_pressure_profile -case_dir . -time_step=-1 -mesh_file VTK/boundary_baseline.vtp "
                  "VTK/boundary_optimized.vtp -reference_pressure 101325.0 -pressure_coefficient_scale 0.5 "
                  "-var_lower -2.0 -var_upper 1.0 -wing_span=4.0 -spanwise_chords 0.125 0.375 -spanwise_x 0.25 0.75 "
                  "-spanwise_fractions 0.25 0.75" + kPlotLog,
          "python script_workflow_helpers.py write-aero-struct-optimization-analysis --log-file "
          "opt_SNOPT_summary.txt --hist-file OptView.hst --scaling-report-file "
          "reports/script_run_dafoam_aero_struct/driver_scaling_report.html --n-cst-coeffs 4 --n-sections 3 "
          "--output-file aero_struct_optimization_analysis_metrics.json",
      }));

  // The gallery gets the page name, twelve figure entries and port 8001, while the viewer gets
  // four files on port 8002, so the two servers never share a port.
  const auto gallery = host.calls_to("_launch_html_gallery").at(0);
  EXPECT_EQ(gallery.positional.at(0), Value("aero_struct_optimization.html"));
  EXPECT_EQ(gallery.positional.at(1).as_list().size(), 12u);
  EXPECT_EQ(gallery.keywords, (Map{{"port", Value(8001)},
                                   {"plot_log_filename", Value("log_plot_aero_struct_optimization.txt")},
                                   {"server_log_filename", Value("log_html.txt")}}));
  const auto viewer = host.calls_to("_launch_trame_view").at(0);
  EXPECT_EQ(viewer.positional, List{Value(List{Value("VTK/boundary_baseline.vtp"), Value("VTK/boundary_optimized.vtp"),
                                                Value("structure_baseline.vtk"), Value("structure_optimized.vtk")})});
  EXPECT_EQ(viewer.keywords, (Map{{"port", Value(8002)}, {"server_log_filename", Value("log_trame.txt")}}));
}

}  // namespace
}  // namespace skyloft::testing
