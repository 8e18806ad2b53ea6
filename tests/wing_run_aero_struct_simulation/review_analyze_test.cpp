/*
 * Checks review_analyze, which grades aero_struct_analysis_metrics.json. The review fails at once
 * when that file is missing, then parses it. It fails when none of the eight required figures is
 * in plots/, or lists the missing ones. Only with every figure present does it read the bounds,
 * grade the metrics and ask the host for the gallery and viewer. That record holds phase, skill
 * and status, then each metric in fixed order, the bounds read, the plots and two URLs, with any
 * grading note last.
 */
#include <algorithm>
#include <filesystem>
#include <utility>

#include "aero_struct_simulation_fixture.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;

// The required figures by file name under plots/, each matched by exact, case-sensitive name.
const char* const kAllFigures[] = {
    "general_residual_cfd.png",     "general_function_cd.png",      "general_function_cl.png",
    "general_function_cm.png",      "wing_flow_field_Cp_3d.png",    "wing_flow_field_U_3d.png",
    "wing_pressure_profile_25.png", "wing_pressure_profile_75.png",
};

// The 21 metrics in record order, with values that grade as a clean pass.
const std::vector<std::pair<std::string, std::string>> kCleanMetrics = {
    {"has_nan_inf", "false"},
    {"nlbgs_converged", "true"},
    {"n_nlbgs", "3"},
    {"n_primal_runs", "3"},
    {"n_cfd_converged", "2"},
    {"rtol", "1e-06"},
    {"atol", "1e-08"},
    {"final_cd", "0.02"},
    {"final_cl", "0.4"},
    {"final_cm", "-0.05"},
    {"final_abs_residual", "1e-09"},
    {"final_rel_residual", "1e-07"},
    {"final_abs_tol_orders", "-1.0"},
    {"final_rel_tol_orders", "-1.0"},
    {"cd_delta_last_two", "1e-05"},
    {"cl_delta_last_two", "0.0001"},
    {"cm_delta_last_two", "1e-05"},
    {"force_std", R"({"CD": 1e-05, "CL": 2e-05, "CM": null})"},
    {"worst_force_std", "2e-05"},
    {"last_primal_residual_drop_orders", R"({"U0": 6.0, "p": 5.5, "nuTilda": null})"},
    {"nlbgs_iters", R"([{"iter": 1, "abs_res": 0.001, "rel_res": 1.0}, {"iter": 2, "abs_res": 1e-09, "rel_res": 1e-07}])"},
};

class ReviewAnalyzeTest : public AeroStructSimulationTest {
 public:
  ReviewAnalyzeTest() {
    // Every required figure exists at the start of each test, so the figure checks pass unless a
    // test removes one.
    for (const char* figure : kAllFigures) dir.write(std::string("plots/") + figure);
  }

  // The clean document, written in reverse key order (the record's order is
  // the review's own), with `fields` replacing members (JSON text) and
  // `dropped` left out.
  void write_metrics(const std::vector<std::pair<std::string, std::string>>& fields = {},
                     const std::string& dropped = "") {
    std::string text;
    for (auto it = kCleanMetrics.rbegin(); it != kCleanMetrics.rend(); ++it) {
      // Leaving the key out makes any lookup of it fail.
      if (it->first == dropped) continue;
      std::string json = it->second;
      // A later entry of fields for the same key overrides an earlier one.
      for (const auto& [key, replacement] : fields) {
        if (key == it->first) json = replacement;
      }
      // Entries join with ", " after an opening brace, so empty fields give the whole clean
      // object.
      text += (text.empty() ? "{" : ", ") + ("\"" + it->first + "\": " + json);
    }
    dir.write("aero_struct_analysis_metrics.json", text + "}");
  }

  List all_plots() const {
    std::vector<std::string> names(std::begin(kAllFigures), std::end(kAllFigures));
    // Sorted by byte value, the order in which the record lists its plots.
    std::sort(names.begin(), names.end());
    List out;
    for (const auto& name : names) out.emplace_back(case_name() + "/plots/" + name);
    return out;
  }

  Map graded() { return skill.review_analyze().as_map(); }
};

