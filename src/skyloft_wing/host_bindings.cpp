/*
 * Checks that the framework provides both base classes, then binds the module's host functions
 * into one shared, read-only record, and forwards calls to those functions with packed positional
 * and keyword arguments.
 */
#include "skyloft_wing/host_bindings.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"

namespace skyloft::wing {
namespace {

// A missing class raises an ImportError worded as a failed import from skyloft_base, naming only
// that class.
void require_class(const Framework& framework, std::string_view name) {
  if (!framework.provides(name)) {
    throw ImportError(fmt::format("cannot import name '{}' from 'skyloft_base'", name));
  }
}

}  // namespace

std::shared_ptr<const HostBindings> bind_host(const Framework& framework) {
  // Both classes are checked before any function is looked up, BaseAgent first.
  require_class(framework, "BaseAgent");
  require_class(framework, "BaseSkill");
  auto bound = std::make_shared<HostBindings>();
  bound->compute_pressure_profile_reference_values = framework.function("compute_pressure_profile_reference_values");
  bound->interpolate_spanwise = framework.function("interpolate_spanwise");
  bound->pressure_profile_plot_suffixes = framework.function("pressure_profile_plot_suffixes");
  bound->quoted_values = framework.function("quoted_values");
  bound->reference_geometry = framework.function("reference_geometry");
  bound->resolve_solver_name = framework.function("resolve_solver_name");
  bound->sweep_to_x = framework.function("sweep_to_x");
  bound->validate_section_cst_coeffs = framework.function("validate_section_cst_coeffs");
  return bound;
}

Value call_host(const HostFunction& fn, List positional, Map keywords) {
  return fn(CallArgs{std::move(positional), std::move(keywords)});
}

}  // namespace skyloft::wing
