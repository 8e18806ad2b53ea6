#include "wing_run_aero_struct_simulation/coupled_prerequisites.hpp"

#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"

namespace skyloft::wing {

Value review_coupled_prerequisites(const WingSkill& skill) {
  const List missing = missing_entries(skill.case_dir, {"constant/polyMesh", "wingbox.bdf"});
  if (missing.empty()) return Value(review_record("review_prepare", skill, Value(kPass)));
  return Value(
      fail_record("review_prepare", skill, "Required mesh or FEA files are missing: " + list_notation(Value(missing))));
}

}  // namespace skyloft::wing
