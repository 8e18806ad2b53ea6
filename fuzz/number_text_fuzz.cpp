// Number text on any double: the shortest text reads back to the same double
// and has the documented form; the "g" forms match printf's.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.hpp"
#include "skyloft/float_text.hpp"

// Inputs shorter than a double are skipped. The first eight bytes form the value in host byte
// order. A ninth byte picks a precision of byte%18+1 (200 gives 3); without one the precision is
// 6.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double)) return 0;
  double value = 0.0;
  std::memcpy(&value, data, sizeof value);
  const int precision = size > sizeof(double) ? data[sizeof(double)] % 18 + 1 : 6;

  const std::string shortest = skyloft::shortest_float_text(value);
  if (std::isnan(value)) {
    FUZZ_CHECK(shortest == "nan", "NaN written as %s", shortest.c_str());
  } else {
    const double back = std::strtod(shortest.c_str(), nullptr);
    // The check compares bits rather than using ==, so the sign of a zero must survive the round
    // trip through text.
    FUZZ_CHECK(std::memcmp(&back, &value, sizeof value) == 0, "%.17g written as %s", value, shortest.c_str());
    if (std::isfinite(value)) {
      const double magnitude = std::fabs(value);
      const bool exponent_form = shortest.find('e') != std::string::npos;
      // The exponent form must appear exactly when the magnitude is nonzero and outside [1e-4,
      // 1e16). Zero therefore never uses it.
      FUZZ_CHECK(exponent_form == (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)),
                 "%.17g written as %s", value, shortest.c_str());
      if (exponent_form) {
        const std::size_t e = shortest.find('e');
        // The exponent needs an explicit sign and at least two digits, as in 1e-05.
        FUZZ_CHECK((shortest[e + 1] == '+' || shortest[e + 1] == '-') && shortest.size() - e - 2 >= 2,
                   "exponent of %s", shortest.c_str());
      } else {
        FUZZ_CHECK(shortest.find('.') != std::string::npos, "no point in %s", shortest.c_str());
      }
    }
  }

  const std::string general = skyloft::general_float_text(value, precision);
  if (std::isfinite(value)) {
    char expected[512];
    std::snprintf(expected, sizeof expected, "%.*g", precision, value);
    FUZZ_CHECK(general == expected, "%%.%dg of %.17g: %s, printf %s", precision, value, general.c_str(), expected);
  } else {
    // Non-finite values are compared with the fixed texts nan, inf and -inf. The sign of a NaN is
    // not distinguished.
    FUZZ_CHECK(general == (std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf"), "%s", general.c_str());
  }
  return 0;
}