TEST_F(ReviewAnalyzeTest, ACleanPassEchoesTheMetricsInRecordOrder) {
  write_metrics();
  // A bound given as text, here "0.002", is reported as the number 0.002.
  set_adv("cd_delta_warning", Value("0.002"));
  Map expected{{"phase", Value("review_analyze")},
               {"skill", Value("run-aero-struct-simulation")},
               {"status", Value("pass")}};
  for (const auto& [key, json] : kCleanMetrics) expected.set(key, parse_json(json));
  // The advanced settings appear renamed: *_orders_pass as *_warn_orders, *_orders_warning as
  // *_fail_orders, cd/cl_delta_pass as *_warn and *_warning as *_fail; the force_std pair keeps
  // its names.
  expected.set("review_thresholds", Value(Map{{"nlbgs_rel_tol_warn_orders", Value(0.0)},
                                              {"nlbgs_rel_tol_fail_orders", Value(1.0)},
                                              {"nlbgs_abs_tol_warn_orders", Value(0.0)},
                                              {"nlbgs_abs_tol_fail_orders", Value(1.0)},
                                              {"cd_delta_warn", Value(0.0001)},
                                              {"cd_delta_fail", Value(0.002)},
                                              {"cl_delta_warn", Value(0.001)},
                                              {"cl_delta_fail", Value(0.01)},
                                              {"force_std_pass", Value(0.0001)},
                                              {"force_std_warning", Value(0.001)}}));
  expected.set("plots", Value(all_plots()));
  // The URLs carry the gallery's port 8001 and the viewer's port 8002.
  expected.set("html_url", Value("http://127.0.0.1:8001/aero_struct.html"));
  expected.set("trame_url", Value("http://127.0.0.1:8002/"));
  EXPECT_EQ(Value(graded()), Value(expected));

  // The suffixes are asked for before the gallery and viewer reviews, each review on its fixed
  // port.
  EXPECT_THAT(host.call_names(),
              ElementsAre("pressure_profile_plot_suffixes", "_review_html_gallery", "_review_trame_view"));
  EXPECT_EQ(host.calls_to("_review_html_gallery")[0].positional, List{Value("aero_struct.html")});
  EXPECT_EQ(host.calls_to("_review_html_gallery")[0].keywords, (Map{{"port", Value(8001)}}));
  EXPECT_EQ(host.calls_to("_review_trame_view")[0].keywords, (Map{{"port", Value(8002)}}));
}

TEST_F(ReviewAnalyzeTest, NullGradedValuesSkipTheirChecksAndAreEchoed) {
  // Every check whose value is null is skipped, so no note appears.
  write_metrics({{"final_rel_tol_orders", "null"},
                 {"final_abs_tol_orders", "null"},
                 {"cd_delta_last_two", "null"},
                 {"cl_delta_last_two", "null"},
                 {"worst_force_std", "null"}});
  const Map record = graded();
  EXPECT_EQ(record.at("status"), Value("pass"));
  EXPECT_EQ(record.find("note"), nullptr);
  // The null is echoed as it is, not replaced.
  EXPECT_EQ(record.at("worst_force_std"), Value());
}

TEST_F(ReviewAnalyzeTest, AMissingMetricsFileFailsBeforeAnythingElse) {
  // The emptied settings show that the missing file is reported before any bound is read; a
  // directory at that name counts as missing too.
  skill.adv_params = Map{};
  const Value expected(
      Map{{"phase", Value("review_analyze")},
          {"skill", Value("run-aero-struct-simulation")},
          {"status", Value("fail")},
          {"note", Value("aero_struct_analysis_metrics.json was not found after the analyze phase.")}});
  EXPECT_EQ(skill.review_analyze(), expected);
  dir.mkdir("aero_struct_analysis_metrics.json");
  EXPECT_EQ(skill.review_analyze(), expected);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ReviewAnalyzeTest, NoFigureFailsWithoutPlots) {
  write_metrics();
  std::filesystem::remove_all(dir.path() / "plots");
  // Neither a non-PNG file nor a directory named like a figure counts as a figure.
  dir.write("plots/notes.txt");
  dir.mkdir("plots/general_residual_cfd.png");
  EXPECT_EQ(skill.review_analyze(),
            Value(Map{{"phase", Value("review_analyze")},
                      {"skill", Value("run-aero-struct-simulation")},
                      {"status", Value("fail")},
                      {"note", Value("The analyze phase did not produce any aero-structural convergence or flow-field "
                                     "figures. Check aero_struct_analysis_metrics.json for details.")}}));
  // The phase stops before even the suffixes are asked for.
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ReviewAnalyzeTest, InvalidJsonIsAnErrorEvenWithoutFigures) {
  std::filesystem::remove_all(dir.path() / "plots");
  // The file is parsed before the figures are looked for, so a cut-off document is a
  // JSONDecodeError although no figure exists.
  dir.write("aero_struct_analysis_metrics.json", "{\"has_nan_inf\": ");
  EXPECT_THROW(graded(), JSONDecodeError);
}

