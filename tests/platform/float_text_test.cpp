/*
 * Tests three conversions between doubles and text. shortest_float_text writes the fewest digits
 * that read back to the same double, positional from 1e-4 up to below 1e16 and with an exponent
 * outside that range; general_float_text matches printf's %g in every case shown, at six
 * significant digits unless another precision is passed; read_decimal accepts only plain decimal
 * literals and gives an empty optional for anything else.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skyloft/float_text.hpp"

namespace skyloft {
namespace {

// Infinities and NaN are shared by the shortest and general cases.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TextCase {
  double value;
  const char* text;
};

// The bounds are inclusive below and exclusive above: 0.0001 stays positional, whole numbers keep
// ".0", and -0.0 keeps its sign.
TEST(ShortestFloatText, PositionalBetweenOneTenThousandthAnd1e16) {
  const TextCase cases[] = {
      {5000000.0, "5000000.0"},
      {50.0, "50.0"},
      {0.1, "0.1"},
      {0.0001, "0.0001"},
      {0.25, "0.25"},
      {-3.5, "-3.5"},
      {1234567890123456.0, "1234567890123456.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortest_float_text(c.value), c.text) << c.text;
}

// 9.999e-05 lies just below 1e-4 and so takes the exponent form; exponents always have a sign and
// at least two digits.
TEST(ShortestFloatText, ExponentFormOutsideThatRange) {
  const TextCase cases[] = {
      {1e-05, "1e-05"},
      {2.5e-07, "2.5e-07"},
      {9.999e-05, "9.999e-05"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {-1e100, "-1e+100"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortest_float_text(c.value), c.text) << c.text;
}

TEST(ShortestFloatText, NonFinite) {
  EXPECT_EQ(shortest_float_text(kInf), "inf");
  EXPECT_EQ(shortest_float_text(-kInf), "-inf");
  EXPECT_EQ(shortest_float_text(kNaN), "nan");
}

// Rounding comes before the choice of form: 999999.5 rounds to 1e+06 at six digits and takes an
// exponent since 6 is not below the precision, while 9.9999951e-05 rounds to 1e-04 and stays
// positional.
TEST(GeneralFloatText, SixSignificantDigits) {
  const TextCase cases[] = {
      {0.001, "0.001"},
      {2.0, "2"},
      {1e-05, "1e-05"},
      {0.001234567, "0.00123457"},
      {123456.0, "123456"},
      {1234567.0, "1.23457e+06"},
      {999999.5, "1e+06"},
      {9.9999951e-05, "0.0001"},
      {0.5, "0.5"},
      {-0.0, "-0"},
      {0.0, "0"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {kNaN, "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(general_float_text(c.value), c.text) << c.text;
}

TEST(GeneralFloatText, OtherPrecisions) {
  EXPECT_EQ(general_float_text(3.14159265, 3), "3.14");
  EXPECT_EQ(general_float_text(0.000123456789, 10), "0.000123456789");
}

// Needs a digit on at least one side of the point and after any exponent sign; a leading '+',
// surrounding spaces, hex and the words inf and nan are refused.
TEST(ReadDecimal, PlainDecimalTextsOnly) {
  EXPECT_EQ(read_decimal("1.5"), 1.5);
  EXPECT_EQ(read_decimal("-2"), -2.0);
  EXPECT_EQ(read_decimal(".5"), 0.5);
  EXPECT_EQ(read_decimal("5."), 5.0);
  EXPECT_EQ(read_decimal("1E3"), 1000.0);
  EXPECT_EQ(read_decimal("2.5e-07"), 2.5e-07);
  for (const char* text : {"", "-", ".", "e5", "1e", "1e+", "0x10", "1.2.3", " 1", "1 ", "+1", "--1", "inf", "nan"}) {
    EXPECT_FALSE(read_decimal(text).has_value()) << text;
  }
}

// Values beyond the range become infinity or a signed zero instead of failing; a zero mantissa
// stays zero whatever its exponent.
TEST(ReadDecimal, BeyondTheDoubleRangeSaturates) {
  EXPECT_EQ(read_decimal("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(read_decimal("-1e400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(read_decimal("1e-400"), 0.0);
  EXPECT_TRUE(std::signbit(*read_decimal("-1e-400")));
  EXPECT_EQ(read_decimal("0.000e999"), 0.0);
}

}  // namespace
}  // namespace skyloft
