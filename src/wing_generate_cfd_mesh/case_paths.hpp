#pragma once

// Paths inside a case directory, and the file tests the reviews make.

#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"

namespace skyloft::wing {

// Joins path parts with "/": none is added after a part that already ends
// in one, and an empty first part adds nothing.
std::string join_path(std::string_view first, std::string_view second);
template <typename... Rest>
std::string join_path(std::string_view first, std::string_view second, Rest... rest) {
  return join_path(join_path(first, second), rest...);
}

// The case folder's own name: the text after the last "/" (empty when the
// path ends with "/").
std::string case_folder_name(std::string_view case_dir);

// Tests that follow symbolic links and answer false when the status cannot
// be read, or when the path holds a NUL character.
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);
// Any kind of entry; a dangling link counts as missing.
bool path_exists(const std::string& path);

// The full paths (case directory joined with each relative path) of the
// entries that do not exist, in the order given: what a run review lists in
// its note when outputs are missing.
List missing_entries(std::string_view case_dir, const std::vector<std::string_view>& relative_paths);

// The case folder in which the analyses leave their figures.
inline constexpr std::string_view kPlotsFolder = "plots";

// How a review names a figure: the case folder's own name (`case_folder_name`),
// "plots" and the file name joined with "/" ("plots/<file>" when that name is
// empty).
std::string figure_identifier(std::string_view case_name, std::string_view file_name);

// Removes one file; a FileError names the path when that fails (a
// ValueError when it holds a NUL character).
void remove_file(const std::string& path);

}  // namespace skyloft::wing
