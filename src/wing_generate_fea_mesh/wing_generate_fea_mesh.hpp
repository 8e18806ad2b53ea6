#pragma once

#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// generate-fea-mesh: the wingbox shell mesh built from the wing surface.
// Its eight flow and geometry inputs are declared only so that the
// aero-structural skills inherit them through it; no phase reads them.
class WingGenerateFEAMesh : public WingSkill {
 public:
  WingGenerateFEAMesh(Framework& framework, std::shared_ptr<const HostBindings> host);

  void prepare() override;
  Value review_prepare() override;
  void run() override;
  Value review_run() override;
  void analyze() override;
  Value review_analyze() override;
};

}  // namespace skyloft::wing
