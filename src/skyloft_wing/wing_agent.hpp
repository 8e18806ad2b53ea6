#pragma once

#include <memory>

#include "skyloft_base/base_agent.hpp"
#include "skyloft_wing/host_bindings.hpp"

namespace skyloft::wing {

// The wing agent: named "wing", it registers one new object of each of the
// six skills.  It keeps no reference of its own; the base agent keeps them.
class WingAgent : public BaseAgent {
 public:
  WingAgent(Framework& framework, const std::shared_ptr<const HostBindings>& host);
};

}  // namespace skyloft::wing
