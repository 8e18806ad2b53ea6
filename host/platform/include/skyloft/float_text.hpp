#pragma once

// Text forms of double-precision numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skyloft {

// The shortest decimal text that reads back to the same double: positional
// form for zero and for magnitudes in [1e-4, 1e16) with at least one digit
// after the point (5000000.0, 0.0001), exponent form with a sign and at least
// two exponent digits otherwise (1e-05, 1e+16); "-0.0", "inf", "-inf", "nan".
std::string shortest_float_text(double value);

// printf-style "%.<precision>g" (six significant digits by default), with
// "inf", "-inf" and "nan" for the non-finite values.
std::string general_float_text(double value, int precision = 6);

// Reads a whole text as a plain decimal number: an optional "-", digits with
// at most one point, an optional exponent ("e" or "E", an optional sign,
// digits).  Anything else gives nothing.  The nearest double is taken, so a
// number beyond the double range reads as an infinity and one below it as
// zero.
std::optional<double> read_decimal(std::string_view text);

// The number texts that the whole-number and floating conversions of host
// values take: blanks around the text and one leading "+" allowed, then a
// plain decimal number (`read_decimal`) or, for a whole number, digits with
// an optional "-" that fit in 64 bits.  Words such as "nan" and "inf" are no
// numbers.
std::optional<double> read_number_text(std::string_view text);
std::optional<std::int64_t> read_whole_number_text(std::string_view text);

}  // namespace skyloft
