#pragma once

// The aerodynamic optimization's own names in the phases it shares with the
// aero-structural optimization.

#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_run_aero_optimization/optimization_kind.hpp"

namespace skyloft::wing {

inline const OptimizationKind kAeroOptimization{
    pending::kAeroOptimization,
    "Aerodynamic optimization",
    "log_opt_plots.txt",
    "write-optimization-analysis",
    "reports/script_run_dafoam/driver_scaling_report.html",
    "optimization_analysis_metrics.json",
    "optimization.html",
    {},
    "optimization",
};

}  // namespace skyloft::wing
