#pragma once

#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// generate-fea-mesh: the wingbox shell mesh built from the wing surface.
class WingGenerateFEAMesh : public WingSkill {
 public:
  WingGenerateFEAMesh(Framework& framework, std::shared_ptr<const HostBindings> host);
};

}  // namespace skyloft::wing
