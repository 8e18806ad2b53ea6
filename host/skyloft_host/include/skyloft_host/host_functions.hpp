#pragma once

// The eight host functions that a module binds at load.  Each takes its
// arguments positionally or by keyword (the names below) and raises a
// TypeError for a value of the wrong kind; truth values are never numbers.
//
//   quoted_values(values)
//   resolve_solver_name(solver_name, mach_number, supersonic_solver_name, transonic_mach_boundary)
//   validate_section_cst_coeffs(cst_coeffs, n_cst_coeffs, n_sections, label)
//   reference_geometry(chords, spans, reference_area, reference_length)
//   sweep_to_x(stations, sweeps)
//   interpolate_spanwise(stations, values, fractions)
//   compute_pressure_profile_reference_values(mach_number)
//   pressure_profile_plot_suffixes(fractions)

#include "skyloft/value.hpp"
#include "skyloft_base/framework.hpp"

namespace skyloft::host {

// Freestream state of the pressure-profile reference values.
inline constexpr double kFreestreamPressure = 101325.0;  // Pa
inline constexpr double kFreestreamTemperature = 300.0;  // K
inline constexpr double kHeatCapacityRatio = 1.4;
inline constexpr double kGasConstant = 287.0;  // J/(kg K)

Value quoted_values(const CallArgs& args);
Value resolve_solver_name(const CallArgs& args);
Value validate_section_cst_coeffs(const CallArgs& args);
Value reference_geometry(const CallArgs& args);
Value sweep_to_x(const CallArgs& args);
Value interpolate_spanwise(const CallArgs& args);
Value compute_pressure_profile_reference_values(const CallArgs& args);
Value pressure_profile_plot_suffixes(const CallArgs& args);

// Puts all eight into the framework.  A module binds them when it loads, so
// this comes before `load_module`.
void install_host_functions(Framework& framework);

}  // namespace skyloft::host
