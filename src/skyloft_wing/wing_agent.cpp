#include "skyloft_wing/wing_agent.hpp"

#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"
#include "wing_generate_fea_mesh/wing_generate_fea_mesh.hpp"
#include "wing_run_aero_optimization/wing_run_aero_optimization.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation.hpp"
#include "wing_run_aero_struct_optimization/wing_run_aero_struct_optimization.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation.hpp"

namespace skyloft::wing {

// Each skill is constructed right before its registration, so an error in
// one step leaves the later skills unconstructed and the earlier registered.
WingAgent::WingAgent(Framework& framework, const std::shared_ptr<const HostBindings>& host)
    : BaseAgent(framework, "wing") {
  register_skill(std::make_shared<WingGenerateCFDMesh>(framework, host));
  register_skill(std::make_shared<WingGenerateFEAMesh>(framework, host));
  register_skill(std::make_shared<WingRunAeroSimulation>(framework, host));
  register_skill(std::make_shared<WingRunAeroStructSimulation>(framework, host));
  register_skill(std::make_shared<WingRunAeroStructOptimization>(framework, host));
  register_skill(std::make_shared<WingRunAeroOptimization>(framework, host));
}

}  // namespace skyloft::wing
