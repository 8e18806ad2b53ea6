#pragma once

// The phases that the aerodynamic and the aero-structural optimizations
// share: both write the same run log and result files and plot the same
// figures; what tells them apart in those phases is gathered here.

#include <array>
#include <string_view>
#include <vector>

namespace skyloft::wing {

namespace optimization {

inline constexpr std::string_view kRunLog = "log_optimization.txt";
inline constexpr std::string_view kHistoryFile = "OptView.hst";
inline constexpr std::string_view kBaselineBoundary = "VTK/boundary_baseline.vtp";
inline constexpr std::string_view kOptimizedBoundary = "VTK/boundary_optimized.vtp";

// Besides one pressure-profile figure per suffix, in gallery order.
inline constexpr std::array<std::string_view, 10> kFixedFigures = {
    "general_residual_cfd.png",           "general_residual_adjoint.png",
    "general_function_cd.png",            "general_function_cl.png",
    "general_opt_hst_feasibility.png",    "general_opt_hst_optimality.png",
    "wing_flow_field_Cp_3d_baseline.png", "wing_flow_field_Cp_3d_optimized.png",
    "wing_flow_field_U_3d_baseline.png",  "wing_flow_field_U_3d_optimized.png",
};

}  // namespace optimization

// One optimization skill's own names.
struct OptimizationKind {
  std::string_view pending_message;
  std::string_view title;  // "Aerodynamic optimization": how the run review's notes begin
  std::string_view plot_log;
  std::string_view metrics_subcommand;  // the workflow subcommand that writes the metrics file
  std::string_view scaling_report;      // the driver's scaling report the metrics are taken from
  std::string_view metrics_file;
  std::string_view gallery_page;
  std::vector<std::string_view> further_viewer_files;  // shown after the two boundaries
  std::string_view kind_word;  // "optimization" in "... any optimization convergence ..."
};

}  // namespace skyloft::wing
