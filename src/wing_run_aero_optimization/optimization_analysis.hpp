#pragma once

// The analysis that the two optimizations share: residual, function and
// optimizer-history plots, the Cp, U and pressure-profile plots of the
// baseline and optimized boundaries, the metrics extraction from the
// optimizer's log, the history and the driver's scaling report, then the
// gallery and the viewer.

#include "wing_generate_cfd_mesh/skill_metadata.hpp"
#include "wing_run_aero_optimization/optimization_kind.hpp"

namespace skyloft::wing {

void run_optimization_analysis(WingSkill& skill, const OptimizationKind& kind);

}  // namespace skyloft::wing
