/*
 * Joins and splits case-directory paths, tests entries with stat, which follows links, and removes
 * files, treating any path that holds a NUL as naming no file.
 */
#include "wing_generate_cfd_mesh/case_paths.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "skyloft/errors.hpp"
#include "skyloft/path_text.hpp"

namespace skyloft::wing {
namespace {

// A path holding a NUL names no file: the system would read only the text
// before it.
bool stat_path(const std::string& path, struct stat& info) {
  // holds_nul is tested first, so stat never sees a truncated path.
  return !holds_nul(path) && ::stat(path.c_str(), &info) == 0;
}

}  // namespace

// ("a", "b") and ("a/", "b") both give "a/b", and ("", "b") gives "b".
std::string join_path(std::string_view first, std::string_view second) {
  std::string out(first);
  if (!out.empty() && out.back() != '/') out += '/';
  out += second;
  return out;
}

std::string case_folder_name(std::string_view case_dir) {
  const auto slash = case_dir.rfind('/');
  // A path without "/" is its own folder name, so "runs/c1" and "c1" both give "c1".
  if (slash == std::string_view::npos) return std::string(case_dir);
  return std::string(case_dir.substr(slash + 1));
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return stat_path(path, info) && S_ISREG(info.st_mode);
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return stat_path(path, info) && S_ISDIR(info.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat info {};
  return stat_path(path, info);
}

List missing_entries(std::string_view case_dir, const std::vector<std::string_view>& relative_paths) {
  List missing;
  for (const std::string_view relative : relative_paths) {
    std::string path = join_path(case_dir, relative);
    // The joined full path, not the relative one, is what gets listed.
    if (!path_exists(path)) missing.emplace_back(std::move(path));
  }
  return missing;
}

std::string figure_identifier(std::string_view case_name, std::string_view file_name) {
  // Case "c1" and file "view.png" give "c1/plots/view.png".
  return join_path(case_name, kPlotsFolder, file_name);
}

void remove_file(const std::string& path) {
  require_path_without_nul(path, "the path");
  // strerror(errno) is evaluated right after unlink fails, so the message carries that failure's
  // reason.
  if (::unlink(path.c_str()) != 0) {
    throw FileError(fmt::format("cannot remove {}: {}", path, std::strerror(errno)));
  }
}

}  // namespace skyloft::wing
