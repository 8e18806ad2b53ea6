/*
 * Declares the run-aero-optimization skill, which depends on generate-cfd-mesh, and builds the
 * skill on the shared wing skill base from that declaration.
 */
#include "wing_run_aero_optimization/wing_run_aero_optimization.hpp"

namespace skyloft::wing {
namespace {

SkillDeclaration declaration() {
  return SkillDeclaration{
      "run-aero-optimization",
      "TODO description",
      {},
      Value("generate-cfd-mesh"),
  };
}

}  // namespace

WingRunAeroOptimization::WingRunAeroOptimization(Framework& framework, std::shared_ptr<const HostBindings> host)
    : WingSkill(framework, std::move(host), declaration()) {}

}  // namespace skyloft::wing
