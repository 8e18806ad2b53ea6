// The coupled-log analysis operations of run-aero-struct-simulation and how
// a host calls them by name.

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft/path_text.hpp"
#include "wing_run_aero_struct_simulation/aero_struct_log.hpp"
#include "wing_run_aero_struct_simulation/aero_struct_metrics.hpp"
#include "wing_run_aero_struct_simulation/coupling_tolerances.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation.hpp"

namespace skyloft::wing {

// A thin member wrapper, so the host can call the free function by name and
// build_aero_struct_metrics can reach it through this object.
Value WingRunAeroStructSimulation::_orders_above_tol(const Value& value, const Value& tol) const {
  return orders_above_tol(value, tol);
}

Value WingRunAeroStructSimulation::_parse_nlbgs_tolerances(const Value& script_file) const {
  return parse_nlbgs_tolerances(script_file);
}

Value WingRunAeroStructSimulation::parse_aero_struct_log(const Value& log_file) const {
  if (!log_file.is_text()) {
    throw TypeError(fmt::format("log_file must be a text path, not {}", log_file.kind_name()));
  }
  // A non-text argument fails naming its kind; a text path then goes through
  // require_path_without_nul, labelled log_file, before parse_aero_struct_file reads it.
  require_path_without_nul(log_file.as_text(), "log_file");
  return parse_aero_struct_file(log_file.as_text());
}

Value WingRunAeroStructSimulation::build_aero_struct_metrics(const Value& data, const Value& script_file,
                                                             const Value& nlbgs_rel_tol,
                                                             const Value& nlbgs_abs_tol) const {
  // Tolerance parsing and the orders computation are passed in as callbacks bound to this object,
  // so the metrics builder goes through these member operations.
  return wing::build_aero_struct_metrics(
      data, script_file, nlbgs_rel_tol, nlbgs_abs_tol,
      [this](const Value& script) { return _parse_nlbgs_tolerances(script); },
      [this](const Value& value, const Value& tol) { return _orders_above_tol(value, tol); });
}

// Registers each operation under its name with its parameter list, each entry pairing a name with
// std::nullopt or a default Value; every lambda reads the host's argument list by position in that
// declared order.
void WingRunAeroStructSimulation::offer_log_analysis() {
  offer_operation("_orders_above_tol", {{"value", std::nullopt}, {"tol", std::nullopt}},
                  [this](const List& a) { return _orders_above_tol(a[0], a[1]); });
  offer_operation("_parse_nlbgs_tolerances", {{"script_file", std::nullopt}},
                  [this](const List& a) { return _parse_nlbgs_tolerances(a[0]); });
  offer_operation("parse_aero_struct_log", {{"log_file", std::nullopt}},
                  [this](const List& a) { return parse_aero_struct_log(a[0]); });
  // script_file defaults to kCoupledDriverScript as text and both tolerances default to a null
  // Value; the lambda passes a[0] to a[3] in this order.
  offer_operation("build_aero_struct_metrics",
                  {{"data", std::nullopt},
                   {"script_file", Value(std::string(kCoupledDriverScript))},
                   {"nlbgs_rel_tol", Value()},
                   {"nlbgs_abs_tol", Value()}},
                  [this](const List& a) { return build_aero_struct_metrics(a[0], a[1], a[2], a[3]); });
}

}  // namespace skyloft::wing
