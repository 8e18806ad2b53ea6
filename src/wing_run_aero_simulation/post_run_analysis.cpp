/*
 * Prepares and runs a solver skill's plotting step after its run. post_run_values gathers the
 * geometry, the host's reference values and the plot bounds into a PostRunValues; the line
 * builders turn those into script_plot_results.py command lines that end with the plot log part;
 * run_post_run_analysis runs the skill's chosen commands in the foreground and then launches
 * viewers on the figures it expects. Every value is gathered before any command runs, so a bad
 * input or host result raises first.
 */
#include "wing_run_aero_simulation/post_run_analysis.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft_wing/numeric_helpers.hpp"
#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_generate_cfd_mesh/viewer_calls.hpp"
#include "wing_run_aero_simulation/figure_discovery.hpp"
#include "wing_run_aero_simulation/required_list.hpp"

namespace skyloft::wing {
namespace {

// 1.0 divided by a reference value; whole numbers and truth values divide as
// floating-point numbers.
double reciprocal(const Value& divisor, std::string_view name) {
  // Truth values divide as 1 or 0, so false raises the zero-division error below, like 0.
  if (!divisor.is_number() && !divisor.is_bool()) {
    throw TypeError(fmt::format("reference value '{}' must be a number to divide 1.0 by, not {}", name,
                                divisor.kind_name()));
  }
  const double d = divisor.numeric();
  if (d == 0.0) throw ZeroDivisionError("float division by zero");
  return 1.0 / d;
}

// One entry of the host's reference values, looked up by exact key.
const Value& reference_value(const Map& defaults, std::string_view key) {
  // Only the exact key counts; other entries of the host's map are ignored.
  if (const Value* value = defaults.find(key)) return *value;
  throw KeyError(fmt::format("compute_pressure_profile_reference_values returned no '{}'", key));
}

// " -mesh_file" and the surfaces, or nothing when no surface is named.
std::string mesh_file_option(std::string_view mesh_files) {
  // An empty text adds nothing; "a.vtp b.vtp" gives " -mesh_file a.vtp b.vtp", so several surfaces
  // must already be joined by spaces.
  if (mesh_files.empty()) return {};
  return fmt::format(" -mesh_file {}", mesh_files);
}

List converted_fractions(const Value& setting) {
  List fractions;
  // Each fraction is converted to floating point, so 1 becomes 1.0 before the host and the command
  // lines see it; a non-list setting or an entry that cannot convert raises.
  for (const Value& fraction : required_list(setting, "advanced setting 'pressure_profile_fractions'")) {
    fractions.emplace_back(to_floating(fraction, "advanced setting 'pressure_profile_fractions'"));
  }
  return fractions;
}

}  // namespace

Value total_wing_span(const Value& spans) {
  const List& items = required_list(spans, "input 'spans'");
  // An empty list gives the whole number 0, not floating 0.0; e.g. [1, 2.5] sums to 3.5.
  if (items.empty()) return Value(0);
  double total = 0.0;
  for (const Value& span : items) total += to_floating(span, "input 'spans'");
  return Value(total);
}

PostRunValues post_run_values(WingSkill& skill, std::string plot_log) {
  const HostBindings& host = skill.host_functions();
  PostRunValues v;
  v.plot_log = std::move(plot_log);
  v.fractions = converted_fractions(adv_value(skill, "pressure_profile_fractions"));
  const Value& spans = input_value(skill, "spans");
  // Checked here so a non-list spans raises with its input's name before _spans_to_y is called;
  // the result is not kept.
  required_list(spans, "input 'spans'");
  v.spanwise_y = _spans_to_y(spans);
  v.wing_span = total_wing_span(input_value(skill, "spans"));
  // The host calls run in this order: sweep_to_x on the spanwise y values and the sweeps, then two
  // interpolations at the fractions, for the x positions and for the chords.
  v.spanwise_x = call_host(host.sweep_to_x, List{Value(v.spanwise_y), input_value(skill, "sweeps")});
  v.plot_spanwise_x = call_host(host.interpolate_spanwise, List{Value(v.spanwise_y), v.spanwise_x, Value(v.fractions)});
  v.plot_spanwise_chords =
      call_host(host.interpolate_spanwise, List{Value(v.spanwise_y), input_value(skill, "chords"), Value(v.fractions)});

  // The reference values depend only on the Mach number, and the host must return a mapping with
  // reference_pressure, pressure_coefficient_scale and u0.
  const Value defaults =
      call_host(host.compute_pressure_profile_reference_values, List{input_value(skill, "mach_number")});
  if (!defaults.is_map()) {
    throw TypeError(
        fmt::format("compute_pressure_profile_reference_values returned {}, not a mapping", defaults.kind_name()));
  }
  v.reference_pressure = reference_value(defaults.as_map(), "reference_pressure");
  v.pressure_coefficient_scale = reference_value(defaults.as_map(), "pressure_coefficient_scale");
  v.u0 = reference_value(defaults.as_map(), "u0");

  // The four plot bounds are read only after every host call above has returned.
  v.cp_plot_lower_bound = adv_floating(skill, "cp_plot_lower_bound");
  v.cp_plot_upper_bound = adv_floating(skill, "cp_plot_upper_bound");
  v.u_plot_lower_bound = adv_floating(skill, "u_plot_lower_bound");
  v.u_plot_upper_bound = adv_floating(skill, "u_plot_upper_bound");
  // Each scaling is the reciprocal of its reference, e.g. a pressure_coefficient_scale of 0.5
  // gives 2.0, while reference_pressure and u0 stay as the host gave them.
  v.cp_var_scaling = reciprocal(v.pressure_coefficient_scale, "pressure_coefficient_scale");
  v.u_var_scaling = reciprocal(v.u0, "u0");
  return v;
}

std::string plot_line(std::string_view mode_and_options, std::string_view plot_log) {
  // Every plot command runs script_plot_results.py in one mode and ends with log_append's text for
  // the plot log.
  return fmt::format("python script_plot_results.py -mode {}{}", mode_and_options, log_append(plot_log));
}

std::string plot_words(const WingSkill& skill, const Value& list) {
  // The host quotes the values, and the resulting words are joined with spaces.
  return join_words(word_list(call_host(skill.host_functions().quoted_values, List{list})));
}

std::string cp_flow_field_line(const PostRunValues& v, std::string_view mesh_files) {
  return plot_line(fmt::format("wing_plot_flow_field -case_dir . -flow_field Cp -var_lower {} -var_upper {} "
                               "-var_ref {} -var_scaling {}{}",
                               floating_text(v.cp_plot_lower_bound), floating_text(v.cp_plot_upper_bound),
                               command_text(v.reference_pressure), floating_text(v.cp_var_scaling),
                               mesh_file_option(mesh_files)),
                   v.plot_log);
}

std::string u_flow_field_line(const PostRunValues& v, std::string_view mesh_files) {
  return plot_line(fmt::format("wing_plot_flow_field -case_dir . -flow_field U -var_lower {} -var_upper {} "
                               "-var_ref {} -var_scaling {} -field_label \"(|U|-U0)/U0\"{}",
                               floating_text(v.u_plot_lower_bound), floating_text(v.u_plot_upper_bound),
                               command_text(v.u0), floating_text(v.u_var_scaling), mesh_file_option(mesh_files)),
                   v.plot_log);
}

std::string pressure_profile_line(const WingSkill& skill, const PostRunValues& v, std::string_view mesh_file) {
  // The host is asked for the three word lists in this order: chords, stations, fractions.
  const std::string chords = plot_words(skill, v.plot_spanwise_chords);
  const std::string stations = plot_words(skill, v.plot_spanwise_x);
  const std::string fractions = plot_words(skill, Value(v.fractions));
  return plot_line(
      fmt::format("wing_plot_pressure_profile -case_dir . -time_step=-1 -mesh_file {} "
                  "-reference_pressure {} -pressure_coefficient_scale {} -var_lower {} -var_upper {} "
                  "-wing_span={} -spanwise_chords {} -spanwise_x {} -spanwise_fractions {}",
                  mesh_file, command_text(v.reference_pressure), command_text(v.pressure_coefficient_scale),
                  floating_text(v.cp_plot_lower_bound), floating_text(v.cp_plot_upper_bound), command_text(v.wing_span),
                  chords, stations, fractions),
      v.plot_log);
}

List simulation_plot_lines(const WingSkill& skill, const PostRunValues& values, std::string_view run_log) {
  // Five commands in this order: residuals and functions read from run_log, then the Cp and U flow
  // fields, then the pressure profile on VTK/boundary.vtp.
  return List{
      Value(plot_line(fmt::format("general_plot_residual -case_dir . -log_file {}", run_log), values.plot_log)),
      Value(plot_line(fmt::format("general_plot_function -case_dir . -log_file {}", run_log), values.plot_log)),
      Value(cp_flow_field_line(values)),
      Value(u_flow_field_line(values)),
      Value(pressure_profile_line(skill, values, "VTK/boundary.vtp")),
  };
}

void run_post_run_analysis(WingSkill& skill, const PostRunAnalysis& analysis) {
  const PostRunValues values = post_run_values(skill, analysis.plot_log);
  // analysis.commands builds the skill's command list from the values; it runs in the foreground
  // under the label analyze before any figure list is built.
  run_in_foreground(skill, analysis.commands(skill, values), "analyze");

  List figures;
  // Fixed figures are named as paths under the plots folder, not as figure identifiers.
  for (const std::string_view figure : analysis.fixed_figures) figures.emplace_back(join_path(kPlotsFolder, figure));
  // The same host call as the review's required figures, so the viewers expect the figures the
  // review will require.
  const Value suffixes = call_host(skill.host_functions().pressure_profile_plot_suffixes,
                                   List{adv_value(skill, "pressure_profile_fractions")});
  // Called with an empty case name, unlike the review, which passes the case folder's name.
  for (const Value& expected : expected_pressure_profile_figures("", suffixes)) figures.push_back(expected);

  launch_viewers(skill,
                 ViewerLaunch{analysis.gallery_page, std::move(figures), analysis.plot_log, analysis.viewer_files});
}

}  // namespace skyloft::wing
