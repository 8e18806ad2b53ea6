/*
 * Checks the analyze phase. Five plot commands and one metrics command go to the host in a single
 * _execute_commands call, and the gallery and then the viewer are started afterwards. The
 * tolerance settings become float text only after the plot lines are built, so a fault in a plot
 * value is raised first. The bad settings and spans tested here stop the phase before any command
 * runs. total_wing_span is also tested on its own.
 */
#include <functional>

#include "aero_struct_simulation_fixture.hpp"
#include "skyloft/errors.hpp"
#include "wing_run_aero_simulation/post_run_analysis.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fixed start of the sixth command; the two tolerance flags are appended to it.
const std::string kMetricsHead =
    "python script_workflow_helpers.py write-aero-struct-analysis --log-file log_simulation.txt --output-file "
    "aero_struct_analysis_metrics.json --script-file script_run_dafoam_aero_struct.py";

class AnalyzeTest : public AeroStructSimulationTest {
 public:
  AnalyzeTest() {
    skill.inputs.set("chords", Value(List{Value(1.0), Value(2.0)}));
  }

  // Index 5 is the metrics line, after the five plot lines.
  std::string metrics_line() const { return only_command_list().at(5); }
};

TEST_F(AnalyzeTest, PlotsThenWritesTheMetricsThenStartsGalleryAndViewer) {
  skill.analyze();
  const std::string plot = "python script_plot_results.py -mode ";
  const std::string log = " >> log_plot_aero_struct.txt 2>&1";
  // -wing_span=3.0 is the sum of the fixture's spans, as the span test further down shows, and
  // -var_lower -1.5 is the fixture's plot setting.
  EXPECT_EQ(only_command_list(),
            (std::vector<std::string>{
                plot + "general_plot_residual -case_dir . -log_file log_simulation.txt" + log,
                plot + "general_plot_function -case_dir . -log_file log_simulation.txt" + log,
                plot + "wing_plot_flow_field -case_dir . -flow_field Cp -var_lower -1.5 -var_upper 1.0 -var_ref "
                       "101325.0 -var_scaling 2.0" + log,
                plot + "wing_plot_flow_field -case_dir . -flow_field U -var_lower -0.5 -var_upper 0.5 -var_ref 100.0 "
                       "-var_scaling 0.01 -field_label \"(|U|-U0)/U0\"" + log,
                plot + "wing_plot_pressure_profile -case_dir . -time_step=-1 -mesh_file VTK/boundary.vtp "
                       "-reference_pressure 101325.0 -pressure_coefficient_scale 0.5 -var_lower -1.5 -var_upper 1.0 "
                       "-wing_span=3.0 -spanwise_chords 0.5 1.5 -spanwise_x 0.125 0.375 -spanwise_fractions 0.25 "
                       "0.75" + log,
                kMetricsHead + " --nlbgs-rel-tol 1e-06 --nlbgs-abs-tol 1e-08",
            }));

  // The order matters: the plot values are asked for first and the commands run once. Only then
  // are the pressure-profile suffixes asked for and the gallery and viewer launched.
  EXPECT_THAT(
      host.call_names(),
      ElementsAre("sweep_to_x", "interpolate_spanwise", "interpolate_spanwise",
                  "compute_pressure_profile_reference_values", "quoted_values", "quoted_values", "quoted_values",
                  "_execute_commands", "pressure_profile_plot_suffixes", "_launch_html_gallery", "_launch_trame_view"));
  // The reference values are computed from the Mach number 0.3 alone.
  EXPECT_EQ(host.calls_to("compute_pressure_profile_reference_values")[0].positional, List{Value(0.3)});
  EXPECT_EQ(host.calls_to("_execute_commands")[0].keywords,
            (Map{{"run_mode", Value("Direct")}, {"detached", Value(false)}, {"phase", Value("analyze")}}));

  // Eight figures: four general plots, two 3D flow fields, and one pressure profile per suffix the
  // host gives, here 25 and 75.
  const auto gallery = host.calls_to("_launch_html_gallery").at(0);
  EXPECT_EQ(
      gallery.positional,
      (List{Value("aero_struct.html"),
            Value(List{Value("plots/general_residual_cfd.png"), Value("plots/general_function_cd.png"),
                       Value("plots/general_function_cl.png"), Value("plots/general_function_cm.png"),
                       Value("plots/wing_flow_field_Cp_3d.png"), Value("plots/wing_flow_field_U_3d.png"),
                       Value("plots/wing_pressure_profile_25.png"), Value("plots/wing_pressure_profile_75.png")})}));
  EXPECT_EQ(gallery.keywords, (Map{{"port", Value(8001)},
                                   {"plot_log_filename", Value("log_plot_aero_struct.txt")},
                                   {"server_log_filename", Value("log_html.txt")}}));
  const auto viewer = host.calls_to("_launch_trame_view").at(0);
  EXPECT_EQ(viewer.positional, List{Value(List{Value("VTK/boundary.vtp"), Value("scenario1_000.vtk")})});
  EXPECT_EQ(viewer.keywords, (Map{{"port", Value(8002)}, {"server_log_filename", Value("log_trame.txt")}}));
}

