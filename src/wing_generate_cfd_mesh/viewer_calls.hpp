#pragma once

// The figure gallery (port 8001) and the 3-D viewer (port 8002) that every
// `analyze` starts through the host and every full `review_analyze` reports.

#include <string>

#include "skyloft/value.hpp"
#include "skyloft_base/base_skill.hpp"

namespace skyloft::wing {

inline constexpr int kGalleryPort = 8001;
inline constexpr int kViewerPort = 8002;
inline constexpr const char* kGalleryServerLog = "log_html.txt";
inline constexpr const char* kViewerServerLog = "log_trame.txt";

// What a skill shows: its gallery page, the figures in gallery order, the
// log of its plot commands and the case files the viewer shows.
struct ViewerLaunch {
  std::string page;
  List figures;
  std::string plot_log;
  List viewer_files;
};

// Starts the gallery, then the viewer; results are ignored.
void launch_viewers(BaseSkill& skill, const ViewerLaunch& launch);

// The two launches on their own, for a skill that decides what the viewer
// shows only once the gallery has started.
void launch_gallery(BaseSkill& skill, const std::string& page, const List& figures, const std::string& plot_log);
void launch_viewer(BaseSkill& skill, const List& viewer_files);

struct ViewerAddresses {
  Value html_url;
  Value trame_url;
};

// Asks the gallery state for `page`, then the viewer state, and keeps the
// second item of each answer.  An answer that is not a pair raises.
ViewerAddresses query_viewers(BaseSkill& skill, const std::string& page);

// Stores `plots`, `html_url` and `trame_url`, in this order.
void put_figures_and_addresses(Map& record, const List& plots, const ViewerAddresses& addresses);

}  // namespace skyloft::wing
