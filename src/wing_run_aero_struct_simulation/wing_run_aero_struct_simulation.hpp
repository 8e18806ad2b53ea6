#pragma once

#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// run-aero-struct-simulation: the coupled aero-structural solution.
class WingRunAeroStructSimulation : public WingSkill {
 public:
  WingRunAeroStructSimulation(Framework& framework, std::shared_ptr<const HostBindings> host);
};

}  // namespace skyloft::wing
