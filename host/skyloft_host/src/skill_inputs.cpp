/*
 * Works out the inputs a skill runs with, in layers where each overrides the one before: table
 * defaults, then values kept in the case directory by an earlier run, then the caller's values. A
 * value starting with kPrereqPrefix names an input of the prerequisite skill, which is resolved
 * the same way; that value is copied in and its name recorded as inherited. keep writes the values
 * back and marks as inherited only those the run left unchanged, so a later resolve takes them
 * from the prerequisite afresh.
 */
#include "skyloft_host/skill_inputs.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <optional>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft_host/case_state.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

// Deep enough for any real chain; only a cycle gets this far.
constexpr int kMaxChainDepth = 16;

// Text shorter than the prefix compares unequal, so it is never a reference.
bool is_reference(const Value& v) {
  return v.is_text() && v.as_text().compare(0, kPrereqPrefix.size(), kPrereqPrefix) == 0;
}

struct KeptInputs {
  Map inputs;
  std::vector<std::string> inherited;
};

// No file means nothing was kept. A file whose document lacks an "inputs" map is an error rather
// than being ignored, while a missing or malformed "inherited" list just leaves nothing inherited.
std::optional<KeptInputs> read_kept(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  // The file holds each input two levels down ({"inputs": {name: value}}),
  // so an input nested as deep as a document may be still reads back.
  const Value document = read_json_file(file, Utf8Mode::Strict, LoneSurrogates::Refuse, kMaxJsonDepth + 2);
  const Value* inputs = document.is_map() ? document.as_map().find("inputs") : nullptr;
  if (inputs == nullptr || !inputs->is_map()) {
    throw ValueError(fmt::format("{} does not hold kept inputs; remove it to start afresh", file.string()));
  }
  KeptInputs kept{inputs->as_map(), {}};
  if (const Value* inherited = document.as_map().find("inherited"); inherited != nullptr && inherited->is_list()) {
    for (const Value& name : inherited->as_list()) {
      if (name.is_text()) kept.inherited.push_back(name.as_text());
    }
  }
  return kept;
}

}  // namespace

InputKeeper::InputKeeper(fs::path case_dir, SkillLookup lookup) : case_dir_(std::move(case_dir)), lookup_(std::move(lookup)) {}

ResolvedInputs InputKeeper::resolve(const BaseSkill& skill, const Map& caller_values) const {
  return resolve_at(skill, caller_values, 0);
}

ResolvedInputs InputKeeper::resolve_at(const BaseSkill& skill, const Map& caller_values, int depth) const {
  // Depth counts prerequisite hops from 0, so a chain of up to 17 skills resolves and the next
  // call throws.
  if (depth > kMaxChainDepth) {
    throw ValueError(fmt::format("the prerequisite chain of {} is circular", skill.name));
  }
  const Map& table = skill.input_info();
  ResolvedInputs result;
  for (const auto& [name, entry] : table) {
    const Value* fallback = entry.is_map() ? entry.as_map().find("default") : nullptr;
    // An input with no "default" starts as a null Value.
    result.inputs.set(name, fallback != nullptr ? *fallback : Value());
  }
  if (const auto kept = read_kept(kept_inputs_path(case_dir_, skill.name))) {
    for (const auto& [name, value] : kept->inputs) {
      const bool inherited =
          std::find(kept->inherited.begin(), kept->inherited.end(), name) != kept->inherited.end();
      // A kept name that is not in the table, or not inherited, keeps its stored value, whereas
      // caller values below must be names from the table.
      if (inherited && table.contains(name)) continue;  // taken from the prerequisite afresh below
      result.inputs.set(name, value);
    }
  }
  for (const auto& [name, value] : caller_values) {
    if (!table.contains(name)) throw KeyError(fmt::format("'{}' is not an input of {}", name, skill.name));
    result.inputs.set(name, value);
  }

  std::optional<ResolvedInputs> prerequisite;
  std::string prerequisite_name;
  for (auto& [name, value] : result.inputs) {
    if (!is_reference(value)) continue;
    const std::string wanted = value.as_text().substr(kPrereqPrefix.size());
    // The prerequisite is resolved at most once per call, with no caller values, and only when
    // some input refers to it.
    if (!prerequisite) {
      if (!skill.prereq_skill().is_text()) {
        throw ValueError(fmt::format("input {} of {} refers to a prerequisite skill, but {} has none", name,
                                     skill.name, skill.name));
      }
      prerequisite_name = skill.prereq_skill().as_text();
      const BaseSkill* source = lookup_(prerequisite_name);
      if (source == nullptr) {
        throw KeyError(fmt::format("prerequisite skill {} of {} is not registered", prerequisite_name, skill.name));
      }
      prerequisite = resolve_at(*source, Map{}, depth + 1);
    }
    // Its inputs are already fully resolved, so a reference to one of its own inherited inputs
    // yields the value from further up the chain.
    const Value* found = prerequisite->inputs.find(wanted);
    if (found == nullptr) {
      throw KeyError(fmt::format("input {} of {} refers to {}{}, but {} has no input {}", name, skill.name,
                                 kPrereqPrefix, wanted, prerequisite_name, wanted));
    }
    value = *found;
    result.inherited.push_back(name);
  }
  return result;
}

void InputKeeper::keep(const BaseSkill& skill, const ResolvedInputs& given, const Map& after) const {
  List inherited;
  for (const auto& name : given.inherited) {
    const Value* now = after.find(name);
    const Value* then = given.inputs.find(name);
    // A name stays inherited only if the run left its value as given. One the run changed becomes
    // this skill's own, and the next resolve keeps it as stored.
    if (now != nullptr && then != nullptr && *now == *then) inherited.emplace_back(name);
  }
  ensure_state_dir(case_dir_);
  const Value document(Map{{"skill", Value(skill.name)}, {"inputs", Value(after)}, {"inherited", Value(inherited)}});
  const fs::path file = kept_inputs_path(case_dir_, skill.name);
  const std::string text = to_json(document) + "\n";
  // Most phases keep what they found: the same text again would cost a
  // write and a rename for nothing.
  if (read_text_file(file) == text) return;
  write_text_file_atomically(file, text);
}

}  // namespace skyloft::host
