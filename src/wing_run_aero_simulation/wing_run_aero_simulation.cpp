/*
 * Declares the run-aero-simulation skill with its inputs and implements its prepare phase and that
 * phase's review. Each input carries a kind, a default and a description. The skill names
 * generate-cfd-mesh as its prerequisite. Inputs whose default is a prereq_reference name a value
 * of that skill.
 */
#include "wing_run_aero_simulation/wing_run_aero_simulation.hpp"

#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"
#include "wing_run_aero_simulation/case_preparation.hpp"

namespace skyloft::wing {
namespace {

// cst_coeffs is the only input whose default is an unset Value. The flow numbers angle_of_attack
// and fixed_lift_coeff and the core count have literal defaults. The airfoils, the Mach and
// Reynolds numbers and every section list default to prereq_reference.
SkillDeclaration declaration() {
  return SkillDeclaration{
      "run-aero-simulation",
      "Run an aerodynamic simulation for a wing case after mesh generation.",
      {
          {"angle_of_attack", "float", Value(2.0), "Freestream angle of attack in degrees."},
          {"fixed_lift_coeff", "float", Value(-1.0),
           "Automatically vary the angle of attack to compute drag at the prescribed lift coefficient. Set it to "
           "-1.0 to disable."},
          {"airfoil_profiles", "list[str]", prereq_reference("airfoil_profiles"),
           "Section airfoil profile names ordered root to tip. These are used to fit CST coefficients when "
           "`cst_coeffs` is not provided."},
          {"mach_number", "float", prereq_reference("mach_number"),
           "Freestream Mach number. If not provided, inherit it from the pre_req skill: generate-cfd-mesh."},
          {"reynolds_number", "float", prereq_reference("reynolds_number"),
           "Freestream Reynolds number. If not provided, inherit it from the pre_req skill: generate-cfd-mesh."},
          {"cst_coeffs", "list[float]", Value(),
           "Flattened wing CST coefficients ordered section by section as `[upper..., lower...]` for each spanwise "
           "section. If omitted, prepare fits them from `airfoil_profiles`."},
          {"chords", "list[float]", prereq_reference("chords"),
           "Section chord lengths in meters. Must match the generate-cfd-mesh inputs."},
          {"sweeps", "list[float]", prereq_reference("sweeps"),
           "Section leading-edge sweep angles in degrees (N-1 values). Must match the generate-cfd-mesh inputs."},
          {"dihedrals", "list[float]", prereq_reference("dihedrals"),
           "Section dihedral angles in degrees (N-1 values). Must match the generate-cfd-mesh inputs."},
          {"spans", "list[float]", prereq_reference("spans"),
           "Section span lengths in meters (N-1 values). Must match the generate-cfd-mesh inputs."},
          {"twists", "list[float]", prereq_reference("twists"),
           "Section twist angles in degrees (N-1 values). Must match the generate-cfd-mesh inputs."},
          {"n_cpu_cores", "int", Value(1), "Number of MPI ranks to use for the aerodynamic run."},
      },
      Value("generate-cfd-mesh"),
  };
}

}  // namespace

// The declaration is built anew for each construction and handed to the WingSkill base together
// with the shared host bindings.
WingRunAeroSimulation::WingRunAeroSimulation(Framework& framework, std::shared_ptr<const HostBindings> host)
    : WingSkill(framework, std::move(host), declaration()) {}

// All preparation is done by prepare_solver_case on this skill.
void WingRunAeroSimulation::prepare() { prepare_solver_case(*this); }

// Only the presence of the mesh directory matters here; its contents are the
// mesh skill's concern.
Value WingRunAeroSimulation::review_prepare() {
  // The mesh is expected at constant/polyMesh under case_dir.
  const std::string mesh_dir = join_path(case_dir, "constant", "polyMesh");
  // A regular file at that path fails like a missing one, and the fail note carries the full
  // joined path.
  if (is_directory(mesh_dir)) return Value(review_record("review_prepare", *this, Value(kPass)));
  return Value(fail_record("review_prepare", *this, "Required mesh directory is missing: " + mesh_dir));
}

}  // namespace skyloft::wing
