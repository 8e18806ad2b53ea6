/*
 * Declares the generate-cfd-mesh skill and hands that declaration to the WingSkill base when the
 * skill is built. The declaration carries the skill's name, its description and eleven inputs,
 * each with a type, a default and help text. Its trailing empty Value is the slot where
 * generate-fea-mesh names generate-cfd-mesh, so this skill names no prerequisite.
 */
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {
namespace {

// Rebuilt on every call; the constructor is its only caller here.
SkillDeclaration declaration() {
  // The defaults describe a two-section wing. Each of the N-per-section inputs has two entries:
  // two naca0012 profiles and two 1 m chords. Each of the N-1-per-segment inputs has one entry: a
  // 3 m span with zero sweep, dihedral and twist. Whoever changes a default must keep these
  // lengths matched. The empty default of local_refine_box means no refinement box.
  return SkillDeclaration{
      "generate-cfd-mesh",
      "Generate a wing CFD volume mesh through the compiled skyloft_mesh API. ",
      {
          {"airfoil_profiles", "list[str]", Value(List{Value("naca0012"), Value("naca0012")}),
           "N airfoil profile names ordered root to tip. NACA 4-digit names are handled directly; other names are "
           "resolved from profiles/<name>.dat or downloaded from the UIUC database."},
          {"chords", "list[float]", Value(List{Value(1.0), Value(1.0)}), "N chord lengths in meters ordered root to tip."},
          {"spans", "list[float]", Value(List{Value(3.0)}),
           "N-1 span lengths in meters, one per span segment ordered root to tip."},
          {"sweeps", "list[float]", Value(List{Value(0.0)}),
           "N-1 leading-edge sweep angles in degrees, one per span segment ordered root to tip."},
          {"dihedrals", "list[float]", Value(List{Value(0.0)}),
           "N-1 dihedral angles in degrees, one per span segment ordered root to tip."},
          {"twists", "list[float]", Value(List{Value(0.0)}),
           "N-1 twist angles in degrees ordered from the first non-root section to the tip. Positive is nose-up."},
          {"mesh_cells", "int", Value(200000),
           "Target total volume mesh cell count used to auto-compute `surf_mesh_cells` and `n_layers` when those "
           "advanced settings are both unset."},
          {"y_plus", "float", Value(50.0),
           "Target near-wall spacing in wall units (`y+`) used to estimate the first-layer cell size `d0` when `d0` "
           "is not provided."},
          {"mach_number", "float", Value(0.2),
           "Freestream Mach number used together with `y_plus`, `reynolds_number`, and `ref_chord` to estimate the "
           "near-wall first-layer cell size `d0` when `d0` is not provided."},
          {"reynolds_number", "float", Value(5000000.0),
           "Freestream Reynolds number used together with `y_plus`, `mach_number`, and `ref_chord` to estimate the "
           "near-wall first-layer cell size `d0` when `d0` is not provided."},
          {"local_refine_box", "list[list[float]]", Value(),
           "Optional two-corner local refinement box `[[x0, y0, z0], [x1, y1, z1]]`. Leave unset for no local "
           "refinement."},
      },
      Value(),
  };
}

}  // namespace

// The constructor only forwards the framework, the host and the declaration to WingSkill.
WingGenerateCFDMesh::WingGenerateCFDMesh(Framework& framework, std::shared_ptr<const HostBindings> host)
    : WingSkill(framework, std::move(host), declaration()) {}

}  // namespace skyloft::wing
