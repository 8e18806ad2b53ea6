#include "skyloft_host/call_args.hpp"

#include <cctype>
#include <fmt/format.h>
#include <limits>
#include <optional>
#include <string>

#include "skyloft/errors.hpp"
#include "skyloft/float_text.hpp"

namespace skyloft::host {
namespace {

// The text forms the skills' floating conversion takes, so that a bound reads
// the same here as in their reviews: blanks around it, one leading "+",
// inf, infinity and nan in any case, else a plain decimal number (no
// hexadecimal forms, no words).
std::optional<double> decimal_text_value(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  const bool negative = !text.empty() && text.front() == '-';
  std::string word;
  for (const char c : negative ? text.substr(1) : text) {
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (word == "inf" || word == "infinity") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (word == "nan") return std::numeric_limits<double>::quiet_NaN();
  return read_decimal(text);
}

}  // namespace

const Value& argument(const CallArgs& args, std::size_t index, std::string_view name, std::string_view call) {
  if (index < args.positional.size()) return args.positional[index];
  if (const Value* v = args.keywords.find(name)) return *v;
  throw TypeError(fmt::format("{}() missing required argument '{}'", call, name));
}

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

double floating_of(const Value& value, std::string_view what) {
  if (value.is_number()) return number_of(value, what);
  if (!value.is_text()) throw TypeError(fmt::format("{} must be a number, not {}", what, value.kind_name()));
  if (const auto parsed = decimal_text_value(value.as_text())) return *parsed;
  throw ValueError(fmt::format("{} '{}' is not a number", what, value.as_text()));
}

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
