#pragma once

// Opens the built libskyloft_wing.so through its entry point, as a host does.

#include <memory>

#include "skyloft_base/framework.hpp"
#include "skyloft_base/module.hpp"

namespace skyloft::testing {

inline std::unique_ptr<LoadedModule> load_wing_module(Framework& framework) {
  return load_module(SKYLOFT_WING_MODULE_PATH, framework);
}

// The six skill names in registration order.
inline const char* const kRegistrationOrder[] = {
    "generate-cfd-mesh",           "generate-fea-mesh",           "run-aero-simulation",
    "run-aero-struct-simulation", "run-aero-struct-optimization", "run-aero-optimization",
};

}  // namespace skyloft::testing
