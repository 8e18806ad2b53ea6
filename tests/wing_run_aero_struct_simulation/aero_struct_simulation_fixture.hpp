/*
 * Sets up the run-aero-struct-simulation skill that the prepare, analyze and review tests share.
 * The constructor replaces the skill's inputs with one full map and adds the wing geometry. It
 * then fills the case, plot and advanced settings and fixes the host's solver-name answer.
 */
#pragma once

// A run-aero-struct-simulation skill on the solver-skill fixture, with inputs
// and advanced settings that every phase accepts and host functions that
// answer like a quiet host.

#include "solver_skill_fixture.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation.hpp"

namespace skyloft::testing {

class AeroStructSimulationTest : public SolverSkillTest<wing::WingRunAeroStructSimulation> {
 public:
  AeroStructSimulationTest() {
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
    };
    add_wing_geometry_inputs();
    // The prepare tests see "auto" and 0.7 passed to resolve_solver_name, as the requested name
    // and as transonic_mach_boundary.
    set_case_settings("auto", 0.7);
    set_adv("primal_min_iters", Value(100));
    set_adv("primal_func_std_tol", Value(1e-5));
    set_adv("primal_func_slope_tol", Value(0.001));
    set_adv("initialize_from", Value());
    // These two reach the analyze metrics command as --nlbgs-rel-tol 1e-06 --nlbgs-abs-tol 1e-08.
    set_adv("nlbgs_rel_tol", Value(1e-6));
    set_adv("nlbgs_abs_tol", Value(1e-8));
    // The analyze Cp and pressure-profile plot lines show -1.5 as -var_lower.
    set_plot_settings(-1.5);
    // The review record reports each *_pass bound as a warn bound and each *_warning bound as a
    // fail bound; for example, nlbgs_rel_tol_orders_warning 1.0 becomes nlbgs_rel_tol_fail_orders
    // 1.0.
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
    answer_quietly(100.0);
    // Prepare stores this answer as the solver_name input and writes it into its command.
    host.returns("resolve_solver_name", Value("DARhoSimpleFoam"));
  }
};

}  // namespace skyloft::testing
