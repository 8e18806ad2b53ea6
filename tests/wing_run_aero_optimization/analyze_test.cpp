/*
 * Tests the analyze phase of run-aero-optimization. analyze first queries host helpers for
 * spanwise positions, pressure reference values and quoted values. It then hands seven command
 * lines to _execute_commands in Direct, non-detached mode and asks for plot suffixes. Last, it
 * starts an HTML gallery on port 8001 and a trame viewer on port 8002. The optimizer name picks
 * the log file named by both the history plot and the metrics line. A missing or unconvertible
 * value throws before any command runs or any server starts.
 */
#include "aero_optimization_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;

// Every plot line appends to one shared log with ">>", so output from all six plots accumulates in
// log_opt_plots.txt.
const std::string kPlot = "python script_plot_results.py -mode ";
const std::string kPlotLog = " >> log_opt_plots.txt 2>&1";

class AnalyzeTest : public AeroOptimizationTest {};

TEST_F(AnalyzeTest, RunsTheSevenLinesThenStartsGalleryAndViewer) {
  host.returns("compute_pressure_profile_reference_values",
               Value(Map{{"reference_pressure", Value(0)}, {"pressure_coefficient_scale", Value(0.5)}, {"u0", Value(4)}}));
  set_adv("cp_plot_lower_bound", Value(-2));
  skill.inputs.set("chords", Value(List{Value(1.0), Value(2.0), Value(2.0)}));
  set_adv("n_cst_coeffs", Value(8.0));
  skill.analyze();

  EXPECT_EQ(
      only_command_list(),
      (std::vector<std::string>{
          kPlot + "general_plot_residual -case_dir . -log_file log_optimization.txt" + kPlotLog,
          kPlot + "general_plot_function -case_dir . -log_file log_optimization.txt" + kPlotLog,
          kPlot + "general_plot_optimization_history -case_dir . -hist_file OptView.hst -optimizer_log opt_SLSQP.txt" +
              kPlotLog,
          kPlot + "wing_plot_flow_field -case_dir . -flow_field Cp -var_lower -2.0 -var_upper 1.0 -var_ref 0 "
                  "-var_scaling 2.0 -mesh_file VTK/boundary_baseline.vtp VTK/boundary_optimized.vtp" + kPlotLog,
          kPlot + "wing_plot_flow_field -case_dir . -flow_field U -var_lower -0.5 -var_upper 0.5 -var_ref 4 "
                  "-var_scaling 0.25 -field_label \"(|U|-U0)/U0\" -mesh_file VTK/boundary_baseline.vtp "
                  "VTK/boundary_optimized.vtp" + kPlotLog,
          kPlot + "wing_plot_pressure_profile -case_dir . -time_step=-1 -mesh_file VTK/boundary_baseline.vtp "
                  "VTK/boundary_optimized.vtp -reference_pressure 0 -pressure_coefficient_scale 0.5 -var_lower -2.0 "
                  "-var_upper 1.0 -wing_span=3.0 -spanwise_chords 0.5 1.5 -spanwise_x 0.125 0.375 "
                  "-spanwise_fractions 0.25 0.75" + kPlotLog,
          "python script_workflow_helpers.py write-optimization-analysis --log-file opt_SLSQP.txt --hist-file "
          "OptView.hst --scaling-report-file reports/script_run_dafoam/driver_scaling_report.html --n-cst-coeffs 8 "
          "--n-sections 3 --output-file optimization_analysis_metrics.json",
      }));

  // The order shows that every host query comes before the single command hand-over, and that the
  // suffix lookup and both server launches come after it.
  EXPECT_THAT(
      host.call_names(),
      ElementsAre("sweep_to_x", "interpolate_spanwise", "interpolate_spanwise",
                  "compute_pressure_profile_reference_values", "quoted_values", "quoted_values", "quoted_values",
                  "_execute_commands", "pressure_profile_plot_suffixes", "_launch_html_gallery", "_launch_trame_view"));
  EXPECT_EQ(host.calls_to("_execute_commands")[0].keywords,
            (Map{{"run_mode", Value("Direct")}, {"detached", Value(false)}, {"phase", Value("analyze")}}));
  // The suffix lookup receives the spanwise fractions 0.25 and 0.75, matching the _25 and _75
  // pressure-profile figures the gallery expects.
  EXPECT_EQ(host.calls_to("pressure_profile_plot_suffixes")[0].positional,
            List{Value(List{Value(0.25), Value(0.75)})});

  // The gallery receives every required figure under plots/, in the fixture's listed order rather
  // than sorted.
  const auto gallery = host.calls_to("_launch_html_gallery").at(0);
  List figures;
  for (const std::string& figure : required_optimization_figures()) figures.emplace_back("plots/" + figure);
  EXPECT_EQ(gallery.positional, (List{Value("optimization.html"), Value(figures)}));
  EXPECT_EQ(gallery.keywords, (Map{{"port", Value(8001)},
                                   {"plot_log_filename", Value("log_opt_plots.txt")},
                                   {"server_log_filename", Value("log_html.txt")}}));
  const auto viewer = host.calls_to("_launch_trame_view").at(0);
  EXPECT_EQ(viewer.positional,
            List{Value(List{Value("VTK/boundary_baseline.vtp"), Value("VTK/boundary_optimized.vtp")})});
  EXPECT_EQ(viewer.keywords, (Map{{"port", Value(8002)}, {"server_log_filename", Value("log_trame.txt")}}));
}

