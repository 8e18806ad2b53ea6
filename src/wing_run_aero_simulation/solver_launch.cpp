/*
 * Builds a solver run as shell text. It asks the host for the reference geometry, builds the
 * optional warm-start step, and assembles the solver line token by token in SolverCommand.
 * solver_chain then wraps that line with reconstruction, cleanup, the skill's further lines and
 * the marker. A skill adds its options in the order they must appear, calls line() once, and
 * passes the text to solver_chain. review_run_log judges the finished run through
 * review_detached_run against the run log in the case directory.
 */
#include "wing_run_aero_simulation/solver_launch.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_run_aero_simulation/required_list.hpp"

namespace skyloft::wing {

ReferenceGeometry reference_geometry(const WingSkill& skill) {
  const Value result = call_host(skill.host_functions().reference_geometry,
                                 List{input_value(skill, "chords"), input_value(skill, "spans"),
                                      adv_value(skill, "reference_area"), adv_value(skill, "reference_length")});
  // Any result other than a two-item list is rejected with a ValueError, before either item is
  // used.
  if (!result.is_list() || result.as_list().size() != 2) {
    throw ValueError("reference_geometry must return exactly two values (area, length)");
  }
  return ReferenceGeometry{result.as_list()[0], result.as_list()[1]};
}

std::optional<std::string> warm_start_source(const Value& initialize_from) {
  // An unset value gives neither the staging line nor the -initialize_from token.
  if (!initialize_from.is_set()) return std::nullopt;
  return command_text(initialize_from);
}

std::string warm_start_line(std::string_view source) {
  return fmt::format(
      "python script_workflow_helpers.py stage-warm-start --initialize-from {} --case-dir . > log_warmstart.txt "
      "2>&1 || exit $?",
      source);
}

std::string initialize_from_token(std::string_view source) { return fmt::format("-initialize_from={}", source); }

SolverCommand::SolverCommand(std::int64_t n_cpu_cores, std::string_view driver_script) {
  token("mpirun -np " + whole_text(n_cpu_cores));
  token("python");
  token(std::string(driver_script));
}

void SolverCommand::token(std::string text) { tokens_.emplace_back(std::move(text)); }

void SolverCommand::option(std::string_view option_word, std::string value_text) {
  token(std::string(option_word) + value_text);
}

void SolverCommand::list_option(const WingSkill& skill, std::string_view option_word, const Value& list) {
  token(std::string(option_word));
  // Only the outer kind of the host's answer is checked here; each word is appended unchanged.
  const Value words = call_host(skill.host_functions().quoted_values, List{list});
  if (!words.is_list()) {
    throw TypeError(fmt::format("quoted_values returned {}, not a sequence of words", words.kind_name()));
  }
  for (const Value& word : words.as_list()) tokens_.push_back(word);
}

void SolverCommand::entries_option(std::string_view option_word, const Value& entries, std::string_view what) {
  token(std::string(option_word));
  // required_list throws a TypeError naming `what` when entries is not a list. An empty list
  // leaves the option word standing alone.
  for (const Value& entry : required_list(entries, what)) token(command_text(entry));
}

std::string SolverCommand::line(std::string_view run_log) const {
  // The token list is wrapped as a Value and passed through word_list before joining. Because
  // line() is const, it can be called again on the same tokens.
  return join_words(word_list(Value(tokens_))) + log_fresh(run_log);
}

void add_flow_condition_options(const WingSkill& skill, SolverCommand& solver) {
  solver.option("-angle_of_attack=", floating_text(input_floating(skill, "angle_of_attack")));
  solver.option("-fixed_lift_coeff=", floating_text(input_floating(skill, "fixed_lift_coeff")));
  solver.option("-mach_number=", floating_text(input_floating(skill, "mach_number")));
  solver.option("-solver_name=", command_text(input_value(skill, "solver_name")));
  solver.option("-turbulence_model=", command_text(adv_value(skill, "turbulence_model")));
}

List solver_chain(const std::optional<std::string>& warm_start, const std::string& solver_line,
                  std::string_view run_log, const std::vector<std::string>& further_lines) {
  List chain;
  // The warm-start line comes first and ends with "|| exit $?", so a failed staging ends the shell
  // with its status before the solver line.
  if (warm_start) chain.emplace_back(warm_start_line(*warm_start));
  chain.emplace_back(solver_line);
  chain.emplace_back("reconstructPar -withZero" + log_append(run_log));
  chain.emplace_back("rm -rf processor*" + log_append(run_log));
  for (const std::string& line : further_lines) chain.emplace_back(line);
  // The marker is always the final entry, after the further lines.
  chain.emplace_back(kTouchMarker);
  return chain;
}

std::vector<std::string> boundary_export_lines(std::string_view run_log) {
  return {
      "rm -rf VTK" + log_append(run_log),
      "foamToVTK -latestTime -patches '(wing sym)' -fields '(U p T rho nut)' -one-boundary" + log_append(run_log),
      "mv VTK/*/boundary.vtp VTK/" + log_append(run_log) + " || true",
  };
}

Value review_run_log(WingSkill& skill, std::string_view pending_message, std::string_view run_log,
                     std::string_view missing_note, const RunResultsCheck& results_check) {
  return review_detached_run(skill, std::string(pending_message), [&]() {
    // The run log is looked up under skill.case_dir. A directory at that path fails with
    // missing_note just like an absent file.
    if (!is_regular_file(join_path(skill.case_dir, run_log))) {
      return Value(fail_record("review_run", skill, std::string(missing_note)));
    }
    // An empty results_check (the default) skips this step, and a check returning nullopt also
    // passes.
    if (results_check) {
      if (std::optional<std::string> note = results_check()) return Value(fail_record("review_run", skill, *note));
    }
    return Value(review_record("review_run", skill, Value(kPass)));
  });
}

}  // namespace skyloft::wing
