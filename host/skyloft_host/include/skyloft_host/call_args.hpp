#pragma once

// Reading the arguments of a host call: each parameter by position or by
// keyword, numbers and lists checked by kind.

#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "skyloft_base/framework.hpp"

namespace skyloft::host {

// The argument at `index`, else the keyword `name`; a TypeError names a
// missing one.  `call` names the function in messages.
const Value& argument(const CallArgs& args, std::size_t index, std::string_view name, std::string_view call);

// Like `argument`, but null when the caller gave neither.
Value optional_argument(const CallArgs& args, std::size_t index, std::string_view name);

// A whole or floating-point number as a double; anything else (truth values
// included) is a TypeError naming `what`.
double number_of(const Value& value, std::string_view what);

// Floating conversion as the skills apply it to settings: a number, or a
// text that spells a plain decimal number (`read_number_text`: blanks around
// it and one leading "+" allowed; no words such as "nan", no hexadecimal forms).
// Anything else is a TypeError, a text that is no number a ValueError.
double floating_of(const Value& value, std::string_view what);

// A list of numbers as doubles; a TypeError names `what` otherwise.
std::vector<double> numbers_of(const Value& value, std::string_view what);

}  // namespace skyloft::host
