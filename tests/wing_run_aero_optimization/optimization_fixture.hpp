#pragma once

// An optimization skill on the solver-skill fixture, with advanced settings
// that every phase accepts and host functions that answer like a quiet host,
// and the metrics and figures its review reads.  The two optimization
// skills share it; each suite sets the skill's inputs.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "solver_skill_fixture.hpp"

namespace skyloft::testing {

// The members of a metrics document as JSON texts, in document order.
using JsonMembers = std::vector<std::pair<std::string, std::string>>;

// An optimization metrics document that grades as a clean pass.
inline JsonMembers clean_optimization_metrics() {
  return {
      {"optimizer", R"("SLSQP")"},
      {"exit_status", R"("Optimization terminated successfully")"},
      {"has_nan_inf", "false"},
      {"opt_iters", R"([{"iter": 0}, {"iter": 1}, {"iter": 2}])"},
      {"objective_initial", "0.024"},
      {"objective_final", "0.022"},
      {"objective_reduction_pct", "8.3"},
      {"final_feasibility", "1e-06"},
      {"final_optimality", "5e-07"},
      {"last_primal_converged", "true"},
      {"last_tol_val", "8e-07"},
      {"last_tol_thr", "1e-05"},
      {"flow_residual_drop_orders", R"({"U0": 6.5, "p": 6.1, "nuTilda": null})"},
      {"adjoint_residual_drop_orders", "7.5"},
      {"final_obj", R"({"CD": 0.022})"},
      {"final_con", R"({"CL": 0.5})"},
      {"baseline_design_variables", R"({"aoa": [2.0]})"},
      {"optimized_design_variables", R"({"aoa": [2.5]})"},
  };
}

// `members` with `changes` applied: a member of the same key is replaced in
// place, others are added at the end; a change to the text "-" drops the member.
inline std::string json_object(JsonMembers members, const JsonMembers& changes = {}) {
  for (const auto& [key, json] : changes) {
    bool found = false;
    for (auto& member : members) {
      if (member.first == key) {
        member.second = json;
        found = true;
      }
    }
    if (!found) members.emplace_back(key, json);
  }
  std::string text = "{";
  bool first = true;
  for (const auto& [key, json] : members) {
    if (json == "-") continue;
    if (!first) text += ", ";
    first = false;
    text += "\"" + key + "\": " + json;
  }
  return text + "}";
}

// The figures an optimization's review requires with the fixture's suffixes.
inline const std::vector<std::string>& required_optimization_figures() {
  static const std::vector<std::string> figures = {
      "general_residual_cfd.png",           "general_residual_adjoint.png",
      "general_function_cd.png",            "general_function_cl.png",
      "general_opt_hst_feasibility.png",    "general_opt_hst_optimality.png",
      "wing_flow_field_Cp_3d_baseline.png", "wing_flow_field_Cp_3d_optimized.png",
      "wing_flow_field_U_3d_baseline.png",  "wing_flow_field_U_3d_optimized.png",
      "wing_pressure_profile_25.png",       "wing_pressure_profile_75.png",
  };
  return figures;
}

template <typename Skill>
class OptimizationTest : public SolverSkillTest<Skill> {
 public:
  using Base = SolverSkillTest<Skill>;
  using Base::answer_quietly;
  using Base::case_name;
  using Base::dir;
  using Base::set_adv;
  using Base::set_case_settings;
  using Base::set_plot_settings;

  OptimizationTest() {
    set_case_settings("auto", 0.7);
    set_adv("max_flow_iters", Value(500));
    set_adv("primal_min_iters", Value(20));
    set_adv("primal_func_std_tol", Value(1e-5));
    set_adv("primal_func_slope_tol", Value(0.001));
    set_adv("max_adj_iters", Value(300));
    set_adv("pc_fill_level", Value(2));
    set_adv("active_design_vars", Value(List{Value("aoa"), Value("shape")}));
    set_adv("nlbgs_rel_tol", Value(1e-6));
    set_adv("nlbgs_abs_tol", Value(1e-8));
    set_adv("initialize_from", Value());
    set_plot_settings(-2.0);
    set_adv("objective_reduction_pct_pass", Value(1.0));
    set_adv("objective_reduction_pct_warning", Value(0.0));
    set_adv("final_feasibility_pass", Value(0.0001));
    set_adv("final_feasibility_warning", Value(0.01));
    set_adv("flow_residual_drop_orders_pass", Value(3.0));
    set_adv("flow_residual_drop_orders_warning", Value(2.0));
    set_adv("adjoint_residual_drop_orders_pass", Value(3.0));
    set_adv("adjoint_residual_drop_orders_warning", Value(2.0));
    answer_quietly(68.0);
  }

  void write_all_figures() const {
    for (const std::string& figure : required_optimization_figures()) dir.write("plots/" + figure);
  }

  // The required figures as the review reports them, in code-point order.
  List reported_figures() const {
    std::vector<std::string> names = required_optimization_figures();
    std::sort(names.begin(), names.end());
    List out;
    for (const auto& name : names) out.emplace_back(case_name() + "/plots/" + name);
    return out;
  }
};

}  // namespace skyloft::testing
