/*
 * Tests review_analyze, which grades cfd_analysis_metrics.json together with the figures in the
 * case's plots folder. The tests pin down an order of checks: a missing metrics file fails before
 * any host call, the JSON is parsed before figures are looked at, and no figure fails without host
 * calls. Missing required figures fail before any bound is read. Only then are bounds read from
 * advanced settings, the metrics graded, and the host asked for the gallery and viewer addresses.
 * The generic review_metrics frame is also driven directly with other reported keys.
 */
#include <algorithm>
#include <filesystem>

#include "aero_simulation_fixture.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "wing_run_aero_simulation/metrics_review.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;

// Every figure a clean review needs. The two pressure-profile figures match the suffixes 25 and
// 75.
const char* const kAllFigures[] = {
    "general_residual_cfd.png",     "general_function_cd.png",      "general_function_cl.png",
    "general_function_cm.png",      "wing_flow_field_Cp_3d.png",    "wing_flow_field_U_3d.png",
    "wing_pressure_profile_25.png", "wing_pressure_profile_75.png",
};

class ReviewAnalyzeTest : public AeroSimulationTest {
 public:
  ReviewAnalyzeTest() {
    // Every test starts with all required figures present.
    for (const char* figure : kAllFigures) dir.write(std::string("plots/") + figure);
  }

  // A metrics document that grades as a clean pass, with `fields` replacing
  // or adding members (written as JSON text).
  void write_metrics(const std::vector<std::pair<std::string, std::string>>& fields = {}) {
    // Grades as a pass under the default bounds: cd_stddev 1e-05 is within force_std_pass 0.0001,
    // and the weakest residual drop, 4.0, reaches res_drop_min_ord 3.0.
    std::vector<std::pair<std::string, std::string>> members = {
        {"has_nan_inf", "false"},
        {"n_primal_runs", "1"},
        {"final_cd", "0.0123"},
        {"final_cl", "0.4"},
        {"final_cm", "-0.05"},
        {"cd_stddev", "1e-05"},
        {"residual_drop_orders", R"({"p": 4.0, "U": 5})"},
    };
    // A matching key is replaced in place so member order is kept, and a new key is appended.
    // Values are raw JSON text and are written unquoted.
    for (const auto& [key, json] : fields) {
      bool replaced = false;
      for (auto& member : members) {
        if (member.first == key) {
          member.second = json;
          replaced = true;
        }
      }
      if (!replaced) members.emplace_back(key, json);
    }
    std::string text = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) text += ", ";
      text += "\"" + members[i].first + "\": " + members[i].second;
    }
    dir.write("cfd_analysis_metrics.json", text + "}");
  }

  // The clean document without one member.
  void drop_metric(const std::string& key) {
    std::string text = "{";
    bool first = true;
    // Its residual_drop_orders is "{}", which skips the residual check, so the only thing that can
    // fail is the dropped key.
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{{"has_nan_inf", "false"},
                                                                               {"n_primal_runs", "1"},
                                                                               {"final_cd", "0.0123"},
                                                                               {"final_cl", "0.4"},
                                                                               {"final_cm", "-0.05"},
                                                                               {"cd_stddev", "1e-05"},
                                                                               {"residual_drop_orders", "{}"}}) {
      if (k == key) continue;
      if (!first) text += ", ";
      first = false;
      text += "\"" + k + "\": " + v;
    }
    dir.write("cfd_analysis_metrics.json", text + "}");
  }

  // The last path component, which begins every figure identifier.
  std::string case_name() const { return dir.path().filename().string(); }

  List all_plots() const {
    std::vector<std::string> names(std::begin(kAllFigures), std::end(kAllFigures));
    // Sorted into the code-point order that discover_figures returns.
    std::sort(names.begin(), names.end());
    List out;
    for (const auto& name : names) out.emplace_back(case_name() + "/plots/" + name);
    return out;
  }

  Value graded() { return skill.review_analyze(); }
  // Each helper runs a fresh review, so the metrics file is reread every time.
  Value status() { return graded().as_map().at("status"); }
  Value note() {
    const Value record = graded();
    const Value* n = record.as_map().find("note");
    // Gives an empty Value when the record has no note.
    return n == nullptr ? Value() : *n;
  }
};

