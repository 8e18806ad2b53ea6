/*
 * Numeric helpers over list values: cumulative span stations, the mean and the sample standard
 * deviation.
 */
#include "skyloft_wing/numeric_helpers.hpp"

#include <cmath>

#include "wing_generate_cfd_mesh/value_conversions.hpp"

namespace skyloft::wing {
namespace {

// The items of a list that must hold numbers; a non-numeric item raises.
double sum_of(const List& values) {
  double sum = 0.0;
  for (const Value& v : values) sum += v.numeric();
  return sum;
}

}  // namespace

// Spans [2, 3] give [0.0, 2.0, 5.0], and an empty list gives [0.0].
List _spans_to_y(const Value& spans) {
  List stations{Value(0.0)};
  double y = 0.0;
  for (const Value& span : spans.as_list()) {
    y += to_floating(span, "span");
    stations.emplace_back(y);
  }
  return stations;
}

Value _mean(const Value& values) {
  // A null or empty list returns null before anything is divided, so there is no division by zero.
  if (values.is_null() || values.as_list().empty()) return Value();
  const List& items = values.as_list();
  return Value(sum_of(items) / static_cast<double>(items.size()));
}

// For values [1, 2, 3] the mean is 2 and the squared deviations sum to 2; dividing by n-1 = 2
// gives 1, so the result is 1.0.
Value _std(const Value& values) {
  if (values.is_null() || values.as_list().size() < 2) return Value();
  const List& items = values.as_list();
  const double mean = _mean(values).as_float();
  double squares = 0.0;
  for (const Value& v : items) {
    const double d = v.numeric() - mean;
    squares += d * d;
  }
  return Value(std::sqrt(squares / static_cast<double>(items.size() - 1)));
}

}  // namespace skyloft::wing
