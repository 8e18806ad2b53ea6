#pragma once

// How a host obtains a module at run time: the shared library exports one
// entry point, `skyloft_module_load`, that binds what the module needs from
// the framework and returns the module's definitions.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "skyloft_base/base_agent.hpp"
#include "skyloft_base/framework.hpp"

namespace skyloft {

class LoadedModule {
 public:
  virtual ~LoadedModule() = default;
  // The names that loading defined, in definition order.
  virtual std::vector<std::string> defined_names() const = 0;
  // Constructs the module's agent; its errors reach the caller unchanged.
  virtual std::unique_ptr<BaseAgent> construct_agent() = 0;
};

inline constexpr const char* kModuleEntryPoint = "skyloft_module_load";
using ModuleEntryPoint = LoadedModule* (*)(Framework*);

// Opens the shared library and calls its entry point.  The library stays
// loaded for the life of the process, since agents run its code.  A library
// that cannot be opened or lacks the entry point raises an ImportError; an
// error of the entry point itself reaches the caller unchanged.
std::unique_ptr<LoadedModule> load_module(const std::filesystem::path& library, Framework& framework);

}  // namespace skyloft
