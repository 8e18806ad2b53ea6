#include "wing_run_aero_struct_simulation/number_text.hpp"

#include <unicode/uchar.h>

#include <charconv>
#include <cstdlib>
#include <string>

#include "skyloft/utf8.hpp"
#include "skyloft_wing/unicode_data.hpp"

namespace skyloft::wing {
namespace {

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The text with every non-ASCII decimal digit replaced by its ASCII digit;
// nothing when it holds another non-ASCII character.
std::optional<std::string> ascii_digits(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  CharacterReader reader(text);
  while (!reader.done()) {
    const std::size_t start = reader.position();
    if (reader.skip_ascii() > 0) {
      out.append(text, start, reader.position() - start);
      continue;
    }
    const char32_t cp = reader.next();
    const int digit = unicode_digit_value(cp);
    if (unicode_category(cp) != U_DECIMAL_DIGIT_NUMBER || digit < 0 || digit > 9) return std::nullopt;
    out += static_cast<char>('0' + digit);
  }
  return out;
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Checks the literal's form; from_chars alone would take "inf", "nan" and
// hexadecimal digits, none of which is a decimal literal.
bool float_form(std::string_view s) {
  std::size_t pos = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  std::size_t digits = 0;
  while (pos < s.size() && ascii_digit(s[pos])) ++pos, ++digits;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    while (pos < s.size() && ascii_digit(s[pos])) ++pos, ++digits;
  }
  if (digits == 0) return false;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    const std::size_t exponent_start = pos;
    while (pos < s.size() && ascii_digit(s[pos])) ++pos;
    if (pos == exponent_start) return false;
  }
  return pos == s.size();
}

std::optional<double> read_ascii_float(std::string_view s) {
  if (!float_form(s)) return std::nullopt;
  std::string_view body = s;
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);  // from_chars takes no plus sign
  double value = 0.0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (error == std::errc() && end == body.data() + body.size()) return value;
  // Out of range: strtod rounds to an infinity, zero or a subnormal as a
  // decimal reader should.
  const std::string copy(s);
  return std::strtod(copy.c_str(), nullptr);
}

}  // namespace

std::optional<double> read_float_literal(std::string_view text) {
  if (is_ascii(text)) return read_ascii_float(text);
  const auto ascii = ascii_digits(text);
  if (!ascii) return std::nullopt;
  return read_ascii_float(*ascii);
}

std::optional<std::int64_t> read_whole_literal(std::string_view text) {
  std::optional<std::string> converted;
  if (!is_ascii(text)) {
    converted = ascii_digits(text);
    if (!converted) return std::nullopt;
    text = *converted;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (!ascii_digit(c)) return std::nullopt;
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value)) {
      return std::nullopt;
    }
  }
  return value;
}

}  // namespace skyloft::wing
