/*
 * Both analysis phases of the aerodynamic optimization hand off to the shared optimization
 * analysis and review, passing kAeroOptimization to select this skill's own file names and labels.
 */
#include "wing_run_aero_optimization/optimization_analysis.hpp"
#include "wing_run_aero_optimization/optimization_review.hpp"
#include "wing_run_aero_optimization/wing_run_aero_optimization.hpp"
#include "wing_run_aero_optimization/wing_run_aero_optimization_kind.hpp"

namespace skyloft::wing {

void WingRunAeroOptimization::analyze() { run_optimization_analysis(*this, kAeroOptimization); }

Value WingRunAeroOptimization::review_analyze() { return review_optimization(*this, kAeroOptimization); }

}  // namespace skyloft::wing
