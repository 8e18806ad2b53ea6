/*
 * Scripts fixed answers for the host functions that the solver skills call, so phase tests get
 * deterministic numbers without a real host.
 */
#include "solver_host_answers.hpp"

namespace skyloft::testing {

void answer_as_solver_host(RecordingHost& host) {
  host.returns("resolve_solver_name", Value("DASimpleFoam"));
  host.returns("reference_geometry", Value(List{Value(1.5), Value(0.75)}));
  host.returns("sweep_to_x", Value(List{Value(0.0), Value(0.5)}));
  host.on("interpolate_spanwise", [](const CallArgs& args) {
    // Stations at the fractions: enough to tell the two interpolations apart.
    List out;
    // The scale is the last element of the second positional list. A list ending in 0.5 with
    // fractions [0.25, 0.75] answers [0.125, 0.375].
    const double scale = args.positional.at(1).as_list().back().numeric();
    for (const Value& f : args.positional.at(2).as_list()) out.emplace_back(f.numeric() * scale);
    return Value(out);
  });
  host.returns("compute_pressure_profile_reference_values", Value(Map{{"reference_pressure", Value(101325.0)},
                                                                      {"pressure_coefficient_scale", Value(0.5)},
                                                                      {"u0", Value(68.0)}}));
  host.returns("pressure_profile_plot_suffixes", Value(List{Value("25"), Value("75")}));
}

}  // namespace skyloft::testing
