#include "skyloft_host/case_assets.hpp"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <fstream>

#include "skyloft/errors.hpp"
#include "skyloft_host/whole_files.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

bool skipped(const fs::path& name) {
  const std::string text = name.filename().string();
  return text.empty() || text.front() == '.' || text == "__pycache__";
}

// Whether the case's file is a copy of the asset that stopped early (the
// disk was full, say): shorter, and the asset's beginning byte for byte.
// Such a file is replaced; any other file of the case is the user's.
bool cut_short(const fs::path& copy, const fs::path& asset) {
  std::error_code ec;
  const auto copy_size = fs::file_size(copy, ec);
  if (ec) return false;
  const auto asset_size = fs::file_size(asset, ec);
  if (ec || copy_size >= asset_size) return false;
  std::ifstream a(copy, std::ios::binary);
  std::ifstream b(asset, std::ios::binary);
  char left[8192];
  char right[8192];
  for (std::uintmax_t remaining = copy_size; remaining > 0;) {
    const auto n = static_cast<std::streamsize>(std::min<std::uintmax_t>(remaining, sizeof left));
    if (!a.read(left, n) || !b.read(right, n) || std::memcmp(left, right, static_cast<std::size_t>(n)) != 0) {
      return false;
    }
    remaining -= static_cast<std::uintmax_t>(n);
  }
  return true;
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
    } else if (entry.is_regular_file()) {
      const fs::file_status present = fs::symlink_status(target);
      bool done = false;
      if (!fs::exists(present)) {
        // Another host copying the same file at this moment is fine: its
        // copy is as good as ours.
        done = copy_file_whole(entry.path(), target, false);
      } else if (fs::is_regular_file(present) && cut_short(target, entry.path())) {
        done = copy_file_whole(entry.path(), target, true);
      }
      if (done) copied.push_back(relative / entry.path().filename());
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
