/*
 * Tests review_analyze of the aero-structural optimization skill. It must read its own metrics
 * file, require the full set of plots, and grade the metrics the same way as the aerodynamic
 * optimization. The fixture writes every figure first, so by default only the metrics decide the
 * outcome.
 */
#include <filesystem>

#include "aero_struct_optimization_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::testing {
namespace {

class ReviewAnalyzeTest : public AeroStructOptimizationTest {
 public:
  ReviewAnalyzeTest() { write_all_figures(); }

  // Writes the clean optimization metrics, with each change replacing a member by raw JSON text.
  void write_metrics(const JsonMembers& changes = {}) const {
    dir.write("aero_struct_optimization_analysis_metrics.json", json_object(clean_optimization_metrics(), changes));
  }

  Value fail(const std::string& note) const {
    return Value(Map{{"phase", Value("review_analyze")},
                     {"skill", Value("run-aero-struct-optimization")},
                     {"status", Value("fail")},
                     {"note", Value(note)}});
  }
};

TEST_F(ReviewAnalyzeTest, FailsEarlyWithItsOwnNotes) {
  // A metrics file under the aerodynamic optimization's name does not count for this skill.
  dir.write("optimization_analysis_metrics.json", json_object(clean_optimization_metrics()));  // not this skill's
  EXPECT_EQ(skill.review_analyze(),
            fail("aero_struct_optimization_analysis_metrics.json was not found after the analyze phase."));

  write_metrics();
  std::filesystem::remove(dir.path() / "plots/general_residual_adjoint.png");
  std::filesystem::remove(dir.path() / "plots/general_opt_hst_optimality.png");
  // The missing plots are listed sorted (optimality before residual, though they were removed the
  // other way round) as paths under the case name, and the record still lists the 10 plots that
  // remain.
  Value record = skill.review_analyze();
  const std::string prefix = case_name() + "/plots/";
  EXPECT_EQ(record.as_map().at("note"),
            Value("The analyze phase is missing required aero-structural optimization plots: ['" + prefix +
                  "general_opt_hst_optimality.png', '" + prefix + "general_residual_adjoint.png']"));
  EXPECT_EQ(record.as_map().at("plots").as_list().size(), 10u);

  // With no plots at all, a different note is returned that points to the metrics file.
  std::filesystem::remove_all(dir.path() / "plots");
  EXPECT_EQ(skill.review_analyze(),
            fail("The analyze phase did not produce any aero-structural optimization convergence or flow-field "
                 "figures. Check aero_struct_optimization_analysis_metrics.json for details."));
}

TEST_F(ReviewAnalyzeTest, GradesLikeTheAerodynamicOptimization) {
  write_metrics();
  Value record = skill.review_analyze();
  // A clean review has 25 members, passes, and gives the gallery URL on port 8001 after reviewing
  // that page through the host.
  EXPECT_EQ(record.as_map().size(), 25u);
  EXPECT_EQ(record.as_map().at("status"), Value("pass"));
  EXPECT_EQ(record.as_map().at("html_url"), Value("http://127.0.0.1:8001/aero_struct_optimization.html"));
  EXPECT_EQ(host.calls_to("_review_html_gallery").at(0).positional, List{Value("aero_struct_optimization.html")});

  // A note adds a 26th member; the NaN finding comes first and a null reduction is reported as
  // less than 0%.
  write_metrics({{"has_nan_inf", "true"}, {"objective_reduction_pct", "null"}});
  record = skill.review_analyze();
  EXPECT_EQ(record.as_map().size(), 26u);
  EXPECT_EQ(record.as_map().at("note"),
            Value("NaN or Inf was detected in log_optimization.txt. The optimization reduced the objective by less "
                  "than 0%."));

  // The bounds and values of the worked example: every finding after the first warning is silent.
  set_adv("objective_reduction_pct_warning", Value(0.1));
  // A feasibility of 0.05 lies between 0.01 and 0.1, yet after the objective warning it adds no
  // sentence. Raising it to 0.2, beyond 0.1, appends its own sentence after the objective one.
  set_adv("final_feasibility_pass", Value(0.01));
  set_adv("final_feasibility_warning", Value(0.1));
  set_adv("flow_residual_drop_orders_warning", Value(1.0));
  set_adv("adjoint_residual_drop_orders_warning", Value(1.0));
  write_metrics({{"objective_reduction_pct", "0.5"},
                 {"final_feasibility", "0.05"},
                 {"flow_residual_drop_orders", R"({"U": 3.2, "p": null, "nuTilda": 1.5})"},
                 {"adjoint_residual_drop_orders", "null"}});
  record = skill.review_analyze();
  EXPECT_EQ(record.as_map().at("status"), Value("warning"));
  EXPECT_EQ(record.as_map().at("note"), Value("The optimization reduced the objective by less than 1%."));
  write_metrics({{"objective_reduction_pct", "0.5"},
                 {"final_feasibility", "0.2"},
                 {"flow_residual_drop_orders", R"({"U": 3.2, "p": null, "nuTilda": 1.5})"},
                 {"adjoint_residual_drop_orders", "null"}});
  EXPECT_EQ(skill.review_analyze().as_map().at("note"),
            Value("The optimization reduced the objective by less than 1%. Final feasibility is larger than 0.1."));

  // A null flow residual drop, unlike the null adjoint drop above, throws TypeError instead of
  // producing a record.
  write_metrics({{"flow_residual_drop_orders", "null"}});
  EXPECT_THROW(skill.review_analyze(), TypeError);
}

}  // namespace
}  // namespace skyloft::testing
