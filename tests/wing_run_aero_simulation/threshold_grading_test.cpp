/*
 * Tests the number formatting used in grading notes and the ThresholdGrading accumulator.
 * bound_text and measured_text round to six significant digits and pick fixed or exponent form as
 * printf's %g does. ThresholdGrading takes a value, a warning bound, a fail bound and two note
 * formatters per check. It moves from pass to warning to fail and joins note sentences with a
 * space.
 */
#include "wing_run_aero_simulation/threshold_grading.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace skyloft::testing {
namespace {

using wing::bound_text;
using wing::measured_text;
using wing::ThresholdGrading;

// 999999.5 rounds up to 1e+06 and so switches to exponent form, while 9.9999951e-05 rounds to
// 0.0001, whose exponent of -4 keeps fixed form. Negative zero keeps its sign.
TEST(NoteNumbers, RoundToSixSignificantDigits) {
  const std::pair<double, const char*> table[] = {
      {0.001, "0.001"},     {2.0, "2"},
      {1e-05, "1e-05"},     {0.00123456789, "0.00123457"},
      {123456.0, "123456"}, {1234567.0, "1.23457e+06"},
      {999999.5, "1e+06"},  {9.9999951e-05, "0.0001"},
      {0.0, "0"},           {-0.0, "-0"},
  };
  for (const auto& [value, text] : table) {
    EXPECT_EQ(bound_text(value), text) << value;
    EXPECT_EQ(measured_text(Value(value)), text) << value;
  }
  EXPECT_EQ(bound_text(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(measured_text(Value(std::nan(""))), "nan");
  // measured_text takes Values: whole numbers go through the same rounding (1234567 becomes
  // 1.23457e+06), and true prints as 1.
  EXPECT_EQ(measured_text(Value(3)), "3");
  EXPECT_EQ(measured_text(Value(1234567)), "1.23457e+06");
  EXPECT_EQ(measured_text(Value(true)), "1");
}

// Formatters tag a bound with F or W so each test can tell which sentence came from which bound.
std::string fail_at(double bound) { return fmt::format("F{}", bound_text(bound)); }
std::string warn_at(double bound) { return fmt::format("W{}", bound_text(bound)); }

TEST(ThresholdGrading, StartsAsAPassWithoutNote) {
  ThresholdGrading grading;
  grading.upper_bounded(1.0, 2.0, 3.0, fail_at, warn_at);
  grading.lower_bounded(5.0, 4.0, 3.0, fail_at, warn_at);
  EXPECT_EQ(grading.status(), "pass");
  EXPECT_FALSE(grading.has_note());
}

// Reaching a bound is not crossing it: 3.0 equals the upper fail bound 3 but exceeds the warning
// bound 2, so it grades as a warning with note W2.
TEST(ThresholdGrading, ComparisonsAreStrict) {
  ThresholdGrading at_pass;
  at_pass.upper_bounded(2.0, 2.0, 3.0, fail_at, warn_at);
  at_pass.lower_bounded(4.0, 4.0, 3.0, fail_at, warn_at);
  EXPECT_EQ(at_pass.status(), "pass");

  ThresholdGrading at_fail_upper;
  at_fail_upper.upper_bounded(3.0, 2.0, 3.0, fail_at, warn_at);
  EXPECT_EQ(at_fail_upper.status(), "warning");
  EXPECT_EQ(at_fail_upper.note(), "W2");

  ThresholdGrading at_fail_lower;
  at_fail_lower.lower_bounded(3.0, 4.0, 3.0, fail_at, warn_at);
  EXPECT_EQ(at_fail_lower.status(), "warning");
  EXPECT_EQ(at_fail_lower.note(), "W4");
}

// Once the grading has failed, a later warning (3.5 below the lower warning bound 4) adds no
// sentence.
TEST(ThresholdGrading, AFailSuppressesALaterWarning) {
  ThresholdGrading grading;
  grading.upper_bounded(10.0, 2.0, 3.0, fail_at, warn_at);
  grading.lower_bounded(3.5, 4.0, 3.0, fail_at, warn_at);
  EXPECT_EQ(grading.status(), "fail");
  EXPECT_EQ(grading.note(), "F3");
}

// The repeated warning adds nothing, and the later fail appends its sentence after the first
// warning.
TEST(ThresholdGrading, AWarningThenAFailKeepsBothSentencesInOrder) {
  ThresholdGrading grading;
  grading.upper_bounded(2.5, 2.0, 3.0, fail_at, warn_at);
  grading.upper_bounded(2.5, 2.0, 3.0, fail_at, warn_at);
  grading.lower_bounded(1.0, 4.0, 3.0, fail_at, warn_at);
  EXPECT_EQ(grading.status(), "fail");
  EXPECT_EQ(grading.note(), "W2 F3");
}

// Comparisons with NaN are false, so neither a NaN value nor NaN bounds produce a finding.
TEST(ThresholdGrading, ANaNValueOrBoundNeverFinds) {
  const double nan = std::nan("");
  ThresholdGrading grading;
  grading.upper_bounded(nan, 2.0, 3.0, fail_at, warn_at);
  grading.lower_bounded(nan, 4.0, 3.0, fail_at, warn_at);
  grading.upper_bounded(10.0, nan, nan, fail_at, warn_at);
  EXPECT_EQ(grading.status(), "pass");
  EXPECT_FALSE(grading.has_note());
}

}  // namespace
}  // namespace skyloft::testing