// A bound given as a word such as "nan" would switch its check off without a
// word: it fails the conversion like any other text that is no number.
TEST_F(ReviewAnalyzeTest, ABoundTextThatIsNoDecimalNumberIsAnError) {
  write_metrics();
  for (const char* text : {"nan", " inf ", "-Infinity", "NaN"}) {
    set_adv("force_std_pass", Value(text));
    try {
      graded();
      ADD_FAILURE() << text << " was taken";
    } catch (const ConversionError& e) {
      // Each of these texts is rejected, and the error names the setting.
      EXPECT_THAT(e.what(), ::testing::HasSubstr("advanced setting 'force_std_pass'")) << text;
    }
  }
}

// Another writer's document may hold lone surrogate escapes (one is made of
// every byte that is not UTF-8): a member the review ignores stays ignored,
// and one it copies comes out as the same escape.
TEST_F(ReviewAnalyzeTest, LoneSurrogateEscapesOfTheMetricsDocument) {
  write_metrics({{"solver_note", R"("log \udc80 here")"},
                 {"residual_drop_orders", R"({"\udc80x": 4.0, "\ud800": 5, "\udfff": 6.0, "p": 4.0})"}});
  const Value record = graded();
  EXPECT_EQ(record.as_map().at("status"), Value("pass"));
  EXPECT_FALSE(record.as_map().contains("solver_note"));
  // U+DC80 turns back into the single byte 0x80. U+D800 and U+DFFF are kept as three-byte
  // encodings of the surrogates themselves. Members the review does not copy, such as solver_note,
  // are left out of the record.
  EXPECT_EQ(record.as_map().at("residual_drop_orders").as_map().keys(),
            (std::vector<std::string>{"\x80x", "\xed\xa0\x80", "\xed\xbf\xbf", "p"}));
  // Written back out, the keys return to the same escapes, and the numbers keep their form (4.0
  // stays 4.0, 5 stays 5).
  EXPECT_NE(to_json(record).find(R"("residual_drop_orders": {"\udc80x": 4.0, "\ud800": 5, "\udfff": 6.0, "p": 4.0})"),
            std::string::npos)
      << to_json(record);
}

TEST_F(ReviewAnalyzeTest, ACleanPassReportsEverythingWithoutNote) {
  // A run count of 0 still passes, a null residual is skipped, and k at 3 equals the pass bound,
  // so it passes.
  write_metrics({{"n_primal_runs", "0"}, {"residual_drop_orders", R"({"p": 4.0, "U": null, "k": 3})"}});
  set_adv("residual_drop_orders_pass", Value(3));
  const Value record = graded();
  // The record lists the phase, skill and status, then the metrics, then the bounds under their
  // reported names (the int 3 shows as 3.0), then the sorted plots and both addresses.
  EXPECT_EQ(record, Value(Map{
                        {"phase", Value("review_analyze")},
                        {"skill", Value("run-aero-simulation")},
                        {"status", Value("pass")},
                        {"has_nan_inf", Value(false)},
                        {"n_primal_runs", Value(0)},
                        {"final_cd", Value(0.0123)},
                        {"final_cl", Value(0.4)},
                        {"final_cm", Value(-0.05)},
                        {"cd_stddev", Value(1e-05)},
                        {"residual_drop_orders", Value(Map{{"p", Value(4.0)}, {"U", Value()}, {"k", Value(3)}})},
                        {"review_thresholds", Value(Map{{"force_std_pass", Value(0.0001)},
                                                        {"force_std_warning", Value(0.001)},
                                                        {"res_drop_min_ord", Value(3.0)},
                                                        {"res_drop_fail_ord", Value(2.0)}})},
                        {"plots", Value(all_plots())},
                        {"html_url", Value("http://127.0.0.1:8001/cfd.html")},
                        {"trame_url", Value("http://127.0.0.1:8002/")},
                    }));
  EXPECT_THAT(host.call_names(),
              ElementsAre("pressure_profile_plot_suffixes", "_review_html_gallery", "_review_trame_view"));
  // The suffix request carries the fractions 0.25 and 0.75.
  EXPECT_EQ(host.calls_to("pressure_profile_plot_suffixes")[0].positional, List{Value(List{Value(0.25), Value(0.75)})});
  EXPECT_EQ(host.calls_to("_review_html_gallery")[0].keywords, (Map{{"port", Value(8001)}}));
  EXPECT_EQ(host.calls_to("_review_trame_view")[0].keywords, (Map{{"port", Value(8002)}}));
}

