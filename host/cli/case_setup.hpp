#pragma once

// Getting a case directory ready before a phase runs: the folder itself,
// the asset package's scripts in it, and the stand-in tools on PATH.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace skyloft::cli {

// The stand-in toolchain: SKYLOFT_STANDIN_DIR from the environment, else the
// folder in the source tree this command was built from.
std::filesystem::path standin_dir();

// The case directory as the skills get it: normalised, without a trailing
// "/" (so that its last component is the case folder's name).
std::string normalized_case_dir(const std::string& given);

struct CaseSetup {
  std::optional<std::filesystem::path> assets;  // --assets DIR
  bool standin = false;                         // --standin
};

// Creates the case directory when missing and copies in the asset scripts it
// lacks, from --assets and then from the stand-in; with the stand-in, also
// puts its tools first on PATH for every command run from now on.
void prepare_case_dir(const std::filesystem::path& case_dir, const CaseSetup& setup, std::ostream& notices);

}  // namespace skyloft::cli
