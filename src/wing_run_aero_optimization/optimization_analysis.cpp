/*
 * Builds the analyze phase shared by the two optimization skills and hands it to
 * run_post_run_analysis. That call receives the kind's plot log, a command builder, the gallery
 * page, the ten fixed figures and the viewer files. The optimizer log is chosen once, from the
 * upper-cased optimizer input. Both the history plot and the metrics command read that same log.
 */
#include "wing_run_aero_optimization/optimization_analysis.hpp"

#include <fmt/format.h>

#include <string>

#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_run_aero_optimization/optimizer_choice.hpp"
#include "wing_run_aero_simulation/case_preparation.hpp"
#include "wing_run_aero_simulation/post_run_analysis.hpp"

namespace skyloft::wing {
namespace {

using namespace optimization;

// The command order is the residual, function and history plots, all written to the shared plot
// log. Next come the Cp, U and pressure-profile lines over both boundaries. The metrics extraction
// comes last.
List analysis_commands(const WingSkill& skill, const PostRunValues& values, const OptimizationKind& kind,
                       std::string_view optimizer_log) {
  // Gives the two boundary files as one space-separated argument string.
  const std::string surfaces = fmt::format("{} {}", kBaselineBoundary, kOptimizedBoundary);
  List commands{
      Value(plot_line(fmt::format("general_plot_residual -case_dir . -log_file {}", kRunLog), values.plot_log)),
      Value(plot_line(fmt::format("general_plot_function -case_dir . -log_file {}", kRunLog), values.plot_log)),
      Value(plot_line(fmt::format("general_plot_optimization_history -case_dir . -hist_file {} -optimizer_log {}",
                                  kHistoryFile, optimizer_log),
                      values.plot_log)),
      Value(cp_flow_field_line(values, surfaces)),
      Value(u_flow_field_line(values, surfaces)),
      Value(pressure_profile_line(skill, values, surfaces)),
  };
  const std::int64_t n_cst_coeffs = adv_whole(skill, "n_cst_coeffs");
  // The section count comes from the chords input, so --n-sections follows the number of chords
  // given.
  const std::size_t n_sections = section_count(input_value(skill, "chords"));
  commands.emplace_back(fmt::format(
      "python script_workflow_helpers.py {} --log-file {} --hist-file {} --scaling-report-file {} --n-cst-coeffs {} "
      "--n-sections {} --output-file {}",
      kind.metrics_subcommand, optimizer_log, kHistoryFile, kind.scaling_report, n_cst_coeffs, n_sections,
      kind.metrics_file));
  return commands;
}

}  // namespace

void run_optimization_analysis(WingSkill& skill, const OptimizationKind& kind) {
  // An optimizer other than IPOPT, SNOPT or SLSQP falls back to opt_SLSQP.txt.
  const std::string_view log = optimizer_log(optimizer_name(input_value(skill, "optimizer")));
  List viewer_files{Value(kBaselineBoundary), Value(kOptimizedBoundary)};
  // The viewer shows the baseline and optimized boundaries first, then the kind's own files in
  // their listed order.
  for (const std::string_view file : kind.further_viewer_files) viewer_files.emplace_back(file);
  run_post_run_analysis(skill, PostRunAnalysis{
                                   std::string(kind.plot_log),
                                   [&](const WingSkill& s, const PostRunValues& values) {
                                     // Builds from the skill and values passed in; kind and log
                                     // are captured by reference.
                                     return analysis_commands(s, values, kind, log);
                                   },
                                   std::string(kind.gallery_page),
                                   {kFixedFigures.begin(), kFixedFigures.end()},
                                   std::move(viewer_files),
                               });
}

}  // namespace skyloft::wing
