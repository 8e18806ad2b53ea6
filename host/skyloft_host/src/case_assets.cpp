#include "skyloft_host/case_assets.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

bool skipped(const fs::path& name) {
  const std::string text = name.filename().string();
  return text.empty() || text.front() == '.' || text == "__pycache__";
}

void copy_tree(const fs::path& from, const fs::path& to, const fs::path& relative, std::vector<fs::path>& copied) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) throw FileError(fmt::format("cannot create {}: {}", to.string(), ec.message()));
  for (const auto& entry : fs::directory_iterator(from)) {
    if (skipped(entry.path())) continue;
    const fs::path target = to / entry.path().filename();
    if (entry.is_directory()) {
      copy_tree(entry.path(), target, relative / entry.path().filename(), copied);
    } else if (entry.is_regular_file() && !fs::exists(fs::symlink_status(target))) {
      fs::copy_file(entry.path(), target, ec);
      if (ec) throw FileError(fmt::format("cannot copy {} to {}: {}", entry.path().string(), target.string(), ec.message()));
      copied.push_back(relative / entry.path().filename());
    }
  }
}

}  // namespace

std::vector<fs::path> copy_assets(const fs::path& assets, const fs::path& case_dir) {
  std::error_code ec;
  if (!fs::is_directory(assets, ec)) throw FileError(fmt::format("asset folder {} does not exist", assets.string()));
  std::vector<fs::path> copied;
  copy_tree(assets, case_dir, fs::path(), copied);
  return copied;
}

}  // namespace skyloft::host
