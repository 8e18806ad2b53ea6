/*
 * Declares the coupled aero-structural optimization skill: a `WingSkill` that overrides prepare,
 * run and analyze, each paired with a review returning a `Value`.
 */
#pragma once

#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// run-aero-struct-optimization: the coupled aero-structural optimization.
class WingRunAeroStructOptimization : public WingSkill {
 public:
  WingRunAeroStructOptimization(Framework& framework, std::shared_ptr<const HostBindings> host);

  void prepare() override;
  Value review_prepare() override;
  void run() override;
  Value review_run() override;
  void analyze() override;
  Value review_analyze() override;
};

}  // namespace skyloft::wing