TEST_F(AnalyzeTest, TolerancesAreWrittenAsFloatingText) {
  const std::pair<Value, const char*> cases[] = {
      {Value(1e-6), "1e-06"}, {Value(1e-4), "0.0001"}, {Value(0), "0.0"}, {Value(" 2.5e-7 "), "2.5e-07"}};
  for (const auto& [tolerance, text] : cases) {
    // Each pass starts with no recorded calls, so metrics_line reads this pass's command.
    host.clear();
    set_adv("nlbgs_rel_tol", tolerance);
    set_adv("nlbgs_abs_tol", tolerance);
    skill.analyze();
    EXPECT_EQ(metrics_line(), kMetricsHead + " --nlbgs-rel-tol " + text + " --nlbgs-abs-tol " + text);
  }
}

// A word such as "nan" is no number text: it would reach the analysis line
// as a tolerance that no residual can meet or miss.
TEST_F(AnalyzeTest, AToleranceTextThatIsNoDecimalNumberStopsThePhase) {
  // Letter case and surrounding blanks vary, and each word is still refused.
  for (const char* text : {"nan", " inf ", "-Infinity", "NaN"}) {
    host.clear();
    set_adv("nlbgs_rel_tol", Value(1e-6));
    set_adv("nlbgs_abs_tol", Value(text));
    try {
      skill.analyze();
      ADD_FAILURE() << text << " was taken";
    } catch (const ConversionError& e) {
      EXPECT_THAT(e.what(), HasSubstr("advanced setting 'nlbgs_abs_tol'")) << text;
    }
    // The refusal comes before the commands run, so nothing is executed.
    EXPECT_TRUE(host.calls_to("_execute_commands").empty()) << text;
  }
}

// The tolerances are read once the five plot lines are built: a bad one stops
// the phase after every plot value was asked for, and a fault of a plot value
// is the one reported when both are wrong.
TEST_F(AnalyzeTest, TheTolerancesAreReadAfterThePlotLines) {
  set_adv("nlbgs_rel_tol", Value());
  set_adv("nlbgs_abs_tol", Value("loose"));
  try {
    skill.analyze();
    ADD_FAILURE() << "analyze did not fail";
  } catch (const ConversionError& e) {
    // Both settings are bad, yet the error names the relative one, so it is read first.
    EXPECT_THAT(e.what(), HasSubstr("nlbgs_rel_tol"));
  }
  // All three plot values were asked for before the tolerances failed.
  EXPECT_EQ(host.calls_to("quoted_values").size(), 3u);
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
  EXPECT_TRUE(host.calls_to("_launch_html_gallery").empty());

  host.clear();
  host.returns("quoted_values", Value(List{Value(0.5)}));
  // With quoted_values answering a one-number list, the plot step itself raises TypeError, which
  // wins over the tolerances that are still bad.
  EXPECT_THROW(skill.analyze(), TypeError);

  host.clear();
  host.returns("quoted_values", Value(List{}));
  // A removed setting is a KeyError rather than a conversion fault, and still no command runs.
  skill.adv_params.erase("nlbgs_abs_tol");
  set_adv("nlbgs_rel_tol", Value(1e-6));
  EXPECT_THROW(skill.analyze(), KeyError);
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
}

TEST_F(AnalyzeTest, TheWingSpanIsTheSumOfTheSpans) {
  skill.inputs.set("spans", Value(List{Value(1.5), Value(2.5)}));
  skill.analyze();
  // 1.5 + 2.5 gives the float 4.0 in the profile line.
  EXPECT_THAT(only_command_list().at(4), HasSubstr(" -wing_span=4.0 -spanwise_chords "));

  host.clear();
  skill.inputs.set("spans", Value(List{}));
  skill.analyze();
  // An empty list of spans sums to the integer 0, written without a decimal point.
  EXPECT_THAT(only_command_list().at(4), HasSubstr(" -wing_span=0 -spanwise_chords "));
}

TEST(TotalWingSpan, AddsFloatingConversionsAndRejectsTruthValues) {
  // Floats add as floats, and integers and numeric text with blanks are converted: 1 + 2 gives 3.0
  // and "1.5" + " 2 " gives 3.5, while an empty list stays the integer 0.
  EXPECT_EQ(wing::total_wing_span(Value(List{Value(1.0), Value(2.5)})), Value(3.5));
  EXPECT_EQ(wing::total_wing_span(Value(List{Value(1), Value(2)})), Value(3.0));
  EXPECT_EQ(wing::total_wing_span(Value(List{Value("1.5"), Value(" 2 ")})), Value(3.5));
  EXPECT_EQ(wing::total_wing_span(Value(List{})), Value(0));
  // Truth values are refused along with null, a nested list and non-numeric text, each as
  // ConversionError.
  for (const Value& span : {Value("wide"), Value(true), Value(false), Value(), Value(List{Value(1.0)})}) {
    EXPECT_THROW(wing::total_wing_span(Value(List{Value(1.0), span})), ConversionError) << span.kind_name();
  }
}

TEST_F(AnalyzeTest, ATruthValueSpanStopsThePhaseBeforeAnyCommand) {
  skill.inputs.set("spans", Value(List{Value(true)}));
  EXPECT_THROW(skill.analyze(), ConversionError);
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
  EXPECT_TRUE(host.calls_to("_launch_html_gallery").empty());
}

TEST_F(AnalyzeTest, AViewerFailureLeavesTheGalleryStarted) {
  // The gallery is launched before the viewer and stays launched when the viewer raises.
  host.on("_launch_trame_view", [](const CallArgs&) -> Value { throw ValueError("port taken"); });
  EXPECT_THROW(skill.analyze(), ValueError);
  EXPECT_EQ(host.calls_to("_launch_html_gallery").size(), 1u);
}

}  // namespace
}  // namespace skyloft::testing
