/*
 * Binds the host functions once when the module is built and shares that one binding with every
 * agent that construct_agent creates; defined_names answers a fixed list of ten names.
 */
#include "skyloft_wing/wing_module.hpp"

#include "skyloft_wing/wing_agent.hpp"

namespace skyloft::wing {

WingModule::WingModule(Framework& framework) : framework_(framework), host_(bind_host(framework)) {}

std::vector<std::string> WingModule::defined_names() const {
  return {"_spans_to_y",
          "_mean",
          "_std",
          "WingGenerateCFDMesh",
          "WingGenerateFEAMesh",
          "WingRunAeroSimulation",
          "WingRunAeroStructSimulation",
          "WingRunAeroStructOptimization",
          "WingRunAeroOptimization",
          "WingAgent"};
}

std::unique_ptr<BaseAgent> WingModule::construct_agent() { return std::make_unique<WingAgent>(framework_, host_); }

}  // namespace skyloft::wing
