/*
 * Tests the review_analyze phase of the run-aero-optimization skill. The phase parses
 * optimization_analysis_metrics.json, checks the required figures under plots/, grades five
 * metrics and returns an ordered record. The fixture constructor writes every expected figure.
 * write_metrics overlays JSON member changes on the clean metrics, so each test starts from a
 * graded pass and spoils one thing. On a graded run the host is asked for pressure-profile
 * suffixes before the review gallery and viewer start. A missing metrics file or a plots folder
 * with no figures instead returns the four-key record fail() builds, with no host call.
 */
#include "aero_optimization_fixture.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;

class ReviewAnalyzeTest : public AeroOptimizationTest {
 public:
  // Writing every figure up front lets tests that only change metrics reach the grading.
  ReviewAnalyzeTest() { write_all_figures(); }

  // Changes replace members of the clean metrics by key. With no changes the file holds the clean
  // metrics, which grade as a pass under the fixture's default bounds.
  void write_metrics(const JsonMembers& changes = {}) const {
    dir.write("optimization_analysis_metrics.json", json_object(clean_optimization_metrics(), changes));
  }

  // Expected record of a failure caught before grading: phase, skill, status and note in this key
  // order, with no metrics, thresholds or plots.
  Value fail(const std::string& note) const {
    return Value(Map{{"phase", Value("review_analyze")},
                     {"skill", Value("run-aero-optimization")},
                     {"status", Value("fail")},
                     {"note", Value(note)}});
  }

  // Status and note (null when absent) of a graded review.
  std::pair<Value, Value> verdict() {
    const Value record = skill.review_analyze();
    // A passing record carries no note key, so find is used instead of at, and an absent note
    // becomes a null Value that callers compare with Value().
    const Value* note = record.as_map().find("note");
    return {record.as_map().at("status"), note == nullptr ? Value() : *note};
  }
};

TEST_F(ReviewAnalyzeTest, ACleanPassReportsTheRecordInOrderWithoutNote) {
  // exit_status given as the text "0" is reported as the number 0, and the unknown "extra" member
  // never reaches the record.
  write_metrics({{"exit_status", "0"}, {"extra", "1"}});
  // Raising the pass bound to 5 keeps the clean 8.3 a pass and shows the bound echoed back as
  // obj_drop_min_pct 5.0.
  set_adv("objective_reduction_pct_pass", Value(5));
  const Value record = skill.review_analyze();
  EXPECT_EQ(record,
            Value(Map{
                {"phase", Value("review_analyze")},
                {"skill", Value("run-aero-optimization")},
                {"status", Value("pass")},
                {"optimizer", Value("SLSQP")},
                {"exit_status", Value(0)},
                {"has_nan_inf", Value(false)},
                {"major_iterations", Value(3)},
                {"objective_initial", Value(0.024)},
                {"objective_final", Value(0.022)},
                {"objective_reduction_pct", Value(8.3)},
                {"final_feasibility", Value(1e-06)},
                {"final_optimality", Value(5e-07)},
                {"last_primal_converged", Value(true)},
                {"last_tol_val", Value(8e-07)},
                {"last_tol_thr", Value(1e-05)},
                {"flow_residual_drop_orders", Value(Map{{"U0", Value(6.5)}, {"p", Value(6.1)}, {"nuTilda", Value()}})},
                {"adjoint_residual_drop_orders", Value(7.5)},
                {"final_objective_values", Value(Map{{"CD", Value(0.022)}})},
                {"final_constraint_values", Value(Map{{"CL", Value(0.5)}})},
                {"baseline_design_variables", Value(Map{{"aoa", Value(List{Value(2.0)})}})},
                {"optimized_design_variables", Value(Map{{"aoa", Value(List{Value(2.5)})}})},
                {"review_thresholds", Value(Map{{"obj_drop_min_pct", Value(5.0)},
                                                {"obj_drop_fail_pct", Value(0.0)},
                                                {"feas_max", Value(0.0001)},
                                                {"feas_fail_max", Value(0.01)},
                                                {"flow_res_drop_min_ord", Value(3.0)},
                                                {"flow_res_drop_fail_ord", Value(2.0)},
                                                {"adj_res_drop_min_ord", Value(3.0)},
                                                {"adj_res_drop_fail_ord", Value(2.0)}})},
                {"plots", Value(reported_figures())},
                {"html_url", Value("http://127.0.0.1:8001/optimization.html")},
                {"trame_url", Value("http://127.0.0.1:8002/")},
            }));
  // 25 keys are the three header keys, 18 metric members, the thresholds, the plots and both URLs.
  // A pass adds no note.
  EXPECT_EQ(record.as_map().size(), 25u);
  // Exactly three host calls occur, in this order: the suffix lookup, then the gallery on
  // optimization.html at port 8001, then the viewer at port 8002.
  EXPECT_THAT(host.call_names(),
              ElementsAre("pressure_profile_plot_suffixes", "_review_html_gallery", "_review_trame_view"));
  EXPECT_EQ(host.calls_to("_review_html_gallery")[0].positional, List{Value("optimization.html")});
  EXPECT_EQ(host.calls_to("_review_html_gallery")[0].keywords, (Map{{"port", Value(8001)}}));
  EXPECT_EQ(host.calls_to("_review_trame_view")[0].keywords, (Map{{"port", Value(8002)}}));
}

