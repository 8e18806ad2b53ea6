/*
 * Implements the ThresholdGrading rules. Each bounded check gives at most one finding per value,
 * and fail and warn update the status and the note sentences.
 */
#include "wing_run_aero_simulation/threshold_grading.hpp"

#include "skyloft/float_text.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"

namespace skyloft::wing {

std::string bound_text(double bound) { return general_float_text(bound, 6); }

std::string measured_text(const Value& measured) { return general_float_text(measured.numeric(), 6); }

void ThresholdGrading::fail(std::string sentence) {
  status_ = kFail;
  note_parts_.push_back(std::move(sentence));
}

void ThresholdGrading::warn(std::string sentence) {
  // After a fail or a warning is recorded, later warnings are dropped entirely, so the note holds
  // at most one warning sentence.
  if (status_ != kPass) return;
  status_ = kWarning;
  note_parts_.push_back(std::move(sentence));
}

void ThresholdGrading::upper_bounded(double value, double pass_bound, double fail_bound, const Sentence& fail_sentence,
                                     const Sentence& warning_sentence) {
  // With pass bound 0.01 and fail bound 0.05: 0.03 warns and quotes 0.01, 0.07 fails and quotes
  // 0.05, and 0.05 itself only warns.
  if (value > fail_bound) {
    fail(fail_sentence(fail_bound));
  } else if (value > pass_bound) {
    warn(warning_sentence(pass_bound));
  }
}

void ThresholdGrading::lower_bounded(double value, double pass_bound, double fail_bound, const Sentence& fail_sentence,
                                     const Sentence& warning_sentence) {
  if (value < fail_bound) {
    fail(fail_sentence(fail_bound));
  } else if (value < pass_bound) {
    warn(warning_sentence(pass_bound));
  }
}

std::string ThresholdGrading::note() const {
  std::string out;
  for (std::size_t i = 0; i < note_parts_.size(); ++i) {
    if (i > 0) out += ' ';
    out += note_parts_[i];
  }
  return out;
}

}  // namespace skyloft::wing
