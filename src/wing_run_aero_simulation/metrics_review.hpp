#pragma once

// The review_analyze frame of the solver skills: read the metrics file the
// analysis wrote, find the figures, fail early when the metrics file or a
// required figure is missing, read the bounds, grade the metrics and report
// them with the figures and the gallery and viewer addresses.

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

// What one solver skill supplies to the frame.
struct MetricsReviewItems {
  std::string_view metrics_file;
  std::string_view kind_word;                   // "aerodynamic" in "... any aerodynamic convergence ..."
  std::string_view gallery_page;                // the page its analyze launched
  std::vector<std::string_view> fixed_figures;  // file names under plots/
  std::vector<BoundItem> bounds;                // in reading and reporting order
  std::vector<MetricsCheck> checks;
  std::vector<std::string_view> reported_values;  // metric keys copied into the record
};

Value review_metrics(WingSkill& skill, const MetricsReviewItems& items);

}  // namespace skyloft::wing
