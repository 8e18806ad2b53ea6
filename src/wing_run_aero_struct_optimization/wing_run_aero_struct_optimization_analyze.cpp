/*
 * Analysis phase of the aero-structural optimization. Both methods pass the skill and
 * `kAeroStructOptimization` to the analysis and review shared with the aerodynamic optimization,
 * which differ only in that kind's names.
 */
#include "wing_run_aero_optimization/optimization_analysis.hpp"
#include "wing_run_aero_optimization/optimization_review.hpp"
#include "wing_run_aero_struct_optimization/wing_run_aero_struct_optimization.hpp"
#include "wing_run_aero_struct_optimization/wing_run_aero_struct_optimization_kind.hpp"

namespace skyloft::wing {

void WingRunAeroStructOptimization::analyze() { run_optimization_analysis(*this, kAeroStructOptimization); }

Value WingRunAeroStructOptimization::review_analyze() { return review_optimization(*this, kAeroStructOptimization); }

}  // namespace skyloft::wing
