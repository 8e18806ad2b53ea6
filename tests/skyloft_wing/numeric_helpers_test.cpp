/*
 * Checks the wing module's numeric helpers on Value lists. _spans_to_y turns span lengths into
 * cumulative float stations that start at 0.0. _mean gives a float mean or null. _std gives a
 * sample standard deviation or null. Expected results are built with floats and compared by exact
 * Value equality, so an int where a float is expected fails.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "skyloft/errors.hpp"
#include "skyloft_wing/numeric_helpers.hpp"

namespace skyloft::wing {
namespace {

// Makes every item a float Value, so a helper that returns whole numbers as ints would not match.
Value floats(std::initializer_list<double> items) {
  List out;
  for (const double d : items) out.emplace_back(d);
  return Value(out);
}

TEST(SpansToY, CumulativeStationsFromTheRoot) {
  EXPECT_EQ(Value(_spans_to_y(floats({3.0}))), floats({0.0, 3.0}));
  // Ints and floats mix: 0, 0+1.5=1.5, 1.5+2=3.5, 3.5+0.25=3.75; N spans give N+1 stations.
  EXPECT_EQ(Value(_spans_to_y(Value(List{Value(1.5), Value(2), Value(0.25)}))), floats({0.0, 1.5, 3.5, 3.75}));
  // Double-precision sums, added in order.
  EXPECT_EQ(Value(_spans_to_y(floats({0.1, 0.2}))), floats({0.0, 0.1, 0.30000000000000004}));
  // An empty list still gives the root station alone.
  EXPECT_EQ(Value(_spans_to_y(Value(List{}))), floats({0.0}));
}

TEST(SpansToY, StationsAreFloatingPointEvenForWholeSpans) {
  const List stations = _spans_to_y(Value(List{Value(2), Value(3)}));
  ASSERT_EQ(stations.size(), 3U);
  for (const Value& y : stations) EXPECT_TRUE(y.is_float());
  EXPECT_EQ(stations[2], Value(5.0));
}

TEST(SpansToY, TextSpanHoldingANumberIsRead) {
  // Text holding a number is read, with surrounding spaces ignored: "2.5" then " 1 " give 2.5 and
  // 3.5.
  EXPECT_EQ(Value(_spans_to_y(Value(List{Value("2.5"), Value(" 1 ")}))), floats({0.0, 2.5, 3.5}));
}

TEST(SpansToY, NoneOrAnUnconvertibleSpanFails) {
  // Each of these throws TypeError: null instead of a list, a null item, text that is not a
  // number, and a nested list.
  EXPECT_THROW(_spans_to_y(Value()), TypeError);
  EXPECT_THROW(_spans_to_y(Value(List{Value(1.0), Value()})), TypeError);
  EXPECT_THROW(_spans_to_y(Value(List{Value("wide")})), TypeError);
  EXPECT_THROW(_spans_to_y(Value(List{Value(List{Value(1.0)})})), TypeError);
}

TEST(SpansToY, LeavesItsArgumentUnchanged) {
  const Value spans(List{Value(1), Value("2")});
  const Value copy = spans;
  (void)_spans_to_y(spans);
  EXPECT_EQ(spans, copy);
}

TEST(Mean, FloatingPointMeanOrNone) {
  EXPECT_EQ(_mean(floats({1.0, 2.0, 3.0, 4.0})), Value(2.5));
  // A single int item gives its value as a float.
  EXPECT_EQ(_mean(Value(List{Value(4)})), Value(4.0));
  EXPECT_EQ(_mean(Value(List{Value(1), Value(2)})), Value(1.5));
  // An empty list and null both give null rather than throwing.
  EXPECT_TRUE(_mean(Value(List{})).is_null());
  EXPECT_TRUE(_mean(Value()).is_null());
}

TEST(Mean, NonNumericItemFails) {
  // Unlike _spans_to_y, _mean does not convert the text "2"; it throws.
  EXPECT_THROW(_mean(Value(List{Value(1.0), Value("2")})), TypeError);
  EXPECT_THROW(_mean(Value(List{Value(1.0), Value()})), TypeError);
}

TEST(Std, SampleStandardDeviation) {
  // Divisor n-1: sqrt(5/3), not sqrt(5/4) = 1.118033988749895.
  EXPECT_EQ(_std(floats({1.0, 2.0, 3.0, 4.0})), Value(1.2909944487358056));
  // Int items give the same float result as the float items above.
  EXPECT_EQ(_std(Value(List{Value(1), Value(2), Value(3), Value(4)})), Value(1.2909944487358056));
  EXPECT_EQ(_std(floats({1.0, 2.0})), Value(0.7071067811865476));
  // Equal values give exactly 0.0.
  EXPECT_EQ(_std(floats({2.0, 2.0})), Value(0.0));
}

TEST(Std, NoneForFewerThanTwoValues) {
  // With the n-1 divisor a single value would divide by zero, so fewer than two values give null.
  EXPECT_TRUE(_std(floats({5.0})).is_null());
  EXPECT_TRUE(_std(Value(List{})).is_null());
  EXPECT_TRUE(_std(Value()).is_null());
}

TEST(Std, NonNumericItemFails) {
  EXPECT_THROW(_std(Value(List{Value(1.0), Value("x")})), TypeError);
  EXPECT_THROW(_std(Value(List{Value(), Value(1.0)})), TypeError);
}

TEST(Std, NaNPropagates) {
  // A NaN item makes the result NaN instead of raising an error.
  EXPECT_TRUE(std::isnan(_std(floats({1.0, std::nan("")})).as_float()));
}

}  // namespace
}  // namespace skyloft::wing
