#pragma once

// An optimization skill on a recording host and a fresh case directory,
// with advanced settings that every phase accepts and host functions that
// answer like a quiet host.  The two optimization skills share it; each
// suite sets the skill's inputs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "recording_host.hpp"
#include "solver_host_answers.hpp"
#include "temp_case_dir.hpp"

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
class OptimizationTest : public ::testing::Test {
 public:
  OptimizationTest() : skill(host.framework, host.bindings()) {
    skill.case_dir = dir.str();
    set_adv("n_cst_coeffs", Value(4));
    set_adv("solver_name", Value("auto"));
    set_adv("transonic_mach_boundary", Value(0.7));
    set_adv("turbulence_model", Value("SpalartAllmaras"));
    set_adv("reference_area", Value());
    set_adv("reference_length", Value());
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
    set_adv("pressure_profile_fractions", Value(List{Value(0.25), Value(0.75)}));
    set_adv("cp_plot_lower_bound", Value(-2.0));
    set_adv("cp_plot_upper_bound", Value(1.0));
    set_adv("u_plot_lower_bound", Value(-0.5));
    set_adv("u_plot_upper_bound", Value(0.5));
    set_adv("objective_reduction_pct_pass", Value(1.0));
    set_adv("objective_reduction_pct_warning", Value(0.0));
    set_adv("final_feasibility_pass", Value(0.0001));
    set_adv("final_feasibility_warning", Value(0.01));
    set_adv("flow_residual_drop_orders_pass", Value(3.0));
    set_adv("flow_residual_drop_orders_warning", Value(2.0));
    set_adv("adjoint_residual_drop_orders_pass", Value(3.0));
    set_adv("adjoint_residual_drop_orders_warning", Value(2.0));

    answer_as_quiet_solver_host(host, 68.0);
    host.clear();  // only the phases' calls matter from here on
  }

  void set_adv(const std::string& name, Value value) { skill.adv_params.set(name, Value(Map{{"value", value}})); }

  // The command lists handed to _execute_commands, in call order.
  std::vector<List> command_lists() const {
    std::vector<List> out;
    for (const auto& call : host.calls_to("_execute_commands")) out.push_back(call.positional.at(0).as_list());
    return out;
  }

  // The texts of the one command list a phase handed over.
  std::vector<std::string> only_command_list() const {
    const auto lists = command_lists();
    EXPECT_EQ(lists.size(), 1u);
    std::vector<std::string> out;
    if (lists.empty()) return out;
    for (const Value& line : lists.front()) out.push_back(line.as_text());
    return out;
  }

  std::string case_name() const { return dir.path().filename().string(); }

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

  RecordingHost host;
  TempCaseDir dir;
  Skill skill;
};

inline std::vector<std::string> keys_of(const Value& record) { return record.as_map().keys(); }

}  // namespace skyloft::testing
