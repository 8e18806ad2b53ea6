#pragma once

// Paths inside a case directory, and the file tests the reviews make.

#include <string>
#include <string_view>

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
// be read.
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);
// Any kind of entry; a dangling link counts as missing.
bool path_exists(const std::string& path);

// Removes one file; a FileError names the path when that fails.
void remove_file(const std::string& path);

}  // namespace skyloft::wing
