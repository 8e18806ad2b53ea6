/*
 * Reads a host function's arguments by position first and then by keyword name, and turns them
 * into numbers. A value of the wrong kind is a TypeError, and number text that cannot be read is a
 * ValueError.
 */
#include "skyloft_host/call_args.hpp"

#include <fmt/format.h>
#include <string>

#include "skyloft/errors.hpp"
#include "skyloft/float_text.hpp"

namespace skyloft::host {

// A positional slot wins over a keyword of the same name; a missing argument is a TypeError naming
// the call, as in "sweep_to_x() missing required argument 'sweeps'".
const Value& argument(const CallArgs& args, std::size_t index, std::string_view name, std::string_view call) {
  if (index < args.positional.size()) return args.positional[index];
  if (const Value* v = args.keywords.find(name)) return *v;
  throw TypeError(fmt::format("{}() missing required argument '{}'", call, name));
}

// Returns a null Value when the argument is given neither way, so absence and an explicit null
// look the same to the caller.
Value optional_argument(const CallArgs& args, std::size_t index, std::string_view name) {
  if (index < args.positional.size()) return args.positional[index];
  if (const Value* v = args.keywords.find(name)) return *v;
  return Value();
}

double number_of(const Value& value, std::string_view what) {
  if (value.is_int()) return static_cast<double>(value.as_int());
  if (value.is_float()) return value.as_float();
  throw TypeError(fmt::format("{} must be a number, not {}", what, value.kind_name()));
}

// Accepts numbers, and also text read through read_number_text. A text it rejects is a ValueError;
// any other kind is a TypeError.
double floating_of(const Value& value, std::string_view what) {
  if (value.is_number()) return number_of(value, what);
  if (!value.is_text()) throw TypeError(fmt::format("{} must be a number, not {}", what, value.kind_name()));
  if (const auto parsed = read_number_text(value.as_text())) return *parsed;
  throw ValueError(fmt::format("{} '{}' is not a number", what, value.as_text()));
}

// Each item must itself be a number: a text such as "3" is refused here, unlike in floating_of. An
// empty list gives an empty vector.
std::vector<double> numbers_of(const Value& value, std::string_view what) {
  if (!value.is_list()) {
    throw TypeError(fmt::format("{} must be a list of numbers, not {}", what, value.kind_name()));
  }
  std::vector<double> out;
  out.reserve(value.as_list().size());
  for (const Value& item : value.as_list()) {
    if (!item.is_number()) {
      throw TypeError(fmt::format("{} must be a list of numbers; it holds a {}", what, item.kind_name()));
    }
    out.push_back(number_of(item, what));
  }
  return out;
}

}  // namespace skyloft::host
