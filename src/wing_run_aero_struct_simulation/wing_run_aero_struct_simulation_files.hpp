#pragma once

// Names that the aero-structural simulation's phases share: its run log,
// its plot log, the gallery page and the metrics file of its analysis.

#include <string_view>

namespace skyloft::wing::aero_struct_simulation {

inline constexpr std::string_view kRunLog = "log_simulation.txt";
inline constexpr std::string_view kPlotLog = "log_plot_aero_struct.txt";
inline constexpr std::string_view kGalleryPage = "aero_struct.html";
inline constexpr std::string_view kMetricsFile = "aero_struct_analysis_metrics.json";

}  // namespace skyloft::wing::aero_struct_simulation