TEST_F(ReviewAnalyzeTest, AddressesAreCopiedAsTheHostAnswers) {
  write_metrics({{"cd_stddev", "0.01"}});
  // The host answers with a pair whose second element is copied into the record even when the
  // first is false, and None becomes null.
  host.returns("_review_html_gallery", Value(List{Value(false), Value()}));
  host.returns("_review_trame_view", Value(List{Value(false), Value("http://viewer")}));
  const Map record = graded().as_map();
  EXPECT_EQ(record.at("html_url"), Value());
  EXPECT_EQ(record.at("trame_url"), Value("http://viewer"));
  // cd_stddev 0.01 exceeds the fail bound, and the note is placed after every other member.
  EXPECT_EQ(record.keys().back(), "note");
}

TEST_F(ReviewAnalyzeTest, AMissingMetricsFileFailsFirst) {
  const Value expected(Map{{"phase", Value("review_analyze")},
                           {"skill", Value("run-aero-simulation")},
                           {"status", Value("fail")},
                           {"note", Value("cfd_analysis_metrics.json was not found after the analyze phase.")}});
  EXPECT_EQ(graded(), expected);
  // A folder under the metrics file's name counts as missing too.
  dir.mkdir("cfd_analysis_metrics.json");
  EXPECT_EQ(graded(), expected);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ReviewAnalyzeTest, NoFigureFailsWithoutAskingForSuffixesOrAddresses) {
  write_metrics();
  std::filesystem::remove_all(dir.path() / "plots");
  // Removing the fractions setting shows they are not read on this path.
  skill.adv_params.erase("pressure_profile_fractions");
  const Value expected(
      Map{{"phase", Value("review_analyze")},
          {"skill", Value("run-aero-simulation")},
          {"status", Value("fail")},
          {"note", Value("The analyze phase did not produce any aerodynamic convergence or flow-field figures. Check "
                         "cfd_analysis_metrics.json for details.")}});
  EXPECT_EQ(graded(), expected);
  // A file that is not an image still counts as no figure.
  dir.write("plots/notes.txt");
  EXPECT_EQ(graded(), expected);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ReviewAnalyzeTest, TheMetricsFileIsParsedBeforeFiguresAreLookedAt) {
  std::filesystem::remove_all(dir.path() / "plots");
  dir.write("cfd_analysis_metrics.json", "{\"has_nan_inf\": ");
  // Broken JSON throws even though plots is gone, so parsing comes before the figure check.
  EXPECT_THROW(graded(), JSONDecodeError);
}

TEST_F(ReviewAnalyzeTest, ADocumentThatIsNoObjectIsAnErrorOnceItIsGraded) {
  write_metrics();
  dir.write("cfd_analysis_metrics.json", "[1, 2]");
  EXPECT_THROW(graded(), TypeError);
  // An array at the top level throws TypeError, and the gallery is never asked for.
  EXPECT_TRUE(host.calls_to("_review_html_gallery").empty());
}

