#pragma once

// A run-aero-struct-simulation skill on a recording host and a fresh case
// directory, with inputs and advanced settings that every phase accepts and
// host functions that answer like a quiet host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_host.hpp"
#include "solver_host_answers.hpp"
#include "temp_case_dir.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation.hpp"

namespace skyloft::testing {

class AeroStructSimulationTest : public ::testing::Test {
 public:
  AeroStructSimulationTest() : skill(host.framework, host.bindings()) {
    skill.case_dir = dir.str();
    skill.inputs = Map{
        {"angle_of_attack", Value(3.0)},
        {"fixed_lift_coeff", Value(-1.0)},
        {"airfoil_profiles", Value(List{Value("naca0012"), Value("naca0012")})},
        {"mach_number", Value(0.3)},
        {"reynolds_number", Value(5000000.0)},
        {"cst_coeffs", Value()},
        {"struct_material", Value("aluminum")},
        {"struct_panel_thickness", Value(0.01)},
        {"struct_safety_factor", Value(1.5)},
        {"le_radius_constraint", Value(0.7)},
        {"thickness_constraint", Value(0.5)},
        {"volume_constraint", Value(1.0)},
        {"chords", Value(List{Value(1.0), Value(0.5)})},
        {"sweeps", Value(List{Value(10.0)})},
        {"dihedrals", Value(List{Value(0.0)})},
        {"spans", Value(List{Value(3.0)})},
        {"twists", Value(List{Value(-2.0)})},
        {"n_cpu_cores", Value(4)},
    };
    set_adv("n_cst_coeffs", Value(4));
    set_adv("solver_name", Value("auto"));
    set_adv("transonic_mach_boundary", Value(0.7));
    set_adv("turbulence_model", Value("SpalartAllmaras"));
    set_adv("reference_area", Value());
    set_adv("reference_length", Value());
    set_adv("primal_min_iters", Value(100));
    set_adv("primal_func_std_tol", Value(1e-5));
    set_adv("primal_func_slope_tol", Value(0.001));
    set_adv("initialize_from", Value());
    set_adv("nlbgs_rel_tol", Value(1e-6));
    set_adv("nlbgs_abs_tol", Value(1e-8));
    set_adv("pressure_profile_fractions", Value(List{Value(0.25), Value(0.75)}));
    set_adv("cp_plot_lower_bound", Value(-1.5));
    set_adv("cp_plot_upper_bound", Value(1.0));
    set_adv("u_plot_lower_bound", Value(-0.5));
    set_adv("u_plot_upper_bound", Value(0.5));
    set_adv("nlbgs_rel_tol_orders_pass", Value(0.0));
    set_adv("nlbgs_rel_tol_orders_warning", Value(1.0));
    set_adv("nlbgs_abs_tol_orders_pass", Value(0.0));
    set_adv("nlbgs_abs_tol_orders_warning", Value(1.0));
    set_adv("cd_delta_pass", Value(0.0001));
    set_adv("cd_delta_warning", Value(0.001));
    set_adv("cl_delta_pass", Value(0.001));
    set_adv("cl_delta_warning", Value(0.01));
    set_adv("force_std_pass", Value(0.0001));
    set_adv("force_std_warning", Value(0.001));

    answer_as_quiet_solver_host(host, 100.0);
    host.returns("resolve_solver_name", Value("DARhoSimpleFoam"));
    host.clear();  // only the phases' calls matter from here on
  }

  void set_adv(const std::string& name, Value value) { skill.adv_params.set(name, Value(Map{{"value", value}})); }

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
  wing::WingRunAeroStructSimulation skill;
};

}  // namespace skyloft::testing
