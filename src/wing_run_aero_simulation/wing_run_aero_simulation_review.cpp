/*
 * Grades the simulation's analysis through review_metrics, using cfd_analysis_metrics.json, the
 * cfd.html gallery and the six fixed figures. Three checks run in this order: NaN or infinity in
 * the run log, CD oscillation against the force_std bounds, and the residual drop against its
 * lower bounds.
 */
#include "wing_run_aero_simulation/metrics_review.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation_files.hpp"

namespace skyloft::wing {
Value WingRunAeroSimulation::review_analyze() {
  // Each pair links a bound name the checks use to a second name. The force bounds keep the same
  // name, while the residual bounds are paired with res_drop_min_ord and res_drop_fail_ord.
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
                                   {
                                       nan_inf_check(aero_simulation::kRunLog),
                                       oscillation_check("cd_stddev", "CD oscillation", "force_std_pass",
                                                         "force_std_warning"),
                                       bounded_metric_check(
                                           {"residual_drop_orders", BoundedMetric::Direction::Lower,
                                            "residual_drop_orders_pass", "residual_drop_orders_warning",
                                            bound_sentence("The weakest residual dropped by fewer than ", " orders."),
                                            BoundedMetric::WhenNull::Skip, [](const Map& metrics) {
                                              // The residual check grades the single value
                                              // weakest_value picks from residual_drop_orders.
                                              // Direction::Lower makes a smaller drop the bad
                                              // side, and WhenNull::Skip leaves a null metric
                                              // ungraded.
                                              return weakest_value(metrics, "residual_drop_orders");
                                            }}),
                                   },
                                   {"has_nan_inf", "n_primal_runs", "final_cd", "final_cl", "final_cm", "cd_stddev",
                                    "residual_drop_orders"},
                               });
}

}  // namespace skyloft::wing
