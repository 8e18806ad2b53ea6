#pragma once

// Names that the aerodynamic simulation's phases share: its run log, the
// gallery page and the figures that its analysis plots and its review requires.

#include <array>
#include <string_view>

namespace skyloft::wing::aero_simulation {

inline constexpr std::string_view kRunLog = "log_simulation.txt";
inline constexpr std::string_view kGalleryPage = "cfd.html";
inline constexpr std::string_view kMetricsFile = "cfd_analysis_metrics.json";

// Besides one pressure-profile figure per suffix, in gallery order.
inline constexpr std::array<std::string_view, 6> kFixedFigures = {
    "general_residual_cfd.png", "general_function_cd.png",   "general_function_cl.png",
    "general_function_cm.png",  "wing_flow_field_Cp_3d.png", "wing_flow_field_U_3d.png",
};

}  // namespace skyloft::wing::aero_simulation
