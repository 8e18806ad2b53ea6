#pragma once

// The host functions that loading takes from the framework, bound once per
// load and shared by every skill the loaded module constructs.

#include <memory>

#include "skyloft_base/framework.hpp"

namespace skyloft::wing {

struct HostBindings {
  HostFunction compute_pressure_profile_reference_values;
  HostFunction interpolate_spanwise;
  HostFunction pressure_profile_plot_suffixes;
  HostFunction quoted_values;
  HostFunction reference_geometry;
  HostFunction resolve_solver_name;
  HostFunction sweep_to_x;
  HostFunction validate_section_cst_coeffs;
};

// Takes the ten names the module needs, one at a time in a fixed order
// (`BaseAgent`, `BaseSkill`, then the eight functions alphabetically); the
// first missing name raises an ImportError that names it.
std::shared_ptr<const HostBindings> bind_host(const Framework& framework);

// Calls a bound host function with positional arguments.
Value call_host(const HostFunction& fn, List positional, Map keywords = {});

}  // namespace skyloft::wing
