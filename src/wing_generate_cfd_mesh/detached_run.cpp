#include "wing_generate_cfd_mesh/detached_run.hpp"

#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"

namespace skyloft::wing {
namespace {

std::string marker_path(const BaseSkill& skill) { return join_path(skill.case_dir, kRunMarker); }

}  // namespace

void remove_stale_marker(const BaseSkill& skill) {
  const std::string marker = marker_path(skill);
  if (is_regular_file(marker)) remove_file(marker);
}

bool run_finished(const BaseSkill& skill) { return is_regular_file(marker_path(skill)); }

void start_background_chain(BaseSkill& skill, const List& chain) {
  skill._execute_commands(chain, Map{{"phase", Value("run")}});
}

void run_in_foreground(BaseSkill& skill, const List& commands, std::string_view phase) {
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
