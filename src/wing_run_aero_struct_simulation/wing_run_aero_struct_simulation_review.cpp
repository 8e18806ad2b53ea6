/*
 * Reviews the coupled run's analysis through the shared metrics review. The review reads the
 * metrics file that analysis writes, checks that the listed figures and gallery page are present,
 * and runs the listed checks in order. Each check grades its metric against a pass setting and a
 * warning setting, then the listed keys are reported. The metrics file name and gallery page come
 * from the same shared names the analysis phase writes with, so both phases stay in step when one
 * changes.
 */
#include "wing_run_aero_simulation/metrics_review.hpp"
#include "wing_run_aero_simulation/wing_run_aero_simulation_files.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation_files.hpp"

namespace skyloft::wing {
namespace {

// The flag is looked up even after a fail, so a document without it is an
// error whatever the other checks found; it only ever warns.
void check_coupling_converged(const Map& metrics, const ReviewBounds&, ThresholdGrading& grading) {
  // A flag that is set leaves the grading untouched, so a converged run adds nothing here.
  if (!metrics.at("nlbgs_converged").is_set()) grading.warn("The solver log did not report `NL: NLBGS Converged`.");
}

// Grading reads its metrics by optional lookup: absent or null skips the check.
MetricsCheck upper_bound_check(std::string_view metric, std::string_view pass_setting, std::string_view fail_setting,
                               std::string_view sentence_head, std::string_view sentence_tail) {
  // With Direction::Upper, larger values are worse. WhenNull::Skip together with optional_metric
  // makes an absent or null metric skip this bound instead of failing it.
  return bounded_metric_check({metric, BoundedMetric::Direction::Upper, pass_setting, fail_setting,
                               bound_sentence(sentence_head, sentence_tail), BoundedMetric::WhenNull::Skip,
                               optional_metric(metric)});
}

}  // namespace

// The checks run in the listed order: non-finite values in the run log, the NLBGS convergence
// flag, four upper bounds, then the tail oscillation. Each pair in the settings table links a
// bound name used by a check to a second setting name; for force_std both names are the same. Some
// reported keys, such as final_cm and cm_delta_last_two, are listed for the report only and have
// no check of their own.
Value WingRunAeroStructSimulation::review_analyze() {
  return review_metrics(
      *this,
      MetricsReviewItems{
          aero_struct_simulation::kMetricsFile,
          "aero-structural",
          aero_struct_simulation::kGalleryPage,
          {aero_simulation::kFixedFigures.begin(), aero_simulation::kFixedFigures.end()},
          {
              {"nlbgs_rel_tol_orders_pass", "nlbgs_rel_tol_warn_orders"},
              {"nlbgs_rel_tol_orders_warning", "nlbgs_rel_tol_fail_orders"},
              {"nlbgs_abs_tol_orders_pass", "nlbgs_abs_tol_warn_orders"},
              {"nlbgs_abs_tol_orders_warning", "nlbgs_abs_tol_fail_orders"},
              {"cd_delta_pass", "cd_delta_warn"},
              {"cd_delta_warning", "cd_delta_fail"},
              {"cl_delta_pass", "cl_delta_warn"},
              {"cl_delta_warning", "cl_delta_fail"},
              {"force_std_pass", "force_std_pass"},
              {"force_std_warning", "force_std_warning"},
          },
          {
              nan_inf_check(aero_struct_simulation::kRunLog),
              check_coupling_converged,
              upper_bound_check("final_rel_tol_orders", "nlbgs_rel_tol_orders_pass", "nlbgs_rel_tol_orders_warning",
                                "The final NLBGS relative residual is more than ", " orders above tolerance."),
              upper_bound_check("final_abs_tol_orders", "nlbgs_abs_tol_orders_pass", "nlbgs_abs_tol_orders_warning",
                                "The final NLBGS absolute residual is more than ", " orders above tolerance."),
              upper_bound_check("cd_delta_last_two", "cd_delta_pass", "cd_delta_warning",
                                "The last-two-iteration CD delta exceeds ", "."),
              upper_bound_check("cl_delta_last_two", "cl_delta_pass", "cl_delta_warning",
                                "The last-two-iteration CL delta exceeds ", "."),
              oscillation_check("worst_force_std", "Worst tail coefficient oscillation", "force_std_pass",
                                "force_std_warning", optional_metric("worst_force_std")),
          },
          {"has_nan_inf",
           "nlbgs_converged",
           "n_nlbgs",
           "n_primal_runs",
           "n_cfd_converged",
           "rtol",
           "atol",
           "final_cd",
           "final_cl",
           "final_cm",
           "final_abs_residual",
           "final_rel_residual",
           "final_abs_tol_orders",
           "final_rel_tol_orders",
           "cd_delta_last_two",
           "cl_delta_last_two",
           "cm_delta_last_two",
           "force_std",
           "worst_force_std",
           "last_primal_residual_drop_orders",
           "nlbgs_iters"},
      });
}

}  // namespace skyloft::wing
