#pragma once

// The aero-structural optimization's own names in the phases it shares with
// the aerodynamic optimization.

#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_run_aero_optimization/optimization_kind.hpp"

namespace skyloft::wing {

inline const OptimizationKind kAeroStructOptimization{
    pending::kAeroStructOptimization,
    "Aero-structural optimization",
    "log_plot_aero_struct_optimization.txt",
    "write-aero-struct-optimization-analysis",
    "reports/script_run_dafoam_aero_struct/driver_scaling_report.html",
    "aero_struct_optimization_analysis_metrics.json",
    "aero_struct_optimization.html",
    {"structure_baseline.vtk", "structure_optimized.vtk"},
    "aero-structural optimization",
};

}  // namespace skyloft::wing
