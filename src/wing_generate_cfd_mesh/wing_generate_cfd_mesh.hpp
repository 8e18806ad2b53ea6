#pragma once

#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// generate-cfd-mesh: the CFD volume mesh of the wing, root of the
// prerequisite chain.
class WingGenerateCFDMesh : public WingSkill {
 public:
  WingGenerateCFDMesh(Framework& framework, std::shared_ptr<const HostBindings> host);
};

}  // namespace skyloft::wing