TEST_F(ReviewAnalyzeTest, MissingFiguresAreListedSortedBeforeThePlotsFound) {
  write_metrics();
  std::filesystem::remove(dir.path() / "plots/general_function_cd.png");
  std::filesystem::remove(dir.path() / "plots/wing_pressure_profile_25.png");
  // The upper-case .PNG is listed as a plot but does not satisfy the required lower-case .png
  // identifier.
  dir.write("plots/general_function_cd.PNG");
  host.returns("pressure_profile_plot_suffixes", Value(List{Value("75"), Value("25"), Value("25")}));
  skill.adv_params.erase("force_std_pass");  // bounds are not read on this road

  const Map record = graded().as_map();
  EXPECT_THAT(record.keys(), ElementsAre("phase", "skill", "status", "note", "plots"));
  EXPECT_EQ(record.at("status"), Value("fail"));
  // The duplicate suffix 25 is reported once, and the list is sorted and written as a Python list.
  EXPECT_EQ(record.at("note"),
            Value("The analyze phase is missing required aerodynamic plots: ['" + case_name() +
                  "/plots/general_function_cd.png', '" + case_name() + "/plots/wing_pressure_profile_25.png']"));
  const List plots = record.at("plots").as_list();
  // 8 figures minus 2 removed plus 1 .PNG gives 7. The .PNG comes first because "cd" sorts before
  // "cl".
  EXPECT_EQ(plots.size(), 7u);
  EXPECT_EQ(plots.at(0), Value(case_name() + "/plots/general_function_cd.PNG"));
  EXPECT_TRUE(host.calls_to("_review_html_gallery").empty());
  EXPECT_TRUE(host.calls_to("_review_trame_view").empty());
}

TEST_F(ReviewAnalyzeTest, FiguresOfATrailingSlashCaseDirStartWithPlots) {
  write_metrics();
  skill.case_dir = dir.str() + "/";
  // With a trailing slash the identifiers start at "plots/".
  const List plots = graded().as_map().at("plots").as_list();
  EXPECT_EQ(plots.front(), Value("plots/general_function_cd.png"));
}

TEST_F(ReviewAnalyzeTest, MetricsAreReadAsLossyUtf8) {
  dir.write("cfd_analysis_metrics.json",
            "{\"has_nan_inf\": false, \"n_primal_runs\": 1, \"final_cd\": 0.01, \"final_cl\": 0.4, \"final_cm\": 0, "
            "\"cd_stddev\": null, \"residual_drop_orders\": {\"p\xff\": 4}, \"solver\": \"DA\xc3\"}");
  const Map record = graded().as_map();
  EXPECT_EQ(record.at("status"), Value("pass"));
  // Invalid bytes are dropped, so "p\xff" becomes "p". A null cd_stddev and a final_cm of 0 still
  // pass.
  EXPECT_EQ(record.at("residual_drop_orders"), Value(Map{{"p", Value(4)}}));
}

TEST_F(ReviewAnalyzeTest, NanOrInfFailsAndSuppressesTheCdWarning) {
  write_metrics({{"has_nan_inf", "true"}, {"cd_stddev", "0.0005"}});
  // Only the NaN sentence appears, although cd_stddev 0.0005 alone would warn.
  EXPECT_EQ(status(), Value("fail"));
  EXPECT_EQ(note(), Value("NaN or Inf was detected in log_simulation.txt."));
}

TEST_F(ReviewAnalyzeTest, AnySetValueCountsAsNanOrInf) {
  // The JSON value NaN is truthy and fails, while 0 is falsy and passes.
  write_metrics({{"has_nan_inf", "NaN"}});
  EXPECT_EQ(status(), Value("fail"));
  write_metrics({{"has_nan_inf", "0"}});
  EXPECT_EQ(status(), Value("pass"));
}

TEST_F(ReviewAnalyzeTest, TheCdFailSentenceQuotesValueAndBound) {
  // 0.00123456789 exceeds the fail bound 0.001 and is written with six significant digits. The
  // residual drop 2.5 would only warn, and that sentence is not added here.
  write_metrics({{"cd_stddev", "0.00123456789"}, {"residual_drop_orders", R"({"p": 2.5})"}});
  EXPECT_EQ(status(), Value("fail"));
  EXPECT_EQ(note(), Value("CD oscillation exceeds the fail threshold (0.00123457 > 0.001)."));
}

