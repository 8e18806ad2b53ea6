/*
 * Turns doubles into text and reads decimal texts back as numbers. shortest_float_text takes the
 * shortest round-trip digits that to_chars gives in scientific form and lays them out in
 * positional or exponent notation. general_float_text leaves formatting at a given precision to
 * fmt. read_decimal checks a plain decimal grammar itself, then converts with from_chars or,
 * failing that, strtod. read_number_text and read_whole_number_text first trim blanks and one
 * leading '+' through number_body; a rejected text gives nothing.
 */
#include "skyloft/float_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <fmt/format.h>
#include <system_error>

namespace skyloft {

std::string shortest_float_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // Scientific form of the shortest round-trip digits: "d[.ddd]e[+-]XX".
  char buf[64];
  // Without a precision, to_chars writes the shortest digits that read back as the same double,
  // e.g. 123.45 as "1.2345e+02".
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  const bool negative = sci.front() == '-';
  if (negative) sci.erase(0, 1);
  const auto e_pos = sci.find('e');
  std::string digits = sci.substr(0, e_pos);
  // Sign and point removed, "1.2345e+02" leaves digits 12345 and exponent 2.
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::atoi(sci.c_str() + e_pos + 1);

  std::string out = negative ? "-" : "";
  // Positional form covers exponents -4 to 15; zero ("0e+00") lands here and becomes "0.0".
  if (value == 0.0 || (exponent >= -4 && exponent < 16)) {
    // For example, 0.00012 ("1.2e-04") gives "0.", three zeros and "12".
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      const auto int_len = static_cast<std::size_t>(exponent) + 1;
      // Every digit is whole: 1e15 pads to sixteen digits and keeps ".0", so the text still reads
      // as floating-point.
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        // The digits split after int_len of them: 12345 with exponent 2 gives "123.45".
        out += digits.substr(0, int_len);
        out += '.';
        out += digits.substr(int_len);
      }
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  // The exponent always has a sign and at least two digits: 1.5e-5 reads "1.5e-05", 1e16 "1e+16".
  out += fmt::format("e{}{:02d}", exponent < 0 ? '-' : '+', std::abs(exponent));
  return out;
}

std::string general_float_text(double value, int precision) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return fmt::format("{:.{}g}", value, precision);
}

std::optional<double> read_decimal(std::string_view text) {
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::size_t pos = 0;
  // Accepted: optional '-', digits with at most one point, optional exponent with digits; blanks
  // and '+' are left to number_body.
  if (pos < text.size() && text[pos] == '-') ++pos;
  std::size_t mantissa_digits = 0;
  bool point = false;
  for (; pos < text.size(); ++pos) {
    if (digit(text[pos])) {
      ++mantissa_digits;
    } else if (text[pos] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A bare "-" or "." has no digits.
  if (mantissa_digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t exponent_start = pos;
    while (pos < text.size() && digit(text[pos])) ++pos;
    // "1e" or "1e+" has no exponent digits.
    if (pos == exponent_start) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  // from_chars rounds correctly without a copy of the text; beyond the double
  // range it gives no value, and strtod, which saturates to an infinity or to
  // a signed zero, settles those rare texts.  The text was checked above, so
  // neither hexadecimal forms nor words reach either of them.
  double value = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return value;
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

namespace {

// The text without blanks around it and without one leading "+"; nothing
// when a second sign follows that "+".
std::optional<std::string_view> number_body(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // "+-1" is refused rather than read as -1.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  return text;
}

}  // namespace

std::optional<double> read_number_text(std::string_view text) {
  const auto body = number_body(text);
  if (!body) return std::nullopt;
  return read_decimal(*body);
}

std::optional<std::int64_t> read_whole_number_text(std::string_view text) {
  const auto body = number_body(text);
  if (!body || body->empty()) return std::nullopt;
  std::int64_t value = 0;
  // from_chars takes an optional '-', digits and the int64 range only: "1.0" stops early and an
  // oversized number reports out of range, both giving nothing.
  const auto res = std::from_chars(body->data(), body->data() + body->size(), value);
  if (res.ec != std::errc() || res.ptr != body->data() + body->size()) return std::nullopt;
  return value;
}

}  // namespace skyloft