TEST_F(ReviewAnalyzeTest, MissingFiguresAreListedInCodePointOrderWithThePlotsFound) {
  write_metrics();
  std::filesystem::remove(dir.path() / "plots/wing_flow_field_U_3d.png");
  std::filesystem::remove(dir.path() / "plots/general_function_cm.png");
  // An upper-case .PNG does not meet the requirement, yet it is listed among the plots: the seven
  // are the six remaining figures plus this file.
  dir.write("plots/wing_flow_field_U_3d.PNG");
  skill.adv_params.erase("cd_delta_pass");  // bounds are not read on this road
  const Map record = graded();
  // With figures missing, no metric or bound enters the record, and the note comes before the
  // plots.
  EXPECT_THAT(record.keys(), ElementsAre("phase", "skill", "status", "note", "plots"));
  EXPECT_EQ(record.at("note"), Value("The analyze phase is missing required aero-structural plots: ['" + case_name() +
                                     "/plots/general_function_cm.png', '" + case_name() +
                                     "/plots/wing_flow_field_U_3d.png']"));
  EXPECT_EQ(record.at("plots").as_list().size(), 7u);
  EXPECT_TRUE(host.calls_to("_review_html_gallery").empty());
}

// One grading case: metrics replaced in the clean document, settings replaced before the review,
// and the expected status and note.
struct GradeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> metrics;  // JSON text replacing the clean values
  std::vector<std::pair<std::string, Value>> settings;
  const char* status;
  const char* note;  // null: no note
  friend void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.name; }
};

class GradeTest : public ReviewAnalyzeTest, public ::testing::WithParamInterface<GradeCase> {};

TEST_P(GradeTest, GivesItsStatusAndSentences) {
  write_metrics(GetParam().metrics);
  for (const auto& [name, value] : GetParam().settings) set_adv(name, value);
  const Map record = graded();
  EXPECT_EQ(record.at("status"), Value(GetParam().status));
  const Value* note = record.find("note");
  if (GetParam().note == nullptr) {
    // The message dereferences note only when the check fails, that is, when note is set.
    EXPECT_EQ(note, nullptr) << to_json(*note);
  } else {
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(*note, Value(GetParam().note));
    // A grading note is the record's last member.
    EXPECT_EQ(record.keys().back(), "note");
  }
}

const std::string kConvergenceSentence = "The solver log did not report `NL: NLBGS Converged`.";

INSTANTIATE_TEST_SUITE_P(
    Checks, GradeTest,
    ::testing::Values(
        GradeCase{"NanOrInfStopsTheConvergenceWarning",
                  {{"has_nan_inf", "true"}, {"nlbgs_converged", "false"}},
                  {},
                  "fail",
                  "NaN or Inf was detected in log_simulation.txt."},
        GradeCase{"NanOrInfLetsLaterFailsThrough",
                  {{"has_nan_inf", "\"yes\""}, {"final_abs_tol_orders", "1.5"}},
                  {},
                  "fail",
                  "NaN or Inf was detected in log_simulation.txt. The final NLBGS absolute residual is more than 1 "
                  "orders above tolerance."},
        GradeCase{"AnUnsetNanFlagIsClean", {{"has_nan_inf", "0"}}, {}, "pass", nullptr},
        GradeCase{"ConvergenceFlagNull", {{"nlbgs_converged", "null"}}, {}, "warning",
                  "The solver log did not report `NL: NLBGS Converged`."},
        GradeCase{"ConvergenceFlagEmpty", {{"nlbgs_converged", "[]"}}, {}, "warning",
                  "The solver log did not report `NL: NLBGS Converged`."},
        GradeCase{"ConvergenceWarningThenCdFail",
                  {{"nlbgs_converged", "false"}, {"cd_delta_last_two", "0.005"}},
                  {},
                  "fail",
                  "The solver log did not report `NL: NLBGS Converged`. The last-two-iteration CD delta exceeds "
                  "0.001."},
        GradeCase{"BothToleranceOrdersWarnOnlyTheRelativeIsSaid",
                  {{"final_rel_tol_orders", "0.5"}, {"final_abs_tol_orders", "0.5"}},
                  {},
                  "warning",
                  "The final NLBGS relative residual is more than 0 orders above tolerance."},
        GradeCase{"RelativeOrdersQuoteTheirFailBound",
                  {{"final_rel_tol_orders", "2.5"}},
                  {{"nlbgs_rel_tol_orders_warning", Value(2)}},
                  "fail",
                  "The final NLBGS relative residual is more than 2 orders above tolerance."},
        GradeCase{"AValueEqualToTheFailBoundOnlyWarns",
                  {{"final_abs_tol_orders", "1.0"}},
                  {},
                  "warning",
                  "The final NLBGS absolute residual is more than 0 orders above tolerance."},
        GradeCase{"ClDeltaWarning", {{"cl_delta_last_two", "0.005"}}, {}, "warning",
                  "The last-two-iteration CL delta exceeds 0.001."},
        GradeCase{"ClDeltaFail", {{"cl_delta_last_two", "0.05"}}, {}, "fail",
                  "The last-two-iteration CL delta exceeds 0.01."},
        GradeCase{"OscillationFailQuotesValueAndBound",
                  {{"worst_force_std", "0.2"}},
                  {{"force_std_warning", Value(0.05)}},
                  "fail",
                  "Worst tail coefficient oscillation exceeds the fail threshold (0.2 > 0.05)."},
        GradeCase{"OscillationValueHasSixDigits", {{"worst_force_std", "0.000123456789"}}, {}, "warning",
                  "Worst tail coefficient oscillation exceeds the pass threshold (0.000123457 > 0.0001)."},
        GradeCase{"OscillationWarningAfterAnotherWarningAddsNothing",
                  {{"cd_delta_last_two", "0.0005"}, {"worst_force_std", "0.0005"}},
                  {},
                  "warning",
                  "The last-two-iteration CD delta exceeds 0.0001."},
        GradeCase{"FailsAfterAWarningAllAddTheirSentences",
                  {{"final_rel_tol_orders", "0.5"},
                   {"final_abs_tol_orders", "3"},
                   {"cd_delta_last_two", "0.01"},
                   {"worst_force_std", "1e-07"}},
                  {},
                  "fail",
                  "The final NLBGS relative residual is more than 0 orders above tolerance. The final NLBGS absolute "
                  "residual is more than 1 orders above tolerance. The last-two-iteration CD delta exceeds 0.001."},
        GradeCase{"ANaNValueNeverCrossesABound", {{"worst_force_std", "NaN"}, {"cd_delta_last_two", "NaN"}}, {},
                  "pass", nullptr},
        GradeCase{"ATruthValueCountsAsOne", {{"cl_delta_last_two", "true"}}, {}, "fail",
                  "The last-two-iteration CL delta exceeds 0.01."},
        GradeCase{"BoundsGivenAsTextAreNumbers",
                  {{"cd_delta_last_two", "0.002"}},
                  {{"cd_delta_warning", Value(" 2.5e-3 ")}},
                  "warning",
                  "The last-two-iteration CD delta exceeds 0.0001."}),
    [](const ::testing::TestParamInfo<GradeCase>& info) { return std::string(info.param.name); });

