#pragma once

#include <memory>

#include "skyloft_base/module.hpp"
#include "skyloft_wing/host_bindings.hpp"

namespace skyloft::wing {

// What loading the module defines: the agent class, the six skill classes
// and the numeric helpers, bound to one host framework.
class WingModule : public LoadedModule {
 public:
  // Binds the host names; a missing one raises an ImportError naming it.
  explicit WingModule(Framework& framework);

  std::vector<std::string> defined_names() const override;
  std::unique_ptr<BaseAgent> construct_agent() override;

  const std::shared_ptr<const HostBindings>& host_bindings() const { return host_; }

 private:
  Framework& framework_;
  std::shared_ptr<const HostBindings> host_;
};

}  // namespace skyloft::wing
