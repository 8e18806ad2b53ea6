#include "wing_generate_cfd_mesh/detached_run.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft/path_text.hpp"
#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"

namespace skyloft::wing {
namespace {

std::string marker_path(const BaseSkill& skill) { return join_path(skill.case_dir, kRunMarker); }

bool value_holds_nul(const Value& value) {
  switch (value.kind()) {
    case Kind::Text: return holds_nul(value.as_text());
    case Kind::List:
      for (const Value& item : value.as_list()) {
        if (value_holds_nul(item)) return true;
      }
      return false;
    case Kind::Map:
      for (const auto& [key, item] : value.as_map()) {
        if (holds_nul(key) || value_holds_nul(item)) return true;
      }
      return false;
    default: return false;
  }
}

// What a NUL character on a command line came from: the first input or
// advanced setting that holds one, else the line itself.
std::string nul_source(const BaseSkill& skill, std::size_t line) {
  for (const auto& [name, value] : skill.inputs) {
    if (value_holds_nul(value)) return input_label(name);
  }
  for (const auto& [name, entry] : skill.adv_params) {
    const Value* value = entry.is_map() ? entry.as_map().find("value") : nullptr;
    if (value != nullptr && value_holds_nul(*value)) return adv_label(name);
  }
  return fmt::format("command line {}", line + 1);
}

// A shell command cannot carry a NUL character: the shell drops it, or the
// system cuts the line there, and so would run another command than the one
// built.  Such a list is refused before the host sees any of it.
void require_commands_without_nul(const BaseSkill& skill, const List& commands) {
  for (std::size_t line = 0; line < commands.size(); ++line) {
    if (value_holds_nul(commands[line])) {
      throw ValueError(fmt::format("{} holds a NUL character, which no shell command can carry",
                                   nul_source(skill, line)));
    }
  }
}

}  // namespace

void remove_stale_marker(const BaseSkill& skill) {
  const std::string marker = marker_path(skill);
  if (is_regular_file(marker)) remove_file(marker);
}

bool run_finished(const BaseSkill& skill) { return is_regular_file(marker_path(skill)); }

void start_background_chain(BaseSkill& skill, const List& chain) {
  require_commands_without_nul(skill, chain);
  skill._execute_commands(chain, Map{{"phase", Value("run")}});
}

void run_in_foreground(BaseSkill& skill, const List& commands, std::string_view phase) {
  require_commands_without_nul(skill, commands);
  skill._execute_commands(commands, Map{{"run_mode", Value("Direct")}, {"detached", Value(false)},
                                        {"phase", Value(phase)}});
}

Value review_detached_run(BaseSkill& skill, const std::string& pending_message, const std::function<Value()>& judge) {
  if (!run_finished(skill)) return skill._review_pending_run(pending_message);
  return judge();
}

Value review_run_outputs(const BaseSkill& skill, const std::vector<std::string_view>& outputs, std::string_view what,
                         std::string_view log) {
  const List missing = missing_entries(skill.case_dir, outputs);
  if (missing.empty()) return Value(review_record("review_run", skill, Value(kPass)));
  return Value(fail_record("review_run", skill,
                           std::string(what) + " did not produce the required files: " + list_notation(Value(missing)) +
                               ". Check " + std::string(log) + " for details."));
}

}  // namespace skyloft::wing
