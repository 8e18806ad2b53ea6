/*
 * Tests the analyze phase of the run-aero-simulation skill. The phase asks host helpers for
 * spanwise positions and pressure reference values, then builds six command lines: residual and
 * function plots, Cp and U flow fields, pressure profiles and the metrics writer. It runs them in
 * one detached=false _execute_commands call. Only after that call does it ask for pressure-profile
 * suffixes and start the HTML gallery and trame viewer. Bad settings, inputs or reference values
 * stop the phase before any command or server, while a suffix failure comes after the commands
 * ran.
 */
#include <functional>

#include "aero_simulation_fixture.hpp"
#include "skyloft/errors.hpp"
#include "wing_run_aero_simulation/post_run_analysis.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class AnalyzeTest : public AeroSimulationTest {
 public:
  // Records a failure unless exactly one list was handed over. Returns the texts of the first
  // list, or nothing when none exists.
  std::vector<std::string> commands() const {
    const auto lists = command_lists();
    EXPECT_EQ(lists.size(), 1u);
    return lists.empty() ? std::vector<std::string>{} : texts(lists.at(0));
  }
  // The pressure-profile line is the fifth of the six.
  std::string pressure_profile_line() const { return commands().at(4); }
};

TEST_F(AnalyzeTest, BuildsTheSixLinesAndStartsGalleryAndViewer) {
  // Flow-field scaling inverts the reference values. Scale 0.5 makes Cp's var_scaling 2.0 and u0 2
  // makes U's 0.5, while the pressure-profile line keeps the scale 0.5 as returned.
  host.returns(
      "compute_pressure_profile_reference_values",
      Value(Map{{"u0", Value(2)}, {"reference_pressure", Value(0)}, {"pressure_coefficient_scale", Value(0.5)}}));
  // Bounds given as an integer, a text and a small float print as -2.0, 1.5 and -1e-05.
  set_adv("cp_plot_lower_bound", Value(-2));
  set_adv("cp_plot_upper_bound", Value("1.5"));
  set_adv("u_plot_lower_bound", Value(-0.00001));
  skill.inputs.set("chords", Value(List{Value(1.0), Value(2.0)}));
  skill.analyze();

  EXPECT_EQ(commands(),
            (std::vector<std::string>{
                "python script_plot_results.py -mode general_plot_residual -case_dir . -log_file log_simulation.txt >> "
                "log_plot_cfd.txt 2>&1",
                "python script_plot_results.py -mode general_plot_function -case_dir . -log_file log_simulation.txt >> "
                "log_plot_cfd.txt 2>&1",
                "python script_plot_results.py -mode wing_plot_flow_field -case_dir . -flow_field Cp -var_lower -2.0 "
                "-var_upper 1.5 -var_ref 0 -var_scaling 2.0 >> log_plot_cfd.txt 2>&1",
                "python script_plot_results.py -mode wing_plot_flow_field -case_dir . -flow_field U -var_lower -1e-05 "
                "-var_upper 0.5 -var_ref 2 -var_scaling 0.5 -field_label \"(|U|-U0)/U0\" >> log_plot_cfd.txt 2>&1",
                "python script_plot_results.py -mode wing_plot_pressure_profile -case_dir . -time_step=-1 -mesh_file "
                "VTK/boundary.vtp -reference_pressure 0 -pressure_coefficient_scale 0.5 -var_lower -2.0 -var_upper 1.5 "
                "-wing_span=3.0 -spanwise_chords 0.5 1.5 -spanwise_x 0.125 0.375 -spanwise_fractions 0.25 0.75 >> "
                "log_plot_cfd.txt 2>&1",
                "python script_workflow_helpers.py write-cfd-analysis --log-file log_simulation.txt --output-file "
                "cfd_analysis_metrics.json",
            }));

  // All helpers run before _execute_commands. The suffix lookup and the two servers follow it.
  EXPECT_THAT(
      host.call_names(),
      ElementsAre("sweep_to_x", "interpolate_spanwise", "interpolate_spanwise",
                  "compute_pressure_profile_reference_values", "quoted_values", "quoted_values", "quoted_values",
                  "_execute_commands", "pressure_profile_plot_suffixes", "_launch_html_gallery", "_launch_trame_view"));
  // Stations are running sums of the spans from 0.0, here 0.0 and 3.0. sweep_to_x turns them into
  // x positions, which, like the chords, are interpolated at fractions 0.25 and 0.75.
  const List stations{Value(0.0), Value(3.0)};
  const List fractions{Value(0.25), Value(0.75)};
  EXPECT_EQ(host.calls_to("sweep_to_x")[0].positional, (List{Value(stations), skill.inputs.at("sweeps")}));
  EXPECT_EQ(host.calls_to("interpolate_spanwise")[0].positional,
            (List{Value(stations), Value(List{Value(0.0), Value(0.5)}), Value(fractions)}));
  EXPECT_EQ(host.calls_to("interpolate_spanwise")[1].positional,
            (List{Value(stations), skill.inputs.at("chords"), Value(fractions)}));
  EXPECT_EQ(host.calls_to("compute_pressure_profile_reference_values")[0].positional, List{Value(0.2)});
  EXPECT_EQ(host.calls_to("_execute_commands")[0].keywords,
            (Map{{"run_mode", Value("Direct")}, {"detached", Value(false)}, {"phase", Value("analyze")}}));

  // The gallery gets the six fixed figures, then one wing_pressure_profile_<suffix>.png per
  // suffix, here 25 and 75.
  const auto gallery = host.calls_to("_launch_html_gallery").at(0);
  EXPECT_EQ(
      gallery.positional,
      (List{Value("cfd.html"),
            Value(List{Value("plots/general_residual_cfd.png"), Value("plots/general_function_cd.png"),
                       Value("plots/general_function_cl.png"), Value("plots/general_function_cm.png"),
                       Value("plots/wing_flow_field_Cp_3d.png"), Value("plots/wing_flow_field_U_3d.png"),
                       Value("plots/wing_pressure_profile_25.png"), Value("plots/wing_pressure_profile_75.png")})}));
  EXPECT_EQ(gallery.keywords, (Map{{"port", Value(8001)},
                                   {"plot_log_filename", Value("log_plot_cfd.txt")},
                                   {"server_log_filename", Value("log_html.txt")}}));
  const auto viewer = host.calls_to("_launch_trame_view").at(0);
  EXPECT_EQ(viewer.positional, List{Value(List{Value("VTK/boundary.vtp")})});
  EXPECT_EQ(viewer.keywords, (Map{{"port", Value(8002)}, {"server_log_filename", Value("log_trame.txt")}}));
}

