#include "case_setup.hpp"

#include <cstdlib>
#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft_host/case_assets.hpp"

namespace fs = std::filesystem;

namespace skyloft::cli {
namespace {

void copy_from(const fs::path& assets, const fs::path& case_dir, std::ostream& notices) {
  const auto copied = host::copy_assets(assets, case_dir);
  if (!copied.empty()) {
    notices << fmt::format("skyloft: copied {} file(s) of the asset package from {} into {}\n", copied.size(),
                           assets.string(), case_dir.string());
  }
}

}  // namespace

fs::path standin_dir() {
  // An empty variable counts as unset and falls back to the built-in folder.
  if (const char* env = std::getenv("SKYLOFT_STANDIN_DIR"); env != nullptr && *env != '\0') return env;
  return SKYLOFT_STANDIN_DIR;
}

std::string normalized_case_dir(const std::string& given) {
  if (given.empty()) throw ValueError("the case directory must not be empty");
  std::string text = fs::path(given).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void prepare_case_dir(const fs::path& case_dir, const CaseSetup& setup, std::ostream& notices) {
  std::error_code ec;
  fs::create_directories(case_dir, ec);
  // Success is judged by whether a directory exists afterwards, so an existing directory passes.
  // The error code is used only for the message.
  if (!fs::is_directory(case_dir)) {
    throw FileError(fmt::format("cannot create the case directory {}: {}", case_dir.string(), ec.message()));
  }
  if (setup.assets) copy_from(*setup.assets, case_dir, notices);
  if (setup.standin) {
    const fs::path root = standin_dir();
    copy_from(root / "wing_assets", case_dir, notices);
    const fs::path bin = root / "bin";
    if (!fs::is_directory(bin)) throw FileError(fmt::format("the stand-in tools are missing: {}", bin.string()));
    const char* path = std::getenv("PATH");
    const std::string joined = path != nullptr && *path != '\0' ? bin.string() + ":" + path : bin.string();
    ::setenv("PATH", joined.c_str(), 1);
  }
}

}  // namespace skyloft::cli
