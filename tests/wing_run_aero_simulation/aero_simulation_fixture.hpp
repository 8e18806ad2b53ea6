#pragma once

// A run-aero-simulation skill on a recording host and a fresh case
// directory, with inputs and advanced settings that every phase accepts and
// host functions that answer like a quiet host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_host.hpp"
#include "solver_host_answers.hpp"
#include "temp_case_dir.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation.hpp"

namespace skyloft::testing {

class AeroSimulationTest : public ::testing::Test {
 public:
  AeroSimulationTest() : skill(host.framework, host.bindings()) {
    skill.case_dir = dir.str();
    skill.inputs = Map{
        {"angle_of_attack", Value(2.0)},
        {"fixed_lift_coeff", Value(-1.0)},
        {"airfoil_profiles", Value(List{Value("naca0012"), Value("naca2412")})},
        {"mach_number", Value(0.2)},
        {"reynolds_number", Value(5000000.0)},
        {"cst_coeffs", Value()},
        {"chords", Value(List{Value(1.0), Value(0.5)})},
        {"sweeps", Value(List{Value(10.0)})},
        {"dihedrals", Value(List{Value(0.0)})},
        {"spans", Value(List{Value(3.0)})},
        {"twists", Value(List{Value(-2.0)})},
        {"n_cpu_cores", Value(4)},
    };
    set_adv("n_cst_coeffs", Value(4));
    set_adv("solver_name", Value("DASimpleFoam"));
    set_adv("transonic_mach_boundary", Value(0.6));
    set_adv("turbulence_model", Value("SpalartAllmaras"));
    set_adv("reference_area", Value());
    set_adv("reference_length", Value());
    set_adv("max_flow_iters", Value(500));
    set_adv("primal_func_std_tol", Value(1e-5));
    set_adv("primal_func_slope_tol", Value(0.001));
    set_adv("initialize_from", Value());
    set_adv("pressure_profile_fractions", Value(List{Value(0.25), Value(0.75)}));
    set_adv("cp_plot_lower_bound", Value(-2.0));
    set_adv("cp_plot_upper_bound", Value(1.0));
    set_adv("u_plot_lower_bound", Value(-0.5));
    set_adv("u_plot_upper_bound", Value(0.5));
    set_adv("force_std_pass", Value(0.0001));
    set_adv("force_std_warning", Value(0.001));
    set_adv("residual_drop_orders_pass", Value(3.0));
    set_adv("residual_drop_orders_warning", Value(2.0));

    answer_as_solver_host(host);
    host.clear();  // only the phases' calls matter from here on
  }

  void set_adv(const std::string& name, Value value) { skill.adv_params.set(name, Value(Map{{"value", value}})); }

  // The command lists handed to _execute_commands, in call order.
  std::vector<List> command_lists() const {
    std::vector<List> out;
    for (const auto& call : host.calls_to("_execute_commands")) out.push_back(call.positional.at(0).as_list());
    return out;
  }

  RecordingHost host;
  TempCaseDir dir;
  wing::WingRunAeroSimulation skill;
};

// Texts of a list of command lines.
inline std::vector<std::string> texts(const List& list) {
  std::vector<std::string> out;
  for (const Value& v : list) out.push_back(v.as_text());
  return out;
}

inline std::vector<std::string> keys_of(const Value& record) { return record.as_map().keys(); }

}  // namespace skyloft::testing
