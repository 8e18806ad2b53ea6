/*
 * Implements the eight functions the host lends to skills, and install_host_functions, which
 * registers them under their own names. Each takes a CallArgs and returns a Value, checks its
 * arguments through the call_args helpers, and throws TypeError, ValueError or ZeroDivisionError
 * with messages naming the call. The geometry functions treat a wing as chords or stations joined
 * by span segments, so there is one more chord or station than there are spans or sweeps.
 */
#include "skyloft_host/host_functions.hpp"

#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <numbers>

#include "skyloft/errors.hpp"
#include "skyloft_host/call_args.hpp"
#include "skyloft_host/shell_words.hpp"

namespace skyloft::host {
namespace {

// Matches "auto" in any letter case, such as "Auto" or "AUTO"; the length check turns away
// anything else at once.
bool is_auto(const std::string& text) {
  if (text.size() != 4) return false;
  std::string lower;
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "auto";
}

// Only an integer value passes; a float such as 4.0 is a TypeError.
std::int64_t whole_argument(const Value& value, std::string_view what) {
  if (!value.is_int()) throw TypeError(fmt::format("{} must be a whole number, not {}", what, value.kind_name()));
  return value.as_int();
}

// Sums one trapezoid per span segment, where segment i lies between chords i and i+1. For chords 2
// and 1 with span 4, the area is 0.5·3·4 = 6.
double planform_area(const std::vector<double>& chords, const std::vector<double>& spans) {
  double area = 0.0;
  for (std::size_t i = 0; i < spans.size(); ++i) area += 0.5 * (chords[i] + chords[i + 1]) * spans[i];
  return area;
}

// Adds span·(a²+ab+b²)/3 for each trapezoid and divides by the area. Chords 2 and 1 with span 4
// give 4·7/3 ≈ 9.333, and over area 6 that is ≈ 1.556. The zero-area check comes after the loop.
double mean_aerodynamic_chord(const std::vector<double>& chords, const std::vector<double>& spans, double area) {
  double moment = 0.0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const double a = chords[i];
    const double b = chords[i + 1];
    moment += spans[i] * (a * a + a * b + b * b) / 3.0;
  }
  if (area == 0.0) {
    throw ZeroDivisionError("the planform area is zero, so the mean aerodynamic chord is undefined");
  }
  return moment / area;
}

List floats(const std::vector<double>& values) {
  List out;
  out.reserve(values.size());
  for (const double v : values) out.emplace_back(v);
  return out;
}

}  // namespace

Value quoted_values(const CallArgs& args) {
  const Value& values = argument(args, 0, "values", "quoted_values");
  List words;
  // A null list gives an empty list. Each item is turned into its command text (null becomes None,
  // true becomes True) and then quoted as a shell word; a nested list or mapping is a TypeError.
  if (values.is_null()) return Value(words);
  if (!values.is_list()) throw TypeError(fmt::format("quoted_values expects a list, not {}", values.kind_name()));
  for (const Value& item : values.as_list()) words.emplace_back(shell_word(item_command_text(item)));
  return Value(words);
}

Value resolve_solver_name(const CallArgs& args) {
  constexpr std::string_view call = "resolve_solver_name";
  const Value& requested = argument(args, 0, "solver_name", call);
  const Value& mach = argument(args, 1, "mach_number", call);
  const Value& supersonic = argument(args, 2, "supersonic_solver_name", call);
  const Value& boundary = argument(args, 3, "transonic_mach_boundary", call);
  // A non-empty name other than auto is returned unchanged, and the Mach number and boundary are
  // then never checked. They are read as numbers only otherwise.
  if (requested.is_text() && !requested.as_text().empty() && !is_auto(requested.as_text())) return requested;
  const double m = number_of(mach, "the Mach number");
  const double b = number_of(boundary, "transonic_mach_boundary");
  // At or above the boundary, the supersonic name is returned as given. Below it, Mach under 0.3
  // picks DASimpleFoam and anything else DARhoSimpleFoam, so Mach 0.5 with boundary 0.8 gives
  // DARhoSimpleFoam.
  if (m >= b) return supersonic;
  return Value(m < 0.3 ? "DASimpleFoam" : "DARhoSimpleFoam");
}