TEST_F(ReviewAnalyzeTest, AFindingAddsTheNoteAsTheLastKey) {
  // 0.5 lies under the default pass bound of 1 but not under the fail bound of 0, so this warns.
  // The note follows trame_url, which stays at index 24.
  write_metrics({{"objective_reduction_pct", "0.5"}});
  const Value record = skill.review_analyze();
  ASSERT_EQ(record.as_map().size(), 26u);
  EXPECT_EQ(keys_of(record).back(), "note");
  EXPECT_EQ(keys_of(record)[24], "trame_url");
  EXPECT_EQ(record.as_map().at("note"), Value("The optimization reduced the objective by less than 1%."));
}

// One graded scenario: metric changes over the clean file, with the expected status and note text.
struct GradingCase {
  const char* name;
  JsonMembers changes;
  const char* status;
  const char* note;  // null: no note
  friend void PrintTo(const GradingCase& c, std::ostream* os) { *os << c.name; }
};

class GradingTest : public ReviewAnalyzeTest, public ::testing::WithParamInterface<GradingCase> {};

// Each case starts from clean metrics, so any note comes only from the changed members.
TEST_P(GradingTest, GradesTheFiveChecksInOrder) {
  write_metrics(GetParam().changes);
  const auto [status, note] = verdict();
  EXPECT_EQ(status, Value(GetParam().status));
  EXPECT_EQ(note, GetParam().note == nullptr ? Value() : Value(GetParam().note));
}

