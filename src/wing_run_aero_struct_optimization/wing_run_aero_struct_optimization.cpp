/*
 * Declares the run-aero-struct-optimization skill and wires its prepare phase. `declaration`
 * builds the skill's inputs, each given as name, type text, default and help text, followed by the
 * prerequisite skill name. The constructor hands that declaration to `WingSkill`. `prepare` reuses
 * the shared solver-case preparation, and `review_prepare` reports through the
 * coupled-prerequisite review. Inputs whose default is a `prereq_reference` are meant to be taken
 * from the earlier run, so the geometry and flow values used here line up with the meshes built
 * before.
 */
#include "wing_run_aero_struct_optimization/wing_run_aero_struct_optimization.hpp"

#include "wing_run_aero_simulation/case_preparation.hpp"
#include "wing_run_aero_struct_simulation/coupled_prerequisites.hpp"

namespace skyloft::wing {
namespace {

// The defaults come in three forms: a concrete `Value`, an empty `Value()` (used only for
// `cst_coeffs`), or a `prereq_reference` to a prerequisite input of the same name. The trailing
// `Value("generate-fea-mesh")` names the skill this one follows.
SkillDeclaration declaration() {
  return SkillDeclaration{
      "run-aero-struct-optimization",
      "Run an aero-structural optimization for a wing case after CFD mesh generation and FEA mesh generation.",
      {
          {"optimizer", "str", Value("SLSQP"),
           "Optimization algorithm to use. Defaults to SLSQP; supported values are SLSQP, IPOPT, and SNOPT."},
          {"lift_constraint", "float", Value(0.5),
           "Target lift coefficient equality constraint used for the drag objective."},
          {"angle_of_attack", "float", Value(3.0), "Initial freestream angle of attack in degrees."},
          {"airfoil_profiles", "list[str]", prereq_reference("airfoil_profiles"),
           "Section airfoil profile names ordered root to tip. These are used to fit CST coefficients when "
           "`cst_coeffs` is not provided."},
          {"mach_number", "float", prereq_reference("mach_number"),
           "Freestream Mach number. If not provided, inherit it from the pre_req skill: generate-fea-mesh."},
          {"reynolds_number", "float", prereq_reference("reynolds_number"),
           "Freestream Reynolds number. If not provided, inherit it from the pre_req skill: generate-fea-mesh."},
          {"max_opt_iters", "int", Value(100), "Maximum number of optimization iterations."},
          {"cst_coeffs", "list[float]", Value(),
           "Flattened wing CST coefficients ordered section by section as `[upper..., lower...]` for each "
           "spanwise section. If omitted, prepare fits them from `airfoil_profiles`."},
          {"struct_material", "str", Value("aluminum"),
           "Structural material. Currently only `aluminum` is supported."},
          {"struct_panel_thickness", "float", Value(0.003), "Initial structural shell thickness in meters."},
          {"struct_safety_factor", "float", Value(1.5), "Safety factor used for the structural failure constraint."},
          {"le_radius_constraint", "float", Value(0.7),
           "Lower bound on normalized leading-edge radius. Set to a negative value to disable it."},
          {"thickness_constraint", "float", Value(0.5),
           "Lower bound on normalized wing section thickness. Set to a negative value to disable it."},
          {"volume_constraint", "float", Value(1.0),
           "Lower bound on normalized wing volume. Set to a negative value to disable it."},
          {"chords", "list[float]", prereq_reference("chords"),
           "Section chord lengths in meters. Must match the upstream generate-fea-mesh / generate-cfd-mesh inputs."},
          {"sweeps", "list[float]", prereq_reference("sweeps"),
           "Section leading-edge sweep angles in degrees (N-1 values). Must match the upstream generate-fea-mesh "
           "/ generate-cfd-mesh inputs."},
          {"dihedrals", "list[float]", prereq_reference("dihedrals"),
           "Section dihedral angles in degrees (N-1 values). Must match the upstream generate-fea-mesh / "
           "generate-cfd-mesh inputs."},
          {"spans", "list[float]", prereq_reference("spans"),
           "Section span lengths in meters (N-1 values). Must match the upstream generate-fea-mesh / "
           "generate-cfd-mesh inputs."},
          {"twists", "list[float]", prereq_reference("twists"),
           "Section twist angles in degrees (N-1 values). Must match the upstream generate-fea-mesh / "
           "generate-cfd-mesh inputs."},
          {"n_cpu_cores", "int", Value(1), "Number of MPI ranks to use for the aero-structural optimization run."},
      },
      Value("generate-fea-mesh"),
  };
}

}  // namespace

// A new declaration is built for each construction, and `host` is moved into the base, so the
// caller's pointer is not kept here.
WingRunAeroStructOptimization::WingRunAeroStructOptimization(Framework& framework,
                                                             std::shared_ptr<const HostBindings> host)
    : WingSkill(framework, std::move(host), declaration()) {}

// Case preparation is shared with the other solver skills, and this one selects the keyword form
// of `SolverChoiceArguments`.
void WingRunAeroStructOptimization::prepare() { prepare_solver_case(*this, SolverChoiceArguments::Keywords); }

// The verdict comes from the review shared with the coupled simulation, which checks the
// prerequisites rather than anything written by this skill's own prepare.
Value WingRunAeroStructOptimization::review_prepare() { return review_coupled_prerequisites(*this); }

}  // namespace skyloft::wing
