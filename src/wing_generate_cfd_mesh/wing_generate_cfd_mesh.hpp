#pragma once

#include <cstdint>
#include <utility>

#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// generate-cfd-mesh: the CFD volume mesh of the wing, root of the
// prerequisite chain.
class WingGenerateCFDMesh : public WingSkill {
 public:
  WingGenerateCFDMesh(Framework& framework, std::shared_ptr<const HostBindings> host);

  void prepare() override;
  Value review_prepare() override;
  void run() override;
  Value review_run() override;
  void analyze() override;
  Value review_analyze() override;

 private:
  // The surface-cell count and the layer count of the mesh command, in this
  // order: both advanced settings when both are set, otherwise both scaled
  // from `mesh_cells`.
  std::pair<std::int64_t, std::int64_t> _resolve_mesh_size_controls();
};

}  // namespace skyloft::wing
