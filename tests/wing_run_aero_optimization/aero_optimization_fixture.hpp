#pragma once

// run-aero-optimization on the shared optimization fixture, with inputs
// that every phase accepts (`solver_name` and prepared coefficients as a
// preparation leaves them).

#include "optimization_fixture.hpp"
#include "wing_run_aero_optimization/wing_run_aero_optimization.hpp"

namespace skyloft::testing {

class AeroOptimizationTest : public OptimizationTest<wing::WingRunAeroOptimization> {
 public:
  AeroOptimizationTest() {
    skill.inputs = Map{
        {"angle_of_attack", Value(2.0)},
        {"airfoil_profiles", Value(List{Value("naca0012"), Value("naca2412")})},
        {"mach_number", Value(0.2)},
        {"reynolds_number", Value(5000000.0)},
        {"optimizer", Value("SLSQP")},
        {"lift_constraint", Value(0.5)},
        {"le_radius_constraint", Value(0.7)},
        {"thickness_constraint", Value(0.5)},
        {"volume_constraint", Value(1.0)},
        {"max_opt_iters", Value(100)},
        {"cst_coeffs", Value(List{Value(0.1), Value(-0.1)})},
    };
    add_wing_geometry_inputs();
    skill.inputs.set("solver_name", Value("DASimpleFoam"));
  }
};

}  // namespace skyloft::testing
