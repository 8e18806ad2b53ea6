#pragma once

// Reading the host's values: inputs and advanced settings by name, and the
// whole-number and floating conversions the phases apply to them.

#include <cstdint>
#include <string>
#include <string_view>

#include "skyloft/value.hpp"
#include "skyloft_base/base_skill.hpp"

namespace skyloft::wing {

// Whole-number conversion: a whole number unchanged, a floating-point number
// truncated toward zero, a text holding a decimal whole number (blanks
// around it allowed).  Anything else raises a ConversionError naming `what`.
std::int64_t to_whole(const Value& value, std::string_view what);

// Floating conversion: a floating-point number unchanged, a whole number
// widened, a text holding a decimal number (blanks around it allowed).
double to_floating(const Value& value, std::string_view what);

// How conversion failures name what was converted: "input 'x'" and
// "advanced setting 'x'".
std::string input_label(std::string_view name);
std::string adv_label(std::string_view name);

// The input of that name; a KeyError names a missing one.
const Value& input_value(const BaseSkill& skill, std::string_view name);

// The "value" of the advanced setting of that name; a KeyError names a
// missing setting or a setting without "value".  No fallback, ever.
const Value& adv_value(const BaseSkill& skill, std::string_view name);

std::int64_t input_whole(const BaseSkill& skill, std::string_view name);
double input_floating(const BaseSkill& skill, std::string_view name);
std::int64_t adv_whole(const BaseSkill& skill, std::string_view name);
double adv_floating(const BaseSkill& skill, std::string_view name);

}  // namespace skyloft::wing
