/*
 * Reads named inputs and advanced settings from a skill and converts them to int64 or double,
 * raising errors that name what was read. A failed lookup raises a KeyError or TypeError, and a
 * failed conversion raises a ConversionError through cannot_convert. The input_ and adv_ helpers
 * pair a lookup with its label, so messages read "input 'x': cannot convert ...".
 */
#include "wing_generate_cfd_mesh/value_conversions.hpp"

#include <cmath>
#include <fmt/format.h>
#include <string>

#include "skyloft/errors.hpp"
#include "skyloft/float_text.hpp"

namespace skyloft::wing {
namespace {

// A text is shown in quotes and any other kind by its kind name. So the text "4k" for input chords
// gives "input 'chords': cannot convert '4k' to int".
[[noreturn]] void cannot_convert(const Value& value, std::string_view what, std::string_view target) {
  std::string shown = value.is_text() ? fmt::format("'{}'", value.as_text()) : std::string(value.kind_name());
  // A float fails only by its value (nan, inf, beyond the int64 range), so show it.
  if (value.is_float()) shown += fmt::format(" {}", shortest_float_text(value.as_float()));
  throw ConversionError(fmt::format("{}: cannot convert {} to {}", what, shown, target));
}

}  // namespace

std::int64_t to_whole(const Value& value, std::string_view what) {
  switch (value.kind()) {
    case Kind::Int: return value.as_int();
    case Kind::Float: {
      const double d = value.as_float();
      // Every double in [-2^63, 2^63) truncates to an int64; outside, the
      // cast would be undefined.
      constexpr double kTwoTo63 = 9223372036854775808.0;
      // For example, 1e19 is rejected, while -2^63 itself is kept because the lower bound is
      // inclusive.
      if (!std::isfinite(d) || d >= kTwoTo63 || d < -kTwoTo63) cannot_convert(value, what, "int");
      // Truncation goes toward zero, so -2.7 gives -2.
      return static_cast<std::int64_t>(std::trunc(d));
    }
    case Kind::Text: {
      const auto number = read_whole_number_text(value.as_text());
      if (!number) cannot_convert(value, what, "int");
      return *number;
    }
    // Null, bool, list and map all fail here; a bool is not taken as a number.
    default: cannot_convert(value, what, "int");
  }
}

double to_floating(const Value& value, std::string_view what) {
  switch (value.kind()) {
    case Kind::Float: return value.as_float();
    // An int64 beyond 2^53 in magnitude may round to the nearest double.
    case Kind::Int: return static_cast<double>(value.as_int());
    case Kind::Text: {
      const auto number = read_number_text(value.as_text());
      if (!number) cannot_convert(value, what, "float");
      return *number;
    }
    default: cannot_convert(value, what, "float");
  }
}

std::string input_label(std::string_view name) { return fmt::format("input '{}'", name); }
std::string adv_label(std::string_view name) { return fmt::format("advanced setting '{}'", name); }

const Value& input_value(const BaseSkill& skill, std::string_view name) {
  if (const Value* v = skill.inputs.find(name)) return *v;
  throw KeyError(fmt::format("input '{}' is missing", name));
}

const Value& adv_value(const BaseSkill& skill, std::string_view name) {
  const Value* entry = skill.adv_params.find(name);
  if (entry == nullptr) throw KeyError(fmt::format("advanced setting '{}' is missing", name));
  // A null "value" is returned as is, so each caller decides what null means; the mesh sizing
  // code, for instance, treats null as unset.
  if (!entry->is_map()) {
    throw TypeError(fmt::format("advanced setting '{}' is not a mapping with a \"value\"", name));
  }
  const Value* value = entry->as_map().find("value");
  if (value == nullptr) throw KeyError(fmt::format("advanced setting '{}' has no \"value\"", name));
  return *value;
}

// A lookup error is raised before any conversion is tried.
std::int64_t input_whole(const BaseSkill& skill, std::string_view name) {
  return to_whole(input_value(skill, name), input_label(name));
}

double input_floating(const BaseSkill& skill, std::string_view name) {
  return to_floating(input_value(skill, name), input_label(name));
}

std::int64_t adv_whole(const BaseSkill& skill, std::string_view name) {
  return to_whole(adv_value(skill, name), adv_label(name));
}

double adv_floating(const BaseSkill& skill, std::string_view name) {
  return to_floating(adv_value(skill, name), adv_label(name));
}

}  // namespace skyloft::wing
