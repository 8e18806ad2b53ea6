/*
 * Declares generate-fea-mesh with fourteen inputs and generate-cfd-mesh as its prerequisite. Six
 * wingbox inputs have defaults of their own, and run reads them: three as whole numbers and three
 * as floating numbers. The other eight default to prereq_reference of the input with the same
 * name. Through that reference they carry the CFD mesh skill's flow and geometry values on to the
 * skills that depend on this one.
 */
#include "wing_generate_fea_mesh/wing_generate_fea_mesh.hpp"

namespace skyloft::wing {
namespace {

SkillDeclaration declaration() {
  // The defaults are 10 ribs, 2 spars and 3000 shell elements, with the box over 0.95 of the span.
  // The front spar sits at 0.2 of the local chord and the rear spar at 0.8, so the box covers 60%
  // of each chord.
  return SkillDeclaration{
      "generate-fea-mesh",
      "Generate a wingbox FEA mesh for structural analysis using skyloft_mesh. Must be called after "
      "generate-cfd-mesh because it requires wing.stl.",
      {
          {"n_ribs", "int", Value(10), "Number of ribs in the spanwise direction."},
          {"n_spars", "int", Value(2), "Number of spars in the chordwise direction."},
          {"total_elements_target", "int", Value(3000),
           "Requested total number of shell elements. The mesh generator scales the baseline 20 x 50 x 3 density "
           "and evenly distributes it across ribs, spars, and thickness."},
          {"wingbox_span", "float", Value(0.95),
           "Fraction of the full wing span covered by the wingbox layout. Default: 0.95."},
          {"wingbox_chord_start", "float", Value(0.2), "Wingbox front spar position as a fraction of local chord."},
          {"wingbox_chord_end", "float", Value(0.8), "Wingbox rear spar position as a fraction of local chord."},
          {"mach_number", "float", prereq_reference("mach_number"),
           "Freestream Mach number inherited from generate-cfd-mesh for downstream coupled-analysis skills."},
          {"reynolds_number", "float", prereq_reference("reynolds_number"),
           "Freestream Reynolds number inherited from generate-cfd-mesh for downstream coupled-analysis skills."},
          {"airfoil_profiles", "list[str]", prereq_reference("airfoil_profiles"),
           "Section airfoil profile names inherited from generate-cfd-mesh for downstream VSP/CST-coupled skills."},
          {"chords", "list[float]", prereq_reference("chords"),
           "Section chord lengths in meters inherited from generate-cfd-mesh for downstream coupled-analysis "
           "skills."},
          {"sweeps", "list[float]", prereq_reference("sweeps"),
           "Section leading-edge sweep angles in degrees inherited from generate-cfd-mesh for downstream "
           "coupled-analysis skills."},
          {"dihedrals", "list[float]", prereq_reference("dihedrals"),
           "Section dihedral angles in degrees inherited from generate-cfd-mesh for downstream coupled-analysis "
           "skills."},
          {"spans", "list[float]", prereq_reference("spans"),
           "Section span lengths in meters inherited from generate-cfd-mesh for downstream coupled-analysis "
           "skills."},
          {"twists", "list[float]", prereq_reference("twists"),
           "Section twist angles in degrees inherited from generate-cfd-mesh for downstream coupled-analysis "
           "skills."},
      },
      Value("generate-cfd-mesh"),
  };
}

}  // namespace

// The constructor only forwards the framework, the host and this declaration to WingSkill.
WingGenerateFEAMesh::WingGenerateFEAMesh(Framework& framework, std::shared_ptr<const HostBindings> host)
    : WingSkill(framework, std::move(host), declaration()) {}

}  // namespace skyloft::wing