Value validate_section_cst_coeffs(const CallArgs& args) {
  constexpr std::string_view call = "validate_section_cst_coeffs";
  const Value& coeffs = argument(args, 0, "cst_coeffs", call);
  const Value& n_value = argument(args, 1, "n_cst_coeffs", call);
  const Value& sections_value = argument(args, 2, "n_sections", call);
  const Value& label_value = argument(args, 3, "label", call);
  // Null coefficients skip validation before the counts are even read.
  if (coeffs.is_null()) return Value();
  const std::int64_t n = whole_argument(n_value, "n_cst_coeffs");
  const std::int64_t sections = whole_argument(sections_value, "the section count");
  const std::string label = label_value.is_text() ? label_value.as_text() : item_command_text(label_value);
  std::int64_t expected = 0;
  // The expected length is 2·n·sections, multiplied with overflow checks so that huge counts give
  // a ValueError instead of wrapping. For example, n 6 and 3 sections expect 36 numbers.
  if (__builtin_mul_overflow(n, sections, &expected) || __builtin_mul_overflow(expected, 2, &expected)) {
    throw ValueError(fmt::format("{} CST coefficients: 2 x {} coefficients x {} sections is beyond any list length.",
                                 label, n, sections));
  }
  // Every rejection names the label, the count expected and what was given.
  const std::string wanted = fmt::format("{} numbers (2 x {} coefficients x {} sections)", expected, n, sections);
  if (!coeffs.is_list()) {
    throw ValueError(
        fmt::format("{} CST coefficients must be a list of {}, got {}.", label, wanted, coeffs.kind_name()));
  }
  const List& items = coeffs.as_list();
  // A negative count makes the expected length negative, which no list length matches, so it is
  // refused here.
  if (static_cast<std::int64_t>(items.size()) != expected) {
    throw ValueError(fmt::format("{} CST coefficients must have {} values (2 x {} coefficients x {} sections), got {}.",
                                 label, expected, n, sections, items.size()));
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_number()) {
      throw ValueError(fmt::format("{} CST coefficients must be {}, got {} values of which item {} is a {}.", label,
                                   wanted, items.size(), i, items[i].kind_name()));
    }
  }
  return Value();
}

Value reference_geometry(const CallArgs& args) {
  constexpr std::string_view call = "reference_geometry";
  const Value& chords_value = argument(args, 0, "chords", call);
  const Value& spans_value = argument(args, 1, "spans", call);
  const Value& area = argument(args, 2, "reference_area", call);
  const Value& length = argument(args, 3, "reference_length", call);
  // When both references are given, they are returned as they are and chords and spans are not
  // read. Otherwise only the missing ones are computed, and a given one is kept.
  if (!area.is_null() && !length.is_null()) return Value(List{area, length});
  const std::vector<double> chords = numbers_of(chords_value, "chords");
  const std::vector<double> spans = numbers_of(spans_value, "spans");
  if (chords.size() != spans.size() + 1) {
    throw ValueError(fmt::format("reference_geometry needs one chord more than spans: got {} chords and {} spans.",
                                 chords.size(), spans.size()));
  }
  const double planform = planform_area(chords, spans);
  Value area_out = area.is_null() ? Value(planform) : area;
  // The mean aerodynamic chord is computed only when the length is missing, so a zero planform
  // area raises only in that case.
  Value length_out = length.is_null() ? Value(mean_aerodynamic_chord(chords, spans, planform)) : length;
  return Value(List{std::move(area_out), std::move(length_out)});
}

Value sweep_to_x(const CallArgs& args) {
  const std::vector<double> stations = numbers_of(argument(args, 0, "stations", "sweep_to_x"), "stations");
  const std::vector<double> sweeps = numbers_of(argument(args, 1, "sweeps", "sweep_to_x"), "sweeps");
  // One sweep is needed per segment between stations. No stations expect no sweeps and give an
  // empty list.
  const std::size_t segments = stations.empty() ? 0 : stations.size() - 1;
  if (sweeps.size() != segments) {
    throw ValueError(fmt::format("sweep_to_x needs one sweep per span segment: got {} stations and {} sweeps.",
                                 stations.size(), sweeps.size()));
  }
  std::vector<double> x;
  if (stations.empty()) return Value(List{});
  x.push_back(0.0);
  for (std::size_t i = 0; i < segments; ++i) {
    // Each x adds the segment's span times the tangent of its sweep in degrees, so stations 0 and
    // 2 with sweep 45 give x of 0 and about 2.
    x.push_back(x.back() + (stations[i + 1] - stations[i]) * std::tan(sweeps[i] * std::numbers::pi / 180.0));
  }
  return Value(floats(x));
}

