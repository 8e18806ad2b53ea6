#pragma once

// `skyloft call`: one operation that a skill offers besides its phases,
// called by name with keyword arguments, its result printed as JSON.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skyloft::cli {

struct OperationCallArgs {
  std::string skill;
  std::string operation;
  std::vector<std::string> arguments;    // --arg NAME=JSON
  std::optional<std::string> case_dir;   // --case-dir DIR
};

// Prints the result as one JSON line and returns 0; an error of the call is
// raised to the caller.
int call_skill_operation(const std::filesystem::path& module, const OperationCallArgs& args);

}  // namespace skyloft::cli
