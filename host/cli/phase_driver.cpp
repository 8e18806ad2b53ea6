/*
 * Turns command-line text into a skill's inputs and advanced settings, and calls its phases.
 * name_and_json splits NAME=JSON words, and the two caller_ functions lay repeated options over a
 * file's values. PhaseDriver resolves the inputs once when it is built and sets the inputs,
 * settings and case directory on the skill. After each phase call it has the InputKeeper keep the
 * skill's inputs.
 */
#include "phase_driver.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft_base/base_agent.hpp"
#include "skyloft_host/adv_params.hpp"

namespace fs = std::filesystem;

namespace skyloft::cli {
namespace {

// Only the three review phases give a record; the others give nothing. An unknown name raises
// ValueError before any phase method runs.
std::optional<Value> call_phase(BaseSkill& skill, std::string_view phase) {
  if (phase == "prepare") {
    skill.prepare();
  } else if (phase == "review_prepare") {
    return skill.review_prepare();
  } else if (phase == "run") {
    skill.run();
  } else if (phase == "review_run") {
    return skill.review_run();
  } else if (phase == "analyze") {
    skill.analyze();
  } else if (phase == "review_analyze") {
    return skill.review_analyze();
  } else {
    throw ValueError(fmt::format("unknown phase '{}'", phase));
  }
  return std::nullopt;
}

}  // namespace

bool is_phase(std::string_view phase) {
  for (const auto p : kPhases) {
    if (p == phase) return true;
  }
  return false;
}

// Tests the prefix only; on a text shorter than seven characters substr returns it whole, so "run"
// compares unequal.
bool is_review_phase(std::string_view phase) { return phase.substr(0, 7) == "review_"; }

std::pair<std::string, Value> name_and_json(const std::string& argument, std::string_view option) {
  const auto equals = argument.find('=');
  // An "=" at position 0 means an empty name and is refused. Only the first "=" splits, so "a=b=c"
  // gives name "a" and JSON text "b=c".
  if (equals == std::string::npos || equals == 0) {
    throw ValueError(fmt::format("{} takes NAME=JSON, not '{}'", option, argument));
  }
  const std::string name = argument.substr(0, equals);
  try {
    return {name, parse_json(argument.substr(equals + 1), fmt::format("{} {}", option, name))};
  } catch (const JSONDecodeError& error) {
    // A bare word such as mesh is not JSON, so the message adds the hint to quote it.
    throw ValueError(fmt::format("the value of {} {} is not JSON (write a text in double quotes): {}", option, name,
                                 error.what()));
  }
}

Map caller_inputs(const std::optional<fs::path>& file, const std::vector<std::string>& pairs) {
  Map values;
  if (file) {
    const Value document = read_json_file(*file, Utf8Mode::Strict);
    if (!document.is_map()) throw TypeError(fmt::format("{} must hold a JSON object of inputs", file->string()));
    values = document.as_map();
  }
  for (const auto& pair : pairs) {
    auto [name, value] = name_and_json(pair, "--input");
    // set overwrites, so an --input replaces the same name from the file, and among repeated pairs
    // the last wins.
    values.set(std::move(name), std::move(value));
  }
  return values;
}

Map caller_adv_params(const std::optional<fs::path>& file, const std::vector<std::string>& pairs) {
  // Starts from the defaults, so a setting that neither the file nor --adv names keeps its default
  // value.
  Map adv = host::default_adv_params();
  if (file) host::apply_adv_file(adv, *file);
  for (const auto& pair : pairs) {
    auto [name, value] = name_and_json(pair, "--adv");
    host::set_adv_value(adv, name, std::move(value));
  }
  return adv;
}

PhaseDriver::PhaseDriver(const BaseAgent& agent, BaseSkill& skill, const std::string& case_dir,
                         const Map& caller_inputs, Map adv_params)
    : skill_(skill),
      keeper_(case_dir, [&agent](std::string_view name) -> const BaseSkill* { return agent.find_skill(name).get(); }) {
  resolved_ = keeper_.resolve(skill, caller_inputs);
  skill_.inputs = resolved_.inputs;
  skill_.adv_params = std::move(adv_params);
  skill_.case_dir = case_dir;
}

std::optional<Value> PhaseDriver::call(std::string_view phase) {
  std::optional<Value> record;
  try {
    record = call_phase(skill_, phase);
  } catch (...) {
    keeper_.keep(skill_, resolved_, skill_.inputs);
    throw;
  }
  keeper_.keep(skill_, resolved_, skill_.inputs);
  return record;
}

}  // namespace skyloft::cli