// Both an integer and a float zero raise ZeroDivisionError before any command or gallery. The
// inversions therefore happen while the lines are built. host.clear resets recorded calls for each
// pass.
TEST_F(AnalyzeTest, AZeroScaleOrReferenceVelocityStopsBeforeAnyCommand) {
  for (const char* key : {"pressure_coefficient_scale", "u0"}) {
    for (const Value& zero : {Value(0), Value(0.0)}) {
      host.clear();
      Map defaults{{"reference_pressure", Value(1.0)}, {"pressure_coefficient_scale", Value(0.5)}, {"u0", Value(1.0)}};
      defaults.set(key, zero);
      host.returns("compute_pressure_profile_reference_values", Value(defaults));
      try {
        skill.analyze();
        ADD_FAILURE() << key << " of zero did not stop the phase";
      } catch (const ZeroDivisionError& e) {
        EXPECT_STREQ(e.what(), "float division by zero");
      }
      EXPECT_TRUE(host.calls_to("_execute_commands").empty());
      EXPECT_TRUE(host.calls_to("_launch_html_gallery").empty());
    }
  }
}

// The sum of no spans stays the integer 0, printed as 0, and the stations hold only 0.0.
TEST_F(AnalyzeTest, EmptySpansGiveAWholeNumberWingSpan) {
  skill.inputs.set("spans", Value(List{}));
  skill.analyze();
  EXPECT_THAT(pressure_profile_line(), HasSubstr(" -wing_span=0 -spanwise_chords "));
  EXPECT_EQ(host.calls_to("sweep_to_x")[0].positional.at(0), Value(List{Value(0.0)}));
}

// Spans are converted to floats and summed in order: 1 + 0.5 + 0.25 gives 1.75.
TEST_F(AnalyzeTest, SpansAreAddedInOrderAsFloatingValues) {
  skill.inputs.set("spans", Value(List{Value(1), Value("0.5"), Value(0.25)}));
  skill.analyze();
  EXPECT_THAT(pressure_profile_line(), HasSubstr(" -wing_span=1.75 "));
}

