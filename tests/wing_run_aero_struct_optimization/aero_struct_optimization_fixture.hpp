#pragma once

// run-aero-struct-optimization on the optimization fixture the aerodynamic
// optimization's tests use, with inputs that every phase accepts
// (`solver_name` and prepared coefficients as a preparation leaves them).

#include "../wing_run_aero_optimization/optimization_fixture.hpp"
#include "wing_run_aero_struct_optimization/wing_run_aero_struct_optimization.hpp"

namespace skyloft::testing {

class AeroStructOptimizationTest : public OptimizationTest<wing::WingRunAeroStructOptimization> {
 public:
  AeroStructOptimizationTest() {
    skill.inputs = Map{
        {"optimizer", Value("SLSQP")},
        {"lift_constraint", Value(0.5)},
        {"angle_of_attack", Value(3.0)},
        {"airfoil_profiles", Value(List{Value("naca0012"), Value("naca2412")})},
        {"mach_number", Value(0.2)},
        {"reynolds_number", Value(5000000.0)},
        {"max_opt_iters", Value(100)},
        {"cst_coeffs", Value(List{Value(0.1), Value(-0.1)})},
        {"struct_material", Value("aluminum")},
        {"struct_panel_thickness", Value(0.003)},
        {"struct_safety_factor", Value(1.5)},
        {"le_radius_constraint", Value(0.7)},
        {"thickness_constraint", Value(0.5)},
        {"volume_constraint", Value(1.0)},
    };
    add_wing_geometry_inputs();
    skill.inputs.set("solver_name", Value("DASimpleFoam"));
  }
};

}  // namespace skyloft::testing
