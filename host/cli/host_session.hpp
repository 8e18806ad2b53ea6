#pragma once

// One invocation's host: a framework with the real host installed, the
// module loaded through its entry point and the agent it constructs.

#include <filesystem>
#include <memory>
#include <string_view>

#include "skyloft_base/base_agent.hpp"
#include "skyloft_base/base_skill.hpp"
#include "skyloft_base/framework.hpp"
#include "skyloft_base/module.hpp"
#include "skyloft_host/host_options.hpp"

namespace skyloft::cli {

// This executable's own path.
std::filesystem::path own_executable();

// The module to load: SKYLOFT_MODULE from the environment, else
// libskyloft_wing.so beside this executable.
std::filesystem::path default_module_path();

// The gallery/viewer server program: skyloft-serve beside this executable.
std::filesystem::path server_program_path();

class HostSession {
 public:
  HostSession(const std::filesystem::path& module, const host::HostOptions& options);

  const BaseAgent& agent() const { return *agent_; }
  // The registered skill of that name; a KeyError lists the names there are.
  BaseSkill& skill(std::string_view name) const;

 private:
  // Declared first: the module and the agent use it until they are gone.
  std::unique_ptr<Framework> framework_;
  std::unique_ptr<LoadedModule> module_;
  std::unique_ptr<BaseAgent> agent_;
};

}  // namespace skyloft::cli
