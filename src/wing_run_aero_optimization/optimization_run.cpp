/*
 * Holds the run-phase pieces shared by the two optimizations. A skill first calls
 * start_optimization_run, so the old marker is gone before anything starts. It then adds the
 * constraint and design-variable options to its SolverCommand and passes the command to
 * start_optimization_chain. review_optimization_run later checks the run log and the result files
 * that this chain writes.
 */
#include "wing_run_aero_optimization/optimization_run.hpp"

#include <fmt/format.h>

#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_run_aero_optimization/optimizer_choice.hpp"

namespace skyloft::wing {

using optimization::kRunLog;

OptimizationRunStart start_optimization_run(WingSkill& skill) {
  // This comes first, so the marker can only reappear from this run's chain.
  remove_stale_marker(skill);
  OptimizationRunStart start;
  start.optimizer = optimizer_name(input_value(skill, "optimizer"));
  start.reference = reference_geometry(skill);
  return start;
}

void add_shape_constraint_options(SolverCommand& command, const WingSkill& skill) {
  // Each constraint adds its "-name=" prefix with the input's floating text, for example
  // "-volume_constraint=" with the input's value.
  for (const char* constraint : {"le_radius_constraint", "thickness_constraint", "volume_constraint"}) {
    command.option(fmt::format("-{}=", constraint), floating_text(input_floating(skill, constraint)));
  }
}

void add_design_variable_options(SolverCommand& command, const Value& active_design_vars) {
  command.entries_option("-active_design_vars", active_design_vars, adv_label("active_design_vars"));
}

void start_optimization_chain(WingSkill& skill, const SolverCommand& driver,
                              const std::vector<std::string>& further_lines) {
  // The export appends to the run log that the driver line wrote. It comes before further_lines,
  // so any extra steps run after both boundaries are exported.
  std::vector<std::string> lines = {"python script_workflow_helpers.py export-optimization-boundary-vtks --case-dir ." +
                                    log_append(kRunLog)};
  lines.insert(lines.end(), further_lines.begin(), further_lines.end());
  start_background_chain(skill, solver_chain(std::nullopt, driver.line(kRunLog), kRunLog, lines));
}

Value review_optimization_run(WingSkill& skill, const OptimizationKind& kind) {
  return review_run_log(skill, kind.pending_message, kRunLog,
                        fmt::format("{} log file is missing: {}", kind.title, kRunLog),
                        [&]() -> std::optional<std::string> {
                          // Checks the history file and the two boundaries in the case folder, by
                          // existence only.
                          const List missing =
                              missing_entries(skill.case_dir, {optimization::kHistoryFile,
                                                               optimization::kBaselineBoundary,
                                                               optimization::kOptimizedBoundary});
                          // With nothing missing there is no note and the review passes. Otherwise
                          // the note lists only the absent files, for example just the optimized
                          // boundary.
                          if (missing.empty()) return std::nullopt;
                          return fmt::format("{} did not produce the required files: {}. Check {} for details.",
                                             kind.title, list_notation(Value(missing)), kRunLog);
                        });
}

}  // namespace skyloft::wing
