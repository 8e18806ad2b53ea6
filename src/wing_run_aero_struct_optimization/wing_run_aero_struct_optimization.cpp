#include "wing_run_aero_struct_optimization/wing_run_aero_struct_optimization.hpp"

namespace skyloft::wing {
namespace {

SkillDeclaration declaration() {
  return SkillDeclaration{
      "run-aero-struct-optimization",
      "TODO description",
      {},
      Value("generate-fea-mesh"),
  };
}

}  // namespace

WingRunAeroStructOptimization::WingRunAeroStructOptimization(Framework& framework, std::shared_ptr<const HostBindings> host)
    : WingSkill(framework, std::move(host), declaration()) {}

}  // namespace skyloft::wing