// PrintTo gives failure output the case name instead of a byte dump of the struct.
struct OptimizerLogCase {
  const char* name;
  Value optimizer;
  const char* log;
  friend void PrintTo(const OptimizerLogCase& c, std::ostream* os) { *os << c.name; }
};

class OptimizerLogTest : public AnalyzeTest, public ::testing::WithParamInterface<OptimizerLogCase> {};

TEST_P(OptimizerLogTest, NamesTheSameLogForTheHistoryAndTheMetrics) {
  skill.inputs.set("optimizer", GetParam().optimizer);
  skill.analyze();
  const auto lines = only_command_list();
  ASSERT_EQ(lines.size(), 7u);
  const std::string log = GetParam().log;
  EXPECT_EQ(lines[2], kPlot + "general_plot_optimization_history -case_dir . -hist_file OptView.hst -optimizer_log " +
                          log + kPlotLog);
  EXPECT_EQ(lines[6].rfind("python script_workflow_helpers.py write-optimization-analysis --log-file " + log +
                               " --hist-file OptView.hst ",
                           0),
            0u)
      << lines[6];
}

// The match ignores letter case but not spaces: "ipopt" and "Snopt" get their own logs, while
// "cobyla", " IPOPT" and a non-text 3 all fall back to opt_SLSQP.txt.
INSTANTIATE_TEST_SUITE_P(
    Values, OptimizerLogTest,
    ::testing::Values(OptimizerLogCase{"Ipopt", Value("ipopt"), "opt_IPOPT.txt"},
                      OptimizerLogCase{"Snopt", Value("Snopt"), "opt_SNOPT_summary.txt"},
                      OptimizerLogCase{"Slsqp", Value("slsqp"), "opt_SLSQP.txt"},
                      OptimizerLogCase{"Unknown", Value("cobyla"), "opt_SLSQP.txt"},
                      OptimizerLogCase{"Blank", Value(" IPOPT"), "opt_SLSQP.txt"},
                      OptimizerLogCase{"Number", Value(3), "opt_SLSQP.txt"}),
    [](const ::testing::TestParamInfo<OptimizerLogCase>& info) { return std::string(info.param.name); });

// With no fractions and no spans, the options are left empty (hence the double spaces) and the
// span prints as 0. The gallery then drops the pressure-profile figures.
TEST_F(AnalyzeTest, EmptyFractionsAndSpansLeaveBareOptions) {
  set_adv("pressure_profile_fractions", Value(List{}));
  skill.inputs.set("spans", Value(List{}));
  host.returns("quoted_values", Value(List{}));
  host.returns("pressure_profile_plot_suffixes", Value(List{}));
  skill.analyze();
  EXPECT_EQ(only_command_list().at(5),
            kPlot + "wing_plot_pressure_profile -case_dir . -time_step=-1 -mesh_file VTK/boundary_baseline.vtp "
                    "VTK/boundary_optimized.vtp -reference_pressure 101325.0 -pressure_coefficient_scale 0.5 "
                    "-var_lower -2.0 -var_upper 1.0 -wing_span=0 -spanwise_chords  -spanwise_x  -spanwise_fractions " +
                    kPlotLog);
  // Only the ten fixed figures remain in the gallery.
  EXPECT_EQ(host.calls_to("_launch_html_gallery").at(0).positional.at(1).as_list().size(), 10u);
}

// Each fault is set alone and the previous one repaired, so each throw is pinned to one cause: a
// missing optimizer, a non-numeric n_cst_coeffs, or a scalar where the chords list belongs. None
// of them reaches the command hand-over or the gallery.
TEST_F(AnalyzeTest, NothingRunsWhenAValueIsMissingOrBad) {
  skill.inputs.erase("optimizer");
  EXPECT_THROW(skill.analyze(), KeyError);
  skill.inputs.set("optimizer", Value("SLSQP"));
  set_adv("n_cst_coeffs", Value("eight"));
  EXPECT_THROW(skill.analyze(), ConversionError);
  set_adv("n_cst_coeffs", Value(8));
  skill.inputs.set("chords", Value(1.0));
  EXPECT_ANY_THROW(skill.analyze());
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
  EXPECT_TRUE(host.calls_to("_launch_html_gallery").empty());
}

}  // namespace
}  // namespace skyloft::testing
