/*
 * Builds the run-aero-struct-simulation skill as a WingSkill, handing the base the framework, the
 * host bindings and a declaration naming the skill and generate-fea-mesh.
 */
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation.hpp"

namespace skyloft::wing {
namespace {

SkillDeclaration declaration() {
  return SkillDeclaration{
      "run-aero-struct-simulation",
      "TODO description",
      {},
      Value("generate-fea-mesh"),
  };
}

}  // namespace

WingRunAeroStructSimulation::WingRunAeroStructSimulation(Framework& framework, std::shared_ptr<const HostBindings> host)
    : WingSkill(framework, std::move(host), declaration()) {}

}  // namespace skyloft::wing