Value interpolate_spanwise(const CallArgs& args) {
  constexpr std::string_view call = "interpolate_spanwise";
  const std::vector<double> y = numbers_of(argument(args, 0, "stations", call), "stations");
  const std::vector<double> v = numbers_of(argument(args, 1, "values", call), "values");
  const std::vector<double> fractions = numbers_of(argument(args, 2, "fractions", call), "fractions");
  if (y.empty()) throw ValueError("interpolate_spanwise needs at least one station.");
  if (v.size() != y.size()) {
    throw ValueError(fmt::format("interpolate_spanwise needs one value per station: got {} stations and {} values.",
                                 y.size(), v.size()));
  }
  for (std::size_t i = 0; i + 1 < y.size(); ++i) {
    if (y[i + 1] < y[i]) throw ValueError("interpolate_spanwise needs stations that do not decrease.");
  }
  std::vector<double> out;
  for (const double f : fractions) {
    // A fraction scales the last station: 0.5 of stations 0 and 10 is t = 5, and with values 1 and
    // 3 that gives 2. Beyond either end, the end value is held.
    const double t = f * y.back();
    // A NaN fraction fails every comparison below, so it is given NaN here directly.
    if (std::isnan(t)) {
      out.push_back(std::numeric_limits<double>::quiet_NaN());
    } else if (t <= y.front()) {
      out.push_back(v.front());
    } else if (t >= y.back()) {
      out.push_back(v.back());
    } else {
      std::size_t i = 0;
      while (t > y[i + 1]) ++i;  // y[i] < t <= y[i+1], so the segment has a length
      out.push_back(v[i] + (v[i + 1] - v[i]) * (t - y[i]) / (y[i + 1] - y[i]));
    }
  }
  return Value(floats(out));
}

Value compute_pressure_profile_reference_values(const CallArgs& args) {
  const double mach = number_of(argument(args, 0, "mach_number", "compute_pressure_profile_reference_values"),
                                "the Mach number");
  // The speed of sound is sqrt(γRT) and the density is p/(RT), both from the freestream constants.
  // The scale is the dynamic pressure ½ρu0².
  const double speed_of_sound = std::sqrt(kHeatCapacityRatio * kGasConstant * kFreestreamTemperature);
  const double u0 = mach * speed_of_sound;
  const double density = kFreestreamPressure / (kGasConstant * kFreestreamTemperature);
  return Value(Map{
      {"reference_pressure", Value(kFreestreamPressure)},
      {"pressure_coefficient_scale", Value(0.5 * density * u0 * u0)},
      {"u0", Value(u0)},
  });
}

Value pressure_profile_plot_suffixes(const CallArgs& args) {
  const Value& fractions = argument(args, 0, "fractions", "pressure_profile_plot_suffixes");
  if (!fractions.is_list()) {
    throw TypeError(fmt::format("pressure_profile_plot_suffixes expects a list, not {}", fractions.kind_name()));
  }
  List suffixes;
  for (const Value& item : fractions.as_list()) {
    // Halves go to the even neighbour (0.125 gives 12).
    const double percent = std::nearbyint(floating_of(item, "a pressure-profile fraction") * 100.0);
    // A percentage that is not finite or is beyond 1e15 is refused before the cast to long long.
    if (!std::isfinite(percent) || std::fabs(percent) > 1e15) {
      throw ValueError(fmt::format("pressure-profile fraction {} has no figure suffix", item_command_text(item)));
    }
    // The percentage is zero-padded to three characters: 0.05 gives eta005 and 1.0 gives eta100,
    // while -0.05 gives eta-05 because the sign takes a place.
    suffixes.emplace_back(fmt::format("eta{:03d}", static_cast<long long>(percent)));
  }
  return Value(suffixes);
}

// Each function is registered under the same name it uses in its own missing-argument messages.
void install_host_functions(Framework& framework) {
  framework.set_function("quoted_values", quoted_values);
  framework.set_function("resolve_solver_name", resolve_solver_name);
  framework.set_function("validate_section_cst_coeffs", validate_section_cst_coeffs);
  framework.set_function("reference_geometry", reference_geometry);
  framework.set_function("sweep_to_x", sweep_to_x);
  framework.set_function("interpolate_spanwise", interpolate_spanwise);
  framework.set_function("compute_pressure_profile_reference_values", compute_pressure_profile_reference_values);
  framework.set_function("pressure_profile_plot_suffixes", pressure_profile_plot_suffixes);
}

}  // namespace skyloft::host
