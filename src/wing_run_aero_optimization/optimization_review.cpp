/*
 * Grades an optimization's metrics by handing review_metrics one item set built from the kind. The
 * set holds the metrics file, the kind word, the gallery page and the fixed figures. It also holds
 * a threshold map, five checks and the values to report. Each bounded check reads its bounds under
 * a pass key and a warning key. The map pairs each key with the advanced setting that supplies it,
 * so obj_drop_min_pct becomes objective_reduction_pct_pass.
 */
#include "wing_run_aero_optimization/optimization_review.hpp"

#include "wing_run_aero_simulation/metrics_review.hpp"
#include "wing_run_aero_simulation/threshold_grading.hpp"

namespace skyloft::wing {
namespace {

using Direction = BoundedMetric::Direction;
using WhenNull = BoundedMetric::WhenNull;

std::vector<MetricsCheck> optimization_checks() {
  // Lower sets a floor and Upper a ceiling, matching the notes: a reduction "less than" the bound,
  // a feasibility "larger than" it. A null objective reduction fails and a null flow drop is
  // skipped. The feasibility and adjoint checks take BoundedMetric's default for null.
  return {
      nan_inf_check(optimization::kRunLog),
      // An optimization that reports no reduction has not shown that it reduced anything.
      bounded_metric_check({"objective_reduction_pct", Direction::Lower, "objective_reduction_pct_pass",
                            "objective_reduction_pct_warning",
                            bound_sentence("The optimization reduced the objective by less than ", "%."), WhenNull::Fail}),
      bounded_metric_check({"final_feasibility", Direction::Upper, "final_feasibility_pass",
                            "final_feasibility_warning", bound_sentence("Final feasibility is larger than ", ".")}),
      bounded_metric_check({"flow_residual_drop_orders", Direction::Lower, "flow_residual_drop_orders_pass",
                            "flow_residual_drop_orders_warning",
                            bound_sentence("The weakest flow residual dropped by fewer than ", " orders."), WhenNull::Skip,
                            [](const Map& metrics) { return weakest_value(metrics, "flow_residual_drop_orders"); }}),
      bounded_metric_check({"adjoint_residual_drop_orders", Direction::Lower, "adjoint_residual_drop_orders_pass",
                            "adjoint_residual_drop_orders_warning",
                            bound_sentence("The adjoint residual dropped by fewer than ", " orders.")}),
  };
}

// Reports a metric under a different record key. For example, final_obj appears as
// final_objective_values.
ReportedValue renamed(std::string_view record_key, std::string_view metric_key) {
  return ReportedValue(record_key, [metric_key](const Map& metrics) { return metrics.at(metric_key); });
}

}  // namespace

Value review_optimization(WingSkill& skill, const OptimizationKind& kind) {
  // The major_iterations value is the number of entries in opt_iters, not the list itself. All
  // other names are reported as read, apart from the two renamed ones.
  return review_metrics(
      skill, MetricsReviewItems{
                 kind.metrics_file,
                 kind.kind_word,
                 kind.gallery_page,
                 {optimization::kFixedFigures.begin(), optimization::kFixedFigures.end()},
                 {
                     {"objective_reduction_pct_pass", "obj_drop_min_pct"},
                     {"objective_reduction_pct_warning", "obj_drop_fail_pct"},
                     {"final_feasibility_pass", "feas_max"},
                     {"final_feasibility_warning", "feas_fail_max"},
                     {"flow_residual_drop_orders_pass", "flow_res_drop_min_ord"},
                     {"flow_residual_drop_orders_warning", "flow_res_drop_fail_ord"},
                     {"adjoint_residual_drop_orders_pass", "adj_res_drop_min_ord"},
                     {"adjoint_residual_drop_orders_warning", "adj_res_drop_fail_ord"},
                 },
                 optimization_checks(),
                 {
                     "optimizer",
                     "exit_status",
                     "has_nan_inf",
                     ReportedValue("major_iterations",
                                   [](const Map& metrics) { return entry_count(metrics.at("opt_iters"), "opt_iters"); }),
                     "objective_initial",
                     "objective_final",
                     "objective_reduction_pct",
                     "final_feasibility",
                     "final_optimality",
                     "last_primal_converged",
                     "last_tol_val",
                     "last_tol_thr",
                     "flow_residual_drop_orders",
                     "adjoint_residual_drop_orders",
                     renamed("final_objective_values", "final_obj"),
                     renamed("final_constraint_values", "final_con"),
                     "baseline_design_variables",
                     "optimized_design_variables",
                 },
             });
}

}  // namespace skyloft::wing
