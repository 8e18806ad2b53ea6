/*
 * Opens a module library, calls its entry point and takes ownership of the module object it
 * returns.
 */
#include <dlfcn.h>
#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft_base/module.hpp"

namespace skyloft {

std::unique_ptr<LoadedModule> load_module(const std::filesystem::path& library, Framework& framework) {
  // RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps
  // the library's symbols out of later lookups.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    throw ImportError(fmt::format("cannot load module {}: {}", library.string(), dlerror()));
  }
  void* symbol = dlsym(handle, kModuleEntryPoint);
  if (symbol == nullptr) {
    throw ImportError(fmt::format("{} has no entry point '{}'", library.string(), kModuleEntryPoint));
  }
  auto entry = reinterpret_cast<ModuleEntryPoint>(symbol);
  return std::unique_ptr<LoadedModule>(entry(&framework));
}

}  // namespace skyloft