// Checks run as NaN/Inf, objective, feasibility, weakest flow drop, then adjoint drop. Every fail
// appends its note after a space, but a warning speaks only while the status is still pass.
// Default bounds are 1% and 0% for the objective, 0.0001 and 0.01 for feasibility, and 3 and 2
// orders for the drops. A value at the fail bound warns, a null objective fails, and other nulls
// skip. A NaN reduction compares false and passes, and has_nan_inf goes by truthiness.
INSTANTIATE_TEST_SUITE_P(
    Cases, GradingTest,
    ::testing::Values(
        GradingCase{"NullObjectiveFails", {{"objective_reduction_pct", "null"}}, "fail",
                    "The optimization reduced the objective by less than 0%."},
        GradingCase{"ObjectiveAtTheFailBoundWarns", {{"objective_reduction_pct", "0.0"}}, "warning",
                    "The optimization reduced the objective by less than 1%."},
        GradingCase{"ObjectiveAtThePassBoundPasses", {{"objective_reduction_pct", "1"}}, "pass", nullptr},
        GradingCase{"NegativeObjectiveFails", {{"objective_reduction_pct", "-3"}}, "fail",
                    "The optimization reduced the objective by less than 0%."},
        GradingCase{"NaNObjectiveGradesNothing", {{"objective_reduction_pct", "NaN"}}, "pass", nullptr},
        GradingCase{"NullFeasibilitySkips", {{"final_feasibility", "null"}}, "pass", nullptr},
        GradingCase{"FeasibilityWarns", {{"final_feasibility", "0.001"}}, "warning",
                    "Final feasibility is larger than 0.0001."},
        GradingCase{"FeasibilityAtTheFailBoundWarns", {{"final_feasibility", "0.01"}}, "warning",
                    "Final feasibility is larger than 0.0001."},
        GradingCase{"FeasibilityFails", {{"final_feasibility", "0.5"}}, "fail", "Final feasibility is larger than 0.01."},
        GradingCase{"EmptyFlowDropsSkip", {{"flow_residual_drop_orders", "{}"}}, "pass", nullptr},
        GradingCase{"OnlyNullFlowDropsSkip", {{"flow_residual_drop_orders", R"({"p": null})"}}, "pass", nullptr},
        GradingCase{"WeakestFlowDropWarns", {{"flow_residual_drop_orders", R"({"U0": 6, "p": 2.5, "k": 9})"}},
                    "warning", "The weakest flow residual dropped by fewer than 3 orders."},
        GradingCase{"WeakestFlowDropFails", {{"flow_residual_drop_orders", R"({"U0": 6, "p": null, "k": 1})"}},
                    "fail", "The weakest flow residual dropped by fewer than 2 orders."},
        GradingCase{"NullAdjointSkips", {{"adjoint_residual_drop_orders", "null"}}, "pass", nullptr},
        GradingCase{"AdjointFails", {{"adjoint_residual_drop_orders", "1"}}, "fail",
                    "The adjoint residual dropped by fewer than 2 orders."},
        GradingCase{"NaNOrInfAlone", {{"has_nan_inf", "true"}}, "fail", "NaN or Inf was detected in log_optimization.txt."},
        GradingCase{"NaNOrInfAsNumber", {{"has_nan_inf", "1"}}, "fail", "NaN or Inf was detected in log_optimization.txt."},
        GradingCase{"NaNOrInfAsText", {{"has_nan_inf", R"("yes")"}}, "fail",
                    "NaN or Inf was detected in log_optimization.txt."},
        GradingCase{"NoNaNOrInfAsZero", {{"has_nan_inf", "0"}}, "pass", nullptr},
        GradingCase{"NoNaNOrInfAsEmptyText", {{"has_nan_inf", R"("")"}}, "pass", nullptr},
        GradingCase{"NoNaNOrInfAsNull", {{"has_nan_inf", "null"}}, "pass", nullptr},
        GradingCase{"AWarningNeedsAPassingStatus", {{"has_nan_inf", "true"}, {"objective_reduction_pct", "0.5"}}, "fail",
                    "NaN or Inf was detected in log_optimization.txt."},
        GradingCase{"FailAfterWarning", {{"objective_reduction_pct", "0.5"}, {"adjoint_residual_drop_orders", "1.5"}},
                    "fail",
                    "The optimization reduced the objective by less than 1%. The adjoint residual dropped by fewer "
                    "than 2 orders."},
        GradingCase{"OnlyTheFirstWarningSpeaks", {{"objective_reduction_pct", "0.5"}, {"final_feasibility", "0.001"}},
                    "warning", "The optimization reduced the objective by less than 1%."},
        GradingCase{"EveryFailSpeaks",
                    {{"has_nan_inf", "true"},
                     {"objective_reduction_pct", "null"},
                     {"final_feasibility", "1"},
                     {"flow_residual_drop_orders", R"({"p": 0.5})"},
                     {"adjoint_residual_drop_orders", "0.5"}},
                    "fail",
                    "NaN or Inf was detected in log_optimization.txt. The optimization reduced the objective by less "
                    "than 0%. Final feasibility is larger than 0.01. The weakest flow residual dropped by fewer than 2 "
                    "orders. The adjoint residual dropped by fewer than 2 orders."}),
    [](const ::testing::TestParamInfo<GradingCase>& info) { return std::string(info.param.name); });

// A text bound is read as a number, and bounds print in general format: "2500000" becomes 2.5e+06
// and 1e-05 stays 1e-05.
TEST_F(ReviewAnalyzeTest, BoundsAreQuotedInTheGeneralFormat) {
  set_adv("objective_reduction_pct_pass", Value("2500000"));
  set_adv("final_feasibility_pass", Value(1e-05));
  write_metrics({{"objective_reduction_pct", "5"}});
  EXPECT_EQ(verdict().second, Value("The optimization reduced the objective by less than 2.5e+06%."));
  // Resetting the objective bound to 1 lets the clean 8.3 pass, so the feasibility warning is the
  // first to speak.
  set_adv("objective_reduction_pct_pass", Value(1));
  write_metrics({{"final_feasibility", "0.001"}});
  EXPECT_EQ(verdict().second, Value("Final feasibility is larger than 1e-05."));
}

// major_iterations is the length of opt_iters. That is 0 for an empty list and 5 for a five-member
// object. It is also 5 for "iteré", whose é counts as one character though it takes two UTF-8
// bytes. A number, null or truth value has no length and throws TypeError.
TEST_F(ReviewAnalyzeTest, CountsTheIterationsOfAnyValueWithALength) {
  const std::vector<std::pair<std::string, Value>> cases = {
      {"[]", Value(0)}, {R"({"a": 1, "b": 2, "c": 3, "d": 4, "e": 5})", Value(5)}, {R"("iter\u00e9")", Value(5)}};
  for (const auto& [json, count] : cases) {
    write_metrics({{"opt_iters", json}});
    EXPECT_EQ(skill.review_analyze().as_map().at("major_iterations"), count) << json;
  }
  for (const char* json : {"3", "null", "true"}) {
    write_metrics({{"opt_iters", json}});
    EXPECT_THROW(skill.review_analyze(), TypeError) << json;
  }
}

