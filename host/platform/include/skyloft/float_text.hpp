#pragma once

// Text forms of double-precision numbers.

#include <string>

namespace skyloft {

// The shortest decimal text that reads back to the same double: positional
// form for zero and for magnitudes in [1e-4, 1e16) with at least one digit
// after the point (5000000.0, 0.0001), exponent form with a sign and at least
// two exponent digits otherwise (1e-05, 1e+16); "-0.0", "inf", "-inf", "nan".
std::string shortest_float_text(double value);

// printf-style "%.<precision>g" (six significant digits by default), with
// "inf", "-inf" and "nan" for the non-finite values.
std::string general_float_text(double value, int precision = 6);

}  // namespace skyloft
