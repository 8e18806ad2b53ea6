#pragma once

// Answers of a quiet host to the host functions the solver skills call,
// for fixtures of their phase tests.

#include "recording_host.hpp"

namespace skyloft::testing {

// resolve_solver_name picks DASimpleFoam; reference_geometry gives area 1.5
// and length 0.75; sweep_to_x gives stations 0.0 and 0.5; interpolate_spanwise
// scales each fraction by the last of the values it is given (enough to tell
// its two calls apart); the reference values are 101325.0, 0.5 and `u0`; the
// pressure-profile suffixes are "25" and "75".
inline void answer_as_quiet_solver_host(RecordingHost& host, double u0) {
  host.returns("resolve_solver_name", Value("DASimpleFoam"));
  host.returns("reference_geometry", Value(List{Value(1.5), Value(0.75)}));
  host.returns("sweep_to_x", Value(List{Value(0.0), Value(0.5)}));
  host.on("interpolate_spanwise", [](const CallArgs& args) {
    List out;
    const double scale = args.positional.at(1).as_list().back().numeric();
    for (const Value& f : args.positional.at(2).as_list()) out.emplace_back(f.numeric() * scale);
    return Value(out);
  });
  host.returns("compute_pressure_profile_reference_values",
               Value(Map{{"reference_pressure", Value(101325.0)},
                         {"pressure_coefficient_scale", Value(0.5)},
                         {"u0", Value(u0)}}));
  host.returns("pressure_profile_plot_suffixes", Value(List{Value("25"), Value("75")}));
}

}  // namespace skyloft::testing