TEST_F(ReviewAnalyzeTest, ACdWarningThenAResidualFailGivesBothSentences) {
  // cd_stddev 0.0005 lies between 0.0001 and 0.001, so it warns, and U at 1.5 is below 2, so it
  // fails. The status is fail, with the CD sentence first.
  write_metrics({{"cd_stddev", "0.0005"}, {"residual_drop_orders", R"({"p": 4, "U": 1.5})"}});
  EXPECT_EQ(status(), Value("fail"));
  EXPECT_EQ(note(), Value("CD oscillation exceeds the pass threshold (0.0005 > 0.0001). The weakest residual "
                          "dropped by fewer than 2 orders."));
}

TEST_F(ReviewAnalyzeTest, AResidualWarningQuotesThePassBound) {
  // The weakest drop, 2.5, is below the pass bound 3 but not below the fail bound 2.
  write_metrics({{"residual_drop_orders", R"({"p": 2.5, "U": 4})"}});
  EXPECT_EQ(status(), Value("warning"));
  EXPECT_EQ(note(), Value("The weakest residual dropped by fewer than 3 orders."));
}

TEST_F(ReviewAnalyzeTest, ValuesEqualToTheFailBoundOnlyWarn) {
  // The comparisons are strict: 0.001 is not above the fail bound 0.001, and a drop of exactly 2.0
  // is not below the fail bound 2.
  write_metrics({{"cd_stddev", "0.001"}});
  EXPECT_EQ(status(), Value("warning"));
  EXPECT_EQ(note(), Value("CD oscillation exceeds the pass threshold (0.001 > 0.0001)."));

  write_metrics({{"residual_drop_orders", R"({"p": 2.0})"}});
  EXPECT_EQ(status(), Value("warning"));

  write_metrics({{"cd_stddev", "0.0001"}, {"residual_drop_orders", R"({"p": 3.0})"}});
  EXPECT_EQ(status(), Value("pass"));
}

TEST_F(ReviewAnalyzeTest, NullMetricsSkipTheirChecks) {
  // A null cd_stddev, an empty residual map and a map of nulls all skip their checks.
  write_metrics({{"cd_stddev", "null"}, {"residual_drop_orders", "{}"}});
  EXPECT_EQ(status(), Value("pass"));
  write_metrics({{"cd_stddev", "null"}, {"residual_drop_orders", R"({"p": null, "U": null})"}});
  EXPECT_EQ(status(), Value("pass"));
}

TEST_F(ReviewAnalyzeTest, ANaNFirstResidualStaysTheWeakestAndGradesNothing) {
  // Nulls are skipped, so NaN is the first residual and stays the weakest, since nothing compares
  // less than it. Comparisons with NaN are false, so it grades as a pass. When 1.0 comes first,
  // NaN never replaces it, so the drop fails.
  write_metrics({{"residual_drop_orders", R"({"p": null, "U": NaN, "k": 1.0})"}});
  EXPECT_EQ(status(), Value("pass"));
  write_metrics({{"residual_drop_orders", R"({"p": 1.0, "U": NaN})"}});
  EXPECT_EQ(note(), Value("The weakest residual dropped by fewer than 2 orders."));
}

TEST_F(ReviewAnalyzeTest, AWholeNumberSettingIsReportedAsFloatAndWrittenPlain) {
  set_adv("residual_drop_orders_pass", Value(3));
  // Text settings are converted to float, and the note writes 3.0 as plain 3.
  set_adv("force_std_warning", Value("0.001"));
  write_metrics({{"residual_drop_orders", R"({"p": 2.5})"}});
  const Map record = graded().as_map();
  EXPECT_EQ(record.at("review_thresholds").as_map().at("res_drop_min_ord"), Value(3.0));
  EXPECT_EQ(record.at("review_thresholds").as_map().at("force_std_warning"), Value(0.001));
  EXPECT_EQ(record.at("note"), Value("The weakest residual dropped by fewer than 3 orders."));
}

