#pragma once

// A skill's `inputs` for one case directory: its table's defaults, what the
// host kept from earlier calls there, and the caller's values, with every
// "$prereq.NAME" taken from the prerequisite skill's inputs for the same case
// directory (its table defaults when it has not run there, recursively).
// Values reach the skill as given: nothing is converted.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "skyloft_base/base_skill.hpp"

namespace skyloft::host {

inline constexpr std::string_view kPrereqPrefix = "$prereq.";

// Finds a registered skill by name; null when there is none.
using SkillLookup = std::function<const BaseSkill*(std::string_view)>;

struct ResolvedInputs {
  Map inputs;
  // The keys whose values came from the prerequisite in this call.  They are
  // taken from it afresh at every call until the caller or a phase sets them.
  std::vector<std::string> inherited;
};

class InputKeeper {
 public:
  InputKeeper(std::filesystem::path case_dir, SkillLookup lookup);

  // Builds the inputs for a call.  A caller value for a name that is not in
  // the skill's table is a KeyError; a reference that cannot be resolved is
  // a KeyError or ValueError naming it.
  ResolvedInputs resolve(const BaseSkill& skill, const Map& caller_values) const;

  // Keeps the inputs as the call left them in .skyloft/inputs/<skill>.json.
  // A key stays inherited only while its value is still the one resolved.
  void keep(const BaseSkill& skill, const ResolvedInputs& given, const Map& after) const;

 private:
  ResolvedInputs resolve_at(const BaseSkill& skill, const Map& caller_values, int depth) const;

  std::filesystem::path case_dir_;
  SkillLookup lookup_;
};

}  // namespace skyloft::host