// A text bound "2.5" and an integer 1 are both reported as floats, 2.5 and 1.0.
TEST_F(ReviewAnalyzeTest, BoundsAreReportedAsTheNumbersRead) {
  set_adv("cd_delta_warning", Value("2.5"));
  set_adv("force_std_pass", Value(1));
  write_metrics();
  const Map thresholds = graded().at("review_thresholds").as_map();
  EXPECT_EQ(thresholds.at("cd_delta_fail"), Value(2.5));
  EXPECT_EQ(thresholds.at("force_std_pass"), Value(1.0));
}

TEST_F(ReviewAnalyzeTest, MetricsThatAreMissingOrCannotBeComparedAreErrors) {
  // Plain lookups: the two flags while grading (the convergence flag even
  // after a fail), every other metric when the record is built.
  for (const auto& [key, json] : kCleanMetrics) {
    SCOPED_TRACE(key);
    write_metrics({{"has_nan_inf", "true"}}, key);
    // Any single missing key is a KeyError, never a fail record.
    EXPECT_THROW(graded(), KeyError);
  }
  // A compared metric of the wrong JSON type, whether a quoted number, a list or an object, is a
  // TypeError rather than a grade.
  const std::pair<const char*, const char*> mistyped[] = {
      {"final_rel_tol_orders", "\"2\""}, {"cd_delta_last_two", "[0.1]"}, {"worst_force_std", "{}"}};
  for (const auto& [key, json] : mistyped) {
    write_metrics({{key, json}});
    EXPECT_THROW(graded(), TypeError) << key;
  }
  write_metrics();
  // A top-level array is no metrics object and is a TypeError.
  dir.write("aero_struct_analysis_metrics.json", "[1, 2]");
  EXPECT_THROW(graded(), TypeError);
  // None of these errors reaches the gallery review.
  EXPECT_TRUE(host.calls_to("_review_html_gallery").empty());
}

TEST_F(ReviewAnalyzeTest, ABadBoundOrViewerAnswerIsAnError) {
  write_metrics();
  // A null bound cannot be converted to a number.
  set_adv("nlbgs_abs_tol_orders_warning", Value());
  EXPECT_THROW(graded(), ConversionError);
  set_adv("nlbgs_abs_tol_orders_warning", Value(1.0));
  skill.adv_params.erase("force_std_warning");
  // A missing bound is a KeyError, not a default.
  EXPECT_THROW(graded(), KeyError);
  set_adv("force_std_warning", Value(0.001));
  host.returns("_review_trame_view", Value(List{Value(true), Value("http://x/"), Value(1)}));
  // The viewer answer set just above, three items, is refused with ValueError.
  EXPECT_THROW(graded(), ValueError);
}

}  // namespace
}  // namespace skyloft::testing
