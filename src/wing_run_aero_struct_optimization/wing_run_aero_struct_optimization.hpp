#pragma once

#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// run-aero-struct-optimization: the coupled aero-structural optimization.
class WingRunAeroStructOptimization : public WingSkill {
 public:
  WingRunAeroStructOptimization(Framework& framework, std::shared_ptr<const HostBindings> host);
};

}  // namespace skyloft::wing
