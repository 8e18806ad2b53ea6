#pragma once

// The review_analyze frame of the solver skills: read the metrics file the
// analysis wrote, find the figures, fail early when the metrics file or a
// required figure is missing, read the bounds, grade the metrics and report
// them with the figures and the gallery and viewer addresses.

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "wing_generate_cfd_mesh/skill_metadata.hpp"
#include "wing_run_aero_simulation/threshold_grading.hpp"

namespace skyloft::wing {

// An advanced setting that bounds one graded metric, and the key under which
// the review reports it in `review_thresholds`.
struct BoundItem {
  std::string_view setting;
  std::string_view report_key;
};

// The bounds as read, by setting name.
class ReviewBounds {
 public:
  void add(std::string_view setting, double bound);
  // A KeyError names a setting that the review items do not list.
  double operator[](std::string_view setting) const;

 private:
  std::vector<std::pair<std::string, double>> bounds_;
};

// One check of the grading: reads what it needs from the metrics document
// (a missing key raises) and records its findings.
using MetricsCheck = std::function<void(const Map& metrics, const ReviewBounds& bounds, ThresholdGrading& grading)>;

// The check every solver review starts with: fail with "NaN or Inf was
// detected in RUN_LOG." when the metric has_nan_inf is set (a missing one raises).
MetricsCheck nan_inf_check(std::string_view run_log);

// A graded metric as a number to compare with its bounds: whole and
// floating-point numbers, and truth values as 1 or 0.  Anything else (text,
// a list, an object) is a TypeError that names the metric (`what`).
double graded_number(const Value& value, std::string_view what);

// The smallest non-null value of the object `key` of the metrics document:
// the first one, replaced by each later one that is strictly smaller (so a
// NaN in first place stays, and grades nothing).  Null when there is none;
// a TypeError when the member is not an object.
Value weakest_value(const Map& metrics, std::string_view key);

// A metric graded against a lower or an upper bound pair.  Both levels say
// the same sentence, quoting the bound that was crossed.  A metric without
// a value (null) skips the check, or, for a metric that must have one,
// fails it quoting the fail-level bound.
struct BoundedMetric {
  enum class Direction { Lower, Upper };
  enum class WhenNull { Skip, Fail };

  std::string_view metric;  // key in the metrics document, and name in errors
  Direction direction;
  std::string_view pass_setting;     // crossing it warns
  std::string_view warning_setting;  // crossing it fails
  ThresholdGrading::Sentence sentence;
  WhenNull when_null = WhenNull::Skip;
  // How the graded value is read; empty: the metric itself.
  std::function<Value(const Map& metrics)> read = {};
};
MetricsCheck bounded_metric_check(BoundedMetric metric);

// The sentence of a bounded metric: `before`, the crossed bound in "g", then `after`.
ThresholdGrading::Sentence bound_sentence(std::string_view before, std::string_view after);

// A metric read by optional lookup, for BoundedMetric::read: an absent key
// reads as null, so the check is skipped as for a null value.
std::function<Value(const Map& metrics)> optional_metric(std::string_view key);

// An oscillation metric graded against the upper bound pair `pass_setting`
// and `warning_setting`, its sentence quoting the measured value in ".6g":
// "SUBJECT exceeds the fail threshold (VALUE > BOUND)." at the fail level,
// "... the pass threshold ..." at the warning level.  A null value skips the
// check; `read` as in BoundedMetric.
MetricsCheck oscillation_check(std::string_view metric, std::string_view subject, std::string_view pass_setting,
                               std::string_view warning_setting, std::function<Value(const Map& metrics)> read = {});

// The number of entries of a reported value: items of a list, members of an
// object, characters of a text; a TypeError for anything else.
Value entry_count(const Value& value, std::string_view what);

// One value of the graded record: its key there and how it is read from the
// metrics document.  Most are the metric of the same key, copied unchanged;
// the optimizations also report metrics under other keys and the length of
// their iteration list.  Keys are kept as views: they name constant texts.
struct ReportedValue {
  template <typename Key>
    requires std::convertible_to<const Key&, std::string_view>
  ReportedValue(const Key& metric_key)  // NOLINT(google-explicit-constructor)
      : ReportedValue(std::string_view(metric_key), nullptr) {}
  ReportedValue(std::string_view record_key, std::function<Value(const Map& metrics)> read);

  std::string_view key;
  std::function<Value(const Map& metrics)> read;
};

// What one solver skill supplies to the frame.
struct MetricsReviewItems {
  std::string_view metrics_file;
  std::string_view kind_word;                   // "aerodynamic" in "... any aerodynamic convergence ..."
  std::string_view gallery_page;                // the page its analyze launched
  std::vector<std::string_view> fixed_figures;  // file names under plots/
  std::vector<BoundItem> bounds;                // in reading and reporting order
  std::vector<MetricsCheck> checks;
  std::vector<ReportedValue> reported_values;  // in record order
};

Value review_metrics(WingSkill& skill, const MetricsReviewItems& items);

}  // namespace skyloft::wing
