/*
 * Finds the rtol and atol that a coupled solver script passes to NonlinearBlockGS, and measures in
 * orders of magnitude how far a residual lies above a tolerance. parse_nlbgs_tolerances reads the
 * script with read_log_text and hands the text to nlbgs_tolerances_in. That function runs one
 * pattern per keyword and turns the first capture into a number with read_float_literal.
 * orders_above_tol gives null for missing or non-positive input and a logarithmic distance
 * otherwise.
 */
#include "wing_run_aero_struct_simulation/coupling_tolerances.hpp"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "skyloft/errors.hpp"
#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_run_aero_struct_simulation/log_pattern.hpp"
#include "wing_run_aero_struct_simulation/log_text.hpp"
#include "wing_run_aero_struct_simulation/number_text.hpp"

namespace skyloft::wing {
namespace {

Value first_tolerance(std::string_view text, const Pattern& pattern, std::string_view keyword) {
  PatternMatch found;
  if (!pattern.match(text, 0, found)) return Value();
  // The pattern's only group is not optional, so a successful match always sets it.
  const std::string_view number = *found.group(1);
  const auto value = read_float_literal(number);
  if (!value) {
    // The captured class also takes runs such as "1e-3.2" or "--", which read_float_literal
    // rejects, so those fail here rather than reading as null.
    throw ValueError(fmt::format("malformed number '{}' for {} in the coupled solver script", number, keyword));
  }
  return Value(*value);
}

double comparable(const Value& v, std::string_view name) {
  if (!v.is_number()) {
    throw TypeError(fmt::format("{} must be a number or null, not {}", name, v.kind_name()));
  }
  return v.numeric();
}

}  // namespace

Value nlbgs_tolerances_in(std::string_view script_text) {
  // Static, so each pattern is compiled once and reused for every script.
  static const Pattern rtol(R"(NonlinearBlockGS\s*\([^)]*rtol\s*=\s*([\d.eE+\-]+))", kPlain);
  static const Pattern atol(R"(NonlinearBlockGS\s*\([^)]*atol\s*=\s*([\d.eE+\-]+))", kPlain);
  return Value(List{first_tolerance(script_text, rtol, "rtol"), first_tolerance(script_text, atol, "atol")});
}

Value parse_nlbgs_tolerances(const Value& script_file) {
  if (!script_file.is_text()) {
    throw TypeError(fmt::format("script_file must be a text path, not {}", script_file.kind_name()));
  }
  const std::string& path = script_file.as_text();
  // A missing script is not an error: both tolerances come back null, the same as a script that
  // sets neither.
  if (!is_regular_file(path)) return Value(List{Value(), Value()});
  const LogText text = read_log_text(path);
  return nlbgs_tolerances_in(text.view());
}

Value orders_above_tol(const Value& value, const Value& tol) {
  if (value.is_null() || tol.is_null()) return Value();
  const double v = comparable(value, "value");
  // The type of tol is only checked once value is positive, so a non-positive value with a
  // non-numeric tol gives null, not a TypeError.
  if (v <= 0.0) return Value();
  const double t = comparable(tol, "tol");
  if (t <= 0.0) return Value();
  const double quotient = v / t;
  // Both positive here; a quotient of zero or infinity from two finite
  // values (or a finite one against an infinite tolerance) only lost range.
  if ((quotient == 0.0 || std::isinf(quotient)) && !(std::isinf(v) && std::isinf(t))) {
    // For example, v = 1e300 and t = 1e-10 overflow the quotient to infinity, and the difference
    // of logarithms gives 300 - (-10) = 310.
    return Value(std::log10(v) - std::log10(t));
  }
  return Value(std::log10(quotient));
}

}  // namespace skyloft::wing