TEST_F(ReviewAnalyzeTest, MissingOrMistypedMetricsAreErrors) {
  for (const char* key :
       {"has_nan_inf", "n_primal_runs", "final_cd", "final_cl", "final_cm", "cd_stddev", "residual_drop_orders"}) {
    SCOPED_TRACE(key);
    drop_metric(key);
    // Each of the seven members is required.
    EXPECT_THROW(graded(), KeyError);
  }
  // A residual value that is not an object, null included, is a TypeError.
  for (const char* drops : {"null", "[1.0]", "\"3\"", "3"}) {
    write_metrics({{"residual_drop_orders", drops}});
    EXPECT_THROW(graded(), TypeError) << drops;
  }
  write_metrics({{"cd_stddev", "\"0.1\""}});
  EXPECT_THROW(graded(), TypeError);
  write_metrics({{"residual_drop_orders", R"({"p": 4, "U": "low"})"}});
  EXPECT_THROW(graded(), TypeError);
  // None of these errors reaches the gallery.
  EXPECT_TRUE(host.calls_to("_review_html_gallery").empty());
}

TEST_F(ReviewAnalyzeTest, AValueThatCannotBeComparedNamesTheMetric) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"cd_stddev": "0.1"})", "cd_stddev cannot be compared with a bound: it holds str"},
      {R"({"cd_stddev": [0.1]})", "cd_stddev cannot be compared with a bound: it holds list"},
      {R"({"residual_drop_orders": {"p": 4, "U": "low"}})",
       "residual_drop_orders['U'] cannot be compared with a bound: it holds str"},
      {R"({"residual_drop_orders": {"p": {"x": 1}}})",
       "residual_drop_orders['p'] cannot be compared with a bound: it holds dict"},
  };
  for (const auto& [fields, message] : cases) {
    SCOPED_TRACE(fields);
    // Each case's members are turned back into JSON text for write_metrics.
    const Map replaced = parse_json(fields).as_map();
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& [key, value] : replaced) members.emplace_back(key, to_json(value));
    write_metrics(members);
    try {
      graded();
      ADD_FAILURE() << "the review did not fail";
    } catch (const TypeError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
  EXPECT_TRUE(host.calls_to("_review_html_gallery").empty());
}

// The optimizations report some metrics under other keys and the length of
// their iteration list; the frame reads each reported value its own way.
TEST_F(ReviewAnalyzeTest, TheFrameReportsValuesUnderTheirOwnKeys) {
  write_metrics({{"opt_iters", "[1, 2, 3]"}, {"final_obj", R"({"CD": 0.01})"}});
  // The gallery page "optimization.html" goes to the host positionally. Reported entries are
  // either a key copied as it is, or a key paired with a function of the metrics map, which here
  // gives 3 for a three-item iteration list. The record keeps the entries in the order given.
  const Value record = wing::review_metrics(
      skill, wing::MetricsReviewItems{
                 "cfd_analysis_metrics.json",
                 "optimization",
                 "optimization.html",
                 {"general_residual_cfd.png"},
                 {{"force_std_warning", "force_std_warning"}},
                 {},
                 {"final_cd",
                  {"major_iterations",
                   [](const Map& metrics) { return Value(metrics.at("opt_iters").as_list().size()); }},
                  {"final_objective_values", [](const Map& metrics) { return metrics.at("final_obj"); }}},
             });
  EXPECT_THAT(keys_of(record), ElementsAre("phase", "skill", "status", "final_cd", "major_iterations",
                                           "final_objective_values", "review_thresholds", "plots", "html_url",
                                           "trame_url"));
  EXPECT_EQ(record.as_map().at("final_cd"), Value(0.0123));
  EXPECT_EQ(record.as_map().at("major_iterations"), Value(3));
  EXPECT_EQ(record.as_map().at("final_objective_values"), Value(Map{{"CD", Value(0.01)}}));
  EXPECT_EQ(host.calls_to("_review_html_gallery").at(0).positional, List{Value("optimization.html")});
}

TEST_F(ReviewAnalyzeTest, BoundsAreReadOnlyOnceEveryFigureExists) {
  write_metrics();
  skill.adv_params.erase("residual_drop_orders_warning");
  // With every figure present, a missing bound now throws KeyError.
  EXPECT_THROW(graded(), KeyError);
  set_adv("residual_drop_orders_warning", Value("two"));
  // A bound text that is not a number throws a skyloft error.
  EXPECT_THROW(graded(), Error);
}

}  // namespace
}  // namespace skyloft::testing
