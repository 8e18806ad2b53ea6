// The module's one exported entry point: a host that has opened the shared
// library calls it with its framework and receives the module's definitions.

#include "skyloft_wing/wing_module.hpp"

extern "C" __attribute__((visibility("default"))) skyloft::LoadedModule* skyloft_module_load(
    skyloft::Framework* framework) {
  return new skyloft::wing::WingModule(*framework);
}