// Joining no fractions leaves an empty word, so two blanks precede the redirection. With no
// suffixes the gallery gets only the six fixed figures.
TEST_F(AnalyzeTest, AnEmptyFractionListLeavesTwoBlanksBeforeTheRedirection) {
  set_adv("pressure_profile_fractions", Value(List{}));
  host.returns("pressure_profile_plot_suffixes", Value(List{}));
  skill.analyze();
  const std::string line = pressure_profile_line();
  EXPECT_TRUE(line.ends_with(" -spanwise_fractions  >> log_plot_cfd.txt 2>&1")) << line;
  EXPECT_EQ(host.calls_to("_launch_html_gallery")[0].positional.at(1).as_list().size(), 6u);
}

// Fractions become floats for interpolation and the command, but the suffix helper receives the
// stored list unchanged. Each returned suffix, duplicates and numbers included, adds one figure in
// order.
TEST_F(AnalyzeTest, FractionsAreConvertedButTheSuffixesSeeTheSettingAsStored) {
  const Value stored(List{Value("0.5"), Value(1)});
  set_adv("pressure_profile_fractions", stored);
  host.returns("pressure_profile_plot_suffixes", Value(List{Value("50"), Value("50"), Value(100)}));
  skill.analyze();
  EXPECT_EQ(host.calls_to("interpolate_spanwise")[0].positional.at(2), Value(List{Value(0.5), Value(1.0)}));
  EXPECT_THAT(pressure_profile_line(), HasSubstr(" -spanwise_fractions 0.5 1.0 >> "));
  EXPECT_EQ(host.calls_to("pressure_profile_plot_suffixes")[0].positional, List{stored});
  const List figures = host.calls_to("_launch_html_gallery")[0].positional.at(1).as_list();
  EXPECT_EQ(List(figures.begin() + 6, figures.end()),
            (List{Value("plots/wing_pressure_profile_50.png"), Value("plots/wing_pressure_profile_50.png"),
                  Value("plots/wing_pressure_profile_100.png")}));
}

// A text reference pressure is quoted as one word. Scale 4 gives var_scaling 0.25 and u0 1 gives
// 1.0, since the division yields a float, while the profile line keeps 4.
TEST_F(AnalyzeTest, ReferenceValuesWithShellCharactersAreSingleWords) {
  host.returns(
      "compute_pressure_profile_reference_values",
      Value(Map{{"reference_pressure", Value("1 atm")}, {"pressure_coefficient_scale", Value(4)}, {"u0", Value(1)}}));
  skill.analyze();
  EXPECT_THAT(commands().at(2), HasSubstr(" -var_ref '1 atm' -var_scaling 0.25 >> "));
  EXPECT_THAT(commands().at(3), HasSubstr(" -var_ref 1 -var_scaling 1.0 "));
  EXPECT_THAT(pressure_profile_line(), HasSubstr(" -reference_pressure '1 atm' -pressure_coefficient_scale 4 "));
}

// arrange spoils one setting, input or helper answer before analyze runs.
struct AnalyzeFailure {
  const char* name;
  std::function<void(AnalyzeTest&)> arrange;
  const char* message = nullptr;  // part of the error's text, where it must say what was wrong
  friend void PrintTo(const AnalyzeFailure& c, std::ostream* os) { *os << c.name; }
};

class AnalyzeFailureTest : public AnalyzeTest, public ::testing::WithParamInterface<AnalyzeFailure> {};

