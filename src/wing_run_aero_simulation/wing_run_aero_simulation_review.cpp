#include <fmt/format.h>

#include "wing_run_aero_simulation/metrics_review.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation_files.hpp"

namespace skyloft::wing {
namespace {

void check_cd_oscillation(const Map& metrics, const ReviewBounds& bounds, ThresholdGrading& grading) {
  const Value& cd_stddev = metrics.at("cd_stddev");
  if (cd_stddev.is_null()) return;
  const double value = graded_number(cd_stddev, "cd_stddev");
  const std::string measured = measured_text(cd_stddev);
  grading.upper_bounded(
      value, bounds["force_std_pass"], bounds["force_std_warning"],
      [&](double bound) {
        return fmt::format("CD oscillation exceeds the fail threshold ({} > {}).", measured, bound_text(bound));
      },
      [&](double bound) {
        return fmt::format("CD oscillation exceeds the pass threshold ({} > {}).", measured, bound_text(bound));
      });
}

void check_weakest_residual_drop(const Map& metrics, const ReviewBounds& bounds, ThresholdGrading& grading) {
  const Value weakest = weakest_value(metrics, "residual_drop_orders");
  if (weakest.is_null()) return;
  const auto sentence = [](double bound) {
    return fmt::format("The weakest residual dropped by fewer than {} orders.", bound_text(bound));
  };
  grading.lower_bounded(weakest.as_float(), bounds["residual_drop_orders_pass"], bounds["residual_drop_orders_warning"],
                        sentence, sentence);
}

}  // namespace

Value WingRunAeroSimulation::review_analyze() {
  return review_metrics(*this, MetricsReviewItems{
                                   aero_simulation::kMetricsFile,
                                   "aerodynamic",
                                   aero_simulation::kGalleryPage,
                                   {aero_simulation::kFixedFigures.begin(), aero_simulation::kFixedFigures.end()},
                                   {
                                       {"force_std_pass", "force_std_pass"},
                                       {"force_std_warning", "force_std_warning"},
                                       {"residual_drop_orders_pass", "res_drop_min_ord"},
                                       {"residual_drop_orders_warning", "res_drop_fail_ord"},
                                   },
                                   {nan_inf_check(aero_simulation::kRunLog), check_cd_oscillation,
                                    check_weakest_residual_drop},
                                   {"has_nan_inf", "n_primal_runs", "final_cd", "final_cl", "final_cm", "cd_stddev",
                                    "residual_drop_orders"},
                               });
}

}  // namespace skyloft::wing