// Graded metrics must be of the right kind. A numeric-looking text, a list or object in a scalar
// slot, a null flow map or a text inside it each throw TypeError rather than grading.
TEST_F(ReviewAnalyzeTest, WrongKindsOfGradedValuesAreErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"flow_residual_drop_orders", "null"},     {"flow_residual_drop_orders", "[3.0]"},
      {"flow_residual_drop_orders", R"({"p": "4"})"}, {"objective_reduction_pct", R"("8")"},
      {"final_feasibility", "[0.1]"},            {"adjoint_residual_drop_orders", "{}"},
  };
  for (const auto& [key, json] : cases) {
    write_metrics({{key, json}});
    EXPECT_THROW(skill.review_analyze(), TypeError) << key << " " << json;
  }
}

// Each clean key in turn gets the "-" change and must raise KeyError. The gallery never starts, so
// every metric is read before it.
TEST_F(ReviewAnalyzeTest, EveryMetricIsNeededOnTheGradedRoad) {
  for (const auto& [key, json] : clean_optimization_metrics()) {
    write_metrics({{key, "-"}});
    EXPECT_THROW(skill.review_analyze(), KeyError) << key;
  }
  EXPECT_TRUE(host.calls_to("_review_html_gallery").empty());
}

// An absent file and a folder at its path both count as not found.
TEST_F(ReviewAnalyzeTest, FailsEarlyWithoutMetricsFileOrFigures) {
  EXPECT_EQ(skill.review_analyze(),
            fail("optimization_analysis_metrics.json was not found after the analyze phase."));
  dir.mkdir("optimization_analysis_metrics.json");
  EXPECT_EQ(skill.review_analyze(),
            fail("optimization_analysis_metrics.json was not found after the analyze phase."));
  EXPECT_TRUE(host.calls.empty());

  // A fresh case folder with no figures. Its "{}" metrics still give the figures note, so the
  // figure check runs before any key is read.
  TempCaseDir bare;
  skill.case_dir = bare.str();
  bare.write("optimization_analysis_metrics.json", "{}");  // no key is read before the figures are found
  bare.write("plots/notes.txt");
  EXPECT_EQ(skill.review_analyze(),
            fail("The analyze phase did not produce any optimization convergence or flow-field figures. Check "
                 "optimization_analysis_metrics.json for details."));
  EXPECT_TRUE(host.calls.empty());
  // With figures still absent, a malformed file throws instead of giving the figures note, so the
  // file is parsed before figures are checked.
  bare.write("optimization_analysis_metrics.json", "{");
  EXPECT_THROW(skill.review_analyze(), JSONDecodeError);
}

// Figure names are case-sensitive, so the .PNG copy does not count. Missing names appear sorted in
// a Python-style list, prefixed with the case folder name and plots/. The record keeps only five
// keys, and plots lists the found files in name order, so extra.svg sorts first.
TEST_F(ReviewAnalyzeTest, ListsMissingFiguresWithTheFiguresFound) {
  write_metrics();
  std::filesystem::remove(dir.path() / "plots/wing_pressure_profile_75.png");
  std::filesystem::remove(dir.path() / "plots/general_residual_adjoint.png");
  dir.write("plots/general_residual_adjoint.PNG");
  dir.write("plots/extra.svg");
  const Value record = skill.review_analyze();
  const std::string prefix = case_name() + "/plots/";
  EXPECT_EQ(record.as_map().at("note"),
            Value("The analyze phase is missing required optimization plots: ['" + prefix +
                  "general_residual_adjoint.png', '" + prefix + "wing_pressure_profile_75.png']"));
  EXPECT_EQ(keys_of(record), (std::vector<std::string>{"phase", "skill", "status", "note", "plots"}));
  const List& plots = record.as_map().at("plots").as_list();
  EXPECT_EQ(plots.size(), 12u);
  EXPECT_EQ(plots.front(), Value(prefix + "extra.svg"));
  EXPECT_EQ(plots.at(1), Value(prefix + "general_function_cd.png"));
  EXPECT_TRUE(host.calls_to("_review_html_gallery").empty());
}

// With a trailing slash the case folder's last name part is empty, so figure names start at
// plots/.
TEST_F(ReviewAnalyzeTest, ATrailingSlashGivesFigureNamesWithoutCaseFolder) {
  write_metrics();
  skill.case_dir = dir.str() + "/";
  const Value plots = skill.review_analyze().as_map().at("plots");
  EXPECT_EQ(plots.as_list().front(), Value("plots/general_function_cd.png"));
}

}  // namespace
}  // namespace skyloft::testing
