#pragma once

// Small numeric helpers shared by the skills' analyses.

#include "skyloft/value.hpp"

namespace skyloft::wing {

// Cumulative spanwise stations from segment span lengths: [0.0, s1, s1+s2, ...],
// one more value than spans.  Each span goes through floating conversion.
List _spans_to_y(const Value& spans);

// Arithmetic mean as a floating-point number; null for null or an empty list.
Value _mean(const Value& values);

// Sample standard deviation (divisor n-1); null for null or fewer than two values.
Value _std(const Value& values);

}  // namespace skyloft::wing
