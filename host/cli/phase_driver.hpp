#pragma once

// Calling a skill's phases the way the host does: inputs built and
// resolved first, kept in the case directory after every call (also after
// one that raised), advanced settings from the defaults and the caller.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "skyloft_base/base_skill.hpp"
#include "skyloft_host/skill_inputs.hpp"

namespace skyloft::cli {

inline constexpr std::string_view kPhases[] = {"prepare", "review_prepare", "run",
                                               "review_run", "analyze", "review_analyze"};

bool is_phase(std::string_view phase);
bool is_review_phase(std::string_view phase);

// "NAME=JSON" as given to --input or --adv; the value is parsed as JSON and
// kept as parsed (3 stays a whole number, 3.0 a floating-point one).
std::pair<std::string, Value> name_and_json(const std::string& argument, std::string_view option);

// The caller's input values: the object in --inputs FILE, then each --input.
Map caller_inputs(const std::optional<std::filesystem::path>& file, const std::vector<std::string>& pairs);

// The defaults, then --adv-params FILE, then each --adv.
Map caller_adv_params(const std::optional<std::filesystem::path>& file, const std::vector<std::string>& pairs);

class PhaseDriver {
 public:
  PhaseDriver(const BaseAgent& agent, BaseSkill& skill, const std::string& case_dir, const Map& caller_inputs,
              Map adv_params);

  // Calls the phase; a review's record is returned.  The inputs are kept
  // afterwards whether the phase returned or raised.
  std::optional<Value> call(std::string_view phase);

  BaseSkill& skill() const { return skill_; }

 private:
  BaseSkill& skill_;
  host::InputKeeper keeper_;
  host::ResolvedInputs resolved_;
};

}  // namespace skyloft::cli