// Any Error counts. Where a message is given, it must appear in what(). No command, gallery or
// viewer may follow.
TEST_P(AnalyzeFailureTest, RunsNoCommandAndStartsNoServer) {
  GetParam().arrange(*this);
  try {
    skill.analyze();
    ADD_FAILURE() << "analyze did not fail";
  } catch (const Error& e) {
    if (GetParam().message != nullptr) {
      EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
  }
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
  EXPECT_TRUE(host.calls_to("_launch_html_gallery").empty());
  EXPECT_TRUE(host.calls_to("_launch_trame_view").empty());
}

// Each case fails validation or reference-value reading. Type messages name the wrong value's
// kind, so 0.5 and 3.0 are reported as float. A numeric-looking text u0 is still rejected.
INSTANTIATE_TEST_SUITE_P(
    Causes, AnalyzeFailureTest,
    ::testing::Values(
        AnalyzeFailure{"FractionsMissing",
                       [](AnalyzeTest& t) { t.skill.adv_params.erase("pressure_profile_fractions"); }},
        AnalyzeFailure{"FractionNotFloating",
                       [](AnalyzeTest& t) { t.set_adv("pressure_profile_fractions", Value(List{Value("mid")})); }},
        AnalyzeFailure{"FractionsNotAList",
                       [](AnalyzeTest& t) { t.set_adv("pressure_profile_fractions", Value(0.5)); },
                       "advanced setting 'pressure_profile_fractions' must be a list, not float"},
        AnalyzeFailure{"SpanNull", [](AnalyzeTest& t) { t.skill.inputs.set("spans", Value(List{Value()})); }},
        AnalyzeFailure{"SpansNotAList", [](AnalyzeTest& t) { t.skill.inputs.set("spans", Value(3.0)); },
                       "input 'spans' must be a list, not float"},
        AnalyzeFailure{"ReferenceKeyMissing",
                       [](AnalyzeTest& t) {
                         t.host.returns("compute_pressure_profile_reference_values",
                                        Value(Map{{"reference_pressure", Value(1.0)}, {"u0", Value(1.0)}}));
                       },
                       "compute_pressure_profile_reference_values returned no 'pressure_coefficient_scale'"},
        AnalyzeFailure{"ReferenceVelocityNotANumber",
                       [](AnalyzeTest& t) {
                         t.host.returns("compute_pressure_profile_reference_values",
                                        Value(Map{{"reference_pressure", Value(1.0)},
                                                  {"pressure_coefficient_scale", Value(0.5)},
                                                  {"u0", Value("68")}}));
                       },
                       "reference value 'u0' must be a number"},
        AnalyzeFailure{"BoundMissing", [](AnalyzeTest& t) { t.skill.adv_params.erase("u_plot_upper_bound"); }},
        AnalyzeFailure{"WordNotText",
                       [](AnalyzeTest& t) { t.host.returns("quoted_values", Value(List{Value(0.5)})); }}),
    [](const ::testing::TestParamInfo<AnalyzeFailure>& info) { return std::string(info.param.name); });

// The optimizations plot their baseline and optimized surfaces on the same
// flow-field lines, named at the end of the options.
TEST(FlowFieldLines, NameTheSurfacesAfterTheOptionsWhenGiven) {
  // PostRunValues filled directly. plot_log names the redirect target, and the surfaces follow
  // -mesh_file at the end of the options. The integer u0 prints as 2 and the float pressure as
  // 101325.0.
  wing::PostRunValues values;
  values.plot_log = "log_opt_plots.txt";
  values.reference_pressure = Value(101325.0);
  values.u0 = Value(2);
  values.cp_plot_lower_bound = -2.0;
  values.cp_plot_upper_bound = 1.0;
  values.u_plot_lower_bound = -0.5;
  values.u_plot_upper_bound = 0.5;
  values.cp_var_scaling = 2.0;
  values.u_var_scaling = 0.5;
  const char* surfaces = "VTK/boundary_baseline.vtp VTK/boundary_optimized.vtp";
  EXPECT_EQ(wing::cp_flow_field_line(values, surfaces),
            "python script_plot_results.py -mode wing_plot_flow_field -case_dir . -flow_field Cp -var_lower -2.0 "
            "-var_upper 1.0 -var_ref 101325.0 -var_scaling 2.0 -mesh_file VTK/boundary_baseline.vtp "
            "VTK/boundary_optimized.vtp >> log_opt_plots.txt 2>&1");
  EXPECT_EQ(wing::u_flow_field_line(values, surfaces),
            "python script_plot_results.py -mode wing_plot_flow_field -case_dir . -flow_field U -var_lower -0.5 "
            "-var_upper 0.5 -var_ref 2 -var_scaling 0.5 -field_label \"(|U|-U0)/U0\" -mesh_file "
            "VTK/boundary_baseline.vtp VTK/boundary_optimized.vtp >> log_opt_plots.txt 2>&1");
}

// The suffix lookup runs after the single command list. Its error leaves the commands executed
// once but still keeps both servers from starting.
TEST_F(AnalyzeTest, ASuffixFailureComesAfterTheCommandsAndStartsNoServer) {
  host.on("pressure_profile_plot_suffixes", [](const CallArgs&) -> Value { throw ValueError("bad fractions"); });
  EXPECT_THROW(skill.analyze(), ValueError);
  EXPECT_EQ(host.calls_to("_execute_commands").size(), 1u);
  EXPECT_TRUE(host.calls_to("_launch_html_gallery").empty());
  EXPECT_TRUE(host.calls_to("_launch_trame_view").empty());
}

}  // namespace
}  // namespace skyloft::testing
