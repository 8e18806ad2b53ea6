/*
 * Creates a uniquely named case directory under the temporary folder with mkdtemp and removes it
 * recursively on destruction. Small helpers write files, make folders and test for entries below
 * it.
 */
#include "temp_case_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace skyloft::testing {

TempCaseDir::TempCaseDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "skyloft_case_XXXXXX").string();
  // mkdtemp rewrites the XXXXXX suffix in place, so it needs a writable, NUL-terminated copy of
  // the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempCaseDir::~TempCaseDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

void TempCaseDir::write(const std::string& relative, const std::string& content) const {
  const auto target = path_ / relative;
  // Parent folders are created first, so a nested relative path such as plots/a.png can be written
  // in one call.
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out << content;
}

void TempCaseDir::mkdir(const std::string& relative) const { std::filesystem::create_directories(path_ / relative); }

bool TempCaseDir::exists(const std::string& relative) const {
  std::error_code ec;
  return std::filesystem::exists(path_ / relative, ec);
}

}  // namespace skyloft::testing
