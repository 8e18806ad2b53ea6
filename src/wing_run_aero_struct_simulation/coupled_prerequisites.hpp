#pragma once

// The prerequisite review of the coupled skills: the CFD mesh folder that
// generate-cfd-mesh makes and the wingbox FEA mesh that generate-fea-mesh
// makes must both be in the skill's own case directory.

#include "skyloft/value.hpp"
#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// Tests constant/polyMesh, then wingbox.bdf, by existence (a file or a
// folder counts; a dangling link does not) and fails with the full paths of
// the missing ones, in that order, in list notation.
Value review_coupled_prerequisites(const WingSkill& skill);

}  // namespace skyloft::wing
