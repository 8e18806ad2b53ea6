#pragma once

// The subcommands of `skyloft`, each returning the exit status: 0 when all
// printed reviews pass or warn, 1 when one fails (or a run chain stopped
// before its marker), 2 for an error (raised, not returned).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run_polling.hpp"

namespace skyloft::cli {

// What `phase` and `run` are told about the case and the call.
struct CaseArgs {
  std::string skill;
  std::string case_dir;
  std::vector<std::string> inputs;           // --input NAME=JSON
  std::optional<std::string> inputs_file;    // --inputs FILE
  std::vector<std::string> adv;              // --adv NAME=JSON
  std::optional<std::string> adv_file;       // --adv-params FILE
  bool dry_run = false;
  std::optional<std::string> assets;         // --assets DIR
  bool standin = false;
  std::optional<int> gallery_port;
  std::optional<int> viewer_port;
};

int list_skills(const std::filesystem::path& module);
int show_inputs(const std::filesystem::path& module, const std::string& skill);
int show_adv_params(const std::optional<std::string>& adv_file, const std::vector<std::string>& adv);
int run_one_phase(const std::filesystem::path& module, const CaseArgs& args, const std::string& phase);
int run_all_phases(const std::filesystem::path& module, const CaseArgs& args, const PollSettings& poll);

}  // namespace skyloft::cli
