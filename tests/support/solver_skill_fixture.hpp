#pragma once

// A solver skill on a recording host and a fresh case directory, with the
// helpers the four solver skills' phase tests share.  Each skill's fixture
// derives from it, sets the skill's own inputs and advanced settings, and
// ends its set-up with answer_quietly.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_host.hpp"
#include "solver_host_answers.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::testing {

template <typename Skill>
class SolverSkillTest : public ::testing::Test {
 public:
  SolverSkillTest() : skill(host.framework, host.bindings()) { skill.case_dir = dir.str(); }

  void set_adv(const std::string& name, Value value) { skill.adv_params.set(name, Value(Map{{"value", value}})); }

  // The case settings every solver skill reads first: four coefficients per
  // section, the Spalart-Allmaras model and no reference area or length.
  void set_case_settings(const std::string& solver_name, double transonic_mach_boundary) {
    set_adv("n_cst_coeffs", Value(4));
    set_adv("solver_name", Value(solver_name));
    set_adv("transonic_mach_boundary", Value(transonic_mach_boundary));
    set_adv("turbulence_model", Value("SpalartAllmaras"));
    set_adv("reference_area", Value());
    set_adv("reference_length", Value());
  }

  // Pressure profiles at 25 % and 75 % of the span, Cp plotted from
  // `cp_plot_lower_bound` to 1.0 and U from -0.5 to 0.5.
  void set_plot_settings(double cp_plot_lower_bound) {
    set_adv("pressure_profile_fractions", Value(List{Value(0.25), Value(0.75)}));
    set_adv("cp_plot_lower_bound", Value(cp_plot_lower_bound));
    set_adv("cp_plot_upper_bound", Value(1.0));
    set_adv("u_plot_lower_bound", Value(-0.5));
    set_adv("u_plot_upper_bound", Value(0.5));
  }

  // Adds the wing every fixture flies after the skill's own inputs: two
  // sections (chords 1.0 and 0.5, one span of 3.0, sweep 10, no dihedral,
  // twist -2) on four cores.
  void add_wing_geometry_inputs() {
    skill.inputs.set("chords", Value(List{Value(1.0), Value(0.5)}));
    skill.inputs.set("sweeps", Value(List{Value(10.0)}));
    skill.inputs.set("dihedrals", Value(List{Value(0.0)}));
    skill.inputs.set("spans", Value(List{Value(3.0)}));
    skill.inputs.set("twists", Value(List{Value(-2.0)}));
    skill.inputs.set("n_cpu_cores", Value(4));
  }

  // Host functions answer like a quiet host (with `u0` as the reference
  // velocity), and the set-up's calls are forgotten: only the phases' calls
  // matter from here on.
  void answer_quietly(double u0) {
    answer_as_quiet_solver_host(host, u0);
    host.clear();
  }

  // The command lists handed to _execute_commands, in call order.
  std::vector<List> command_lists() const {
    std::vector<List> out;
    for (const auto& call : host.calls_to("_execute_commands")) out.push_back(call.positional.at(0).as_list());
    return out;
  }

  // The lines of the one command list a phase handed over.
  std::vector<std::string> only_command_list() const {
    const auto lists = command_lists();
    EXPECT_EQ(lists.size(), 1u);
    std::vector<std::string> out;
    if (lists.empty()) return out;
    for (const Value& line : lists.front()) out.push_back(line.as_text());
    return out;
  }

  std::string case_name() const { return dir.path().filename().string(); }

  RecordingHost host;
  TempCaseDir dir;
  Skill skill;
};

inline std::vector<std::string> keys_of(const Value& record) { return record.as_map().keys(); }

}  // namespace skyloft::testing
