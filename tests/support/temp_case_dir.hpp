#pragma once

#include <filesystem>
#include <string>

namespace skyloft::testing {

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes away.
class TempCaseDir {
 public:
  TempCaseDir();
  ~TempCaseDir();
  TempCaseDir(const TempCaseDir&) = delete;
  TempCaseDir& operator=(const TempCaseDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  // Writes a file (parents created) below the directory.
  void write(const std::string& relative, const std::string& content = "") const;
  void mkdir(const std::string& relative) const;
  bool exists(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace skyloft::testing
