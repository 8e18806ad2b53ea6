/*
 * Passes the coupled run's prerequisite paths, constant/polyMesh and wingbox.bdf, with a
 * missing-files message prefix, to the shared prerequisite-file review.
 */
#include "wing_run_aero_struct_simulation/coupled_prerequisites.hpp"

#include "wing_run_aero_simulation/case_preparation.hpp"

namespace skyloft::wing {

Value review_coupled_prerequisites(const WingSkill& skill) {
  return review_prerequisite_files(skill, {"constant/polyMesh", "wingbox.bdf"},
                                   "Required mesh or FEA files are missing: ");
}

}  // namespace skyloft::wing
