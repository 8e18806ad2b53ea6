#include "skyloft_wing/shared_library.hpp"

#include <dlfcn.h>
#include <fmt/format.h>

#include "skyloft/errors.hpp"

namespace skyloft::wing {
namespace {

std::string last_dl_error() {
  const char* error = ::dlerror();
  return error != nullptr ? error : "unknown reason";
}

}  // namespace

void* open_library(const char* soname, std::string_view purpose) {
  // RTLD_NODELETE: the entry points taken from it stay valid for the life of
  // the process, whatever closes it.
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    throw ImportError(fmt::format("cannot load {}, which {} needs: {}", soname, purpose, last_dl_error()));
  }
  return library;
}

void* library_symbol(void* library, const char* soname, const char* name) {
  ::dlerror();
  void* address = ::dlsym(library, name);
  if (address == nullptr) throw ImportError(fmt::format("{} lacks {}: {}", soname, name, last_dl_error()));
  return address;
}

}  // namespace skyloft::wing
