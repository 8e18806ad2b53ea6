#pragma once

// Threshold grading of a solver review: the status starts at "pass"; a
// fail-level finding sets "fail" and always adds its sentence, a
// warning-level finding sets "warning" and adds its sentence only while the
// status is still "pass".  Comparisons are strict, so a value equal to a
// bound is inside it, and a NaN never gives a finding.

#include <functional>
#include <string>
#include <vector>

#include "skyloft/value.hpp"

namespace skyloft::wing {

// Bounds are quoted in "g" and measured values in ".6g"; both round to six
// significant digits (2.0 -> 2, 0.00123456789 -> 0.00123457, 1234567 ->
// 1.23457e+06).  Whole numbers and truth values count as numbers.
std::string bound_text(double bound);
std::string measured_text(const Value& measured);

class ThresholdGrading {
 public:
  // Builds the sentence of a finding from the bound it crossed.
  using Sentence = std::function<std::string(double bound)>;

  void fail(std::string sentence);
  void warn(std::string sentence);

  // Fail-level when value > fail_bound, else warning-level when value > pass_bound.
  void upper_bounded(double value, double pass_bound, double fail_bound, const Sentence& fail_sentence,
                     const Sentence& warning_sentence);
  // Fail-level when value < fail_bound, else warning-level when value < pass_bound.
  void lower_bounded(double value, double pass_bound, double fail_bound, const Sentence& fail_sentence,
                     const Sentence& warning_sentence);

  const std::string& status() const { return status_; }
  bool has_note() const { return !note_parts_.empty(); }
  // The sentences joined with one blank, in the order they were added.
  std::string note() const;

 private:
  std::string status_ = "pass";
  std::vector<std::string> note_parts_;
};

}  // namespace skyloft::wing
