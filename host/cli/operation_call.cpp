/*
 * Calls one operation of a skill by name. It gathers the --arg pairs into keyword arguments, loads
 * the module into a fresh session and gives the skill the default advanced settings. When a case
 * directory is given, it also gives the skill the inputs resolved there. It then calls the
 * operation with no positional arguments and prints the result as JSON.
 */
#include "operation_call.hpp"

#include <fmt/format.h>

#include <iostream>

#include "case_setup.hpp"
#include "host_session.hpp"
#include "phase_driver.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft_host/adv_params.hpp"
#include "skyloft_host/skill_inputs.hpp"

namespace skyloft::cli {

int call_skill_operation(const std::filesystem::path& module, const OperationCallArgs& args) {
  Map keywords;
  for (const std::string& argument : args.arguments) {
    auto [name, value] = name_and_json(argument, "--arg");
    // A repeated name is refused rather than letting the later --arg win, unlike --input.
    if (keywords.contains(name)) throw ValueError(fmt::format("--arg {} is given more than once", name));
    keywords.set(std::move(name), std::move(value));
  }

  const HostSession session(module, host::HostOptions{});
  BaseSkill& skill = session.skill(args.skill);
  // The skill gets what a phase would, read only: nothing is created or kept,
  // and paths among the arguments stay relative to the working directory.
  skill.adv_params = host::default_adv_params();
  if (args.case_dir) {
    skill.case_dir = normalized_case_dir(*args.case_dir);
    const BaseAgent& agent = session.agent();
    const host::InputKeeper keeper(skill.case_dir, [&agent](std::string_view name) -> const BaseSkill* {
      return agent.find_skill(name).get();
    });
    // No caller inputs are passed, so the skill sees only what the keeper resolves from the case
    // directory.
    skill.inputs = keeper.resolve(skill, Map{}).inputs;
  }
  const Value result = skill.call_operation(args.operation, CallArgs{List{}, std::move(keywords)});
  std::cout << to_json(result) << std::endl;
  return 0;
}

}  // namespace skyloft::cli
