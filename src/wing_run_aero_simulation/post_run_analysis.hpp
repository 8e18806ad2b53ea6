#pragma once

// The analyze frame of the solver skills: spanwise stations of the pressure
// profiles, total wing span, reference values and field scalings, the plot
// and metrics commands run in the foreground, then the figure gallery (the
// skill's fixed figures and one pressure-profile figure per suffix) and the
// 3-D viewer.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// Total wing span: the spans through floating conversion, added in order
// from the whole number zero; so an empty list gives the whole number 0.
Value total_wing_span(const Value& spans);

// The values the plot commands are built from, in the order they are obtained.
struct PostRunValues {
  std::string plot_log;
  List fractions;  // floating conversion of each pressure_profile_fractions entry
  List spanwise_y;
  Value wing_span;
  Value spanwise_x;
  Value plot_spanwise_x;
  Value plot_spanwise_chords;
  Value reference_pressure;
  Value pressure_coefficient_scale;
  Value u0;
  double cp_plot_lower_bound = 0.0;
  double cp_plot_upper_bound = 0.0;
  double u_plot_lower_bound = 0.0;
  double u_plot_upper_bound = 0.0;
  double cp_var_scaling = 0.0;
  double u_var_scaling = 0.0;
};

// Reads the inputs and settings and asks the host's spanwise and reference
// functions; a zero scale or u0 raises "float division by zero".
PostRunValues post_run_values(WingSkill& skill, std::string plot_log);

// "python script_plot_results.py -mode " + mode and options + " >> LOG 2>&1".
std::string plot_line(std::string_view mode_and_options, std::string_view plot_log);

// The words the host's quoted_values makes of a list, joined with one blank.
std::string plot_words(const WingSkill& skill, const Value& list);

// The Cp and U flow-field plots.  The optimizations plot their baseline and
// optimized surfaces, named after " -mesh_file" at the end of the options;
// the simulations name no surface there (empty `mesh_files`).
std::string cp_flow_field_line(const PostRunValues& values, std::string_view mesh_files = {});
std::string u_flow_field_line(const PostRunValues& values, std::string_view mesh_files = {});

// The pressure-profile plot on `mesh_file` (one surface, or the baseline and
// optimized ones separated by a blank).
std::string pressure_profile_line(const WingSkill& skill, const PostRunValues& values, std::string_view mesh_file);

// The simulations' five plot lines, in this order: the residual and
// function histories of `run_log`, the Cp and U flow fields, and the
// pressure profiles on VTK/boundary.vtp.
List simulation_plot_lines(const WingSkill& skill, const PostRunValues& values, std::string_view run_log);

struct PostRunAnalysis {
  std::string plot_log;
  // Plot lines and metrics command(s), in the order they run.
  std::function<List(const WingSkill& skill, const PostRunValues& values)> commands;
  std::string gallery_page;
  std::vector<std::string_view> fixed_figures;  // file names under plots/, gallery order
  List viewer_files;
};

void run_post_run_analysis(WingSkill& skill, const PostRunAnalysis& analysis);

}  // namespace skyloft::wing
