#pragma once

// A run-aero-simulation skill on the solver-skill fixture, with inputs and
// advanced settings that every phase accepts and host functions that answer
// like a quiet host.

#include <string>
#include <vector>

#include "solver_skill_fixture.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation.hpp"

namespace skyloft::testing {

class AeroSimulationTest : public SolverSkillTest<wing::WingRunAeroSimulation> {
 public:
  AeroSimulationTest() {
    skill.inputs = Map{
        {"angle_of_attack", Value(2.0)},
        {"fixed_lift_coeff", Value(-1.0)},
        {"airfoil_profiles", Value(List{Value("naca0012"), Value("naca2412")})},
        {"mach_number", Value(0.2)},
        {"reynolds_number", Value(5000000.0)},
        {"cst_coeffs", Value()},
    };
    add_wing_geometry_inputs();
    set_case_settings("DASimpleFoam", 0.6);
    set_adv("max_flow_iters", Value(500));
    set_adv("primal_func_std_tol", Value(1e-5));
    set_adv("primal_func_slope_tol", Value(0.001));
    set_adv("initialize_from", Value());
    set_plot_settings(-2.0);
    set_adv("force_std_pass", Value(0.0001));
    set_adv("force_std_warning", Value(0.001));
    set_adv("residual_drop_orders_pass", Value(3.0));
    set_adv("residual_drop_orders_warning", Value(2.0));
    answer_quietly(68.0);
  }
};

// Texts of a list of command lines.
inline std::vector<std::string> texts(const List& list) {
  std::vector<std::string> out;
  for (const Value& v : list) out.push_back(v.as_text());
  return out;
}

}  // namespace skyloft::testing
