/*
 * Starts and queries two viewers through the host's base skill: an HTML gallery of figures and a
 * trame view of result files, each on its own fixed port and server log. launch_viewers starts the
 * gallery before the viewer. query_viewers asks each for its address, and
 * put_figures_and_addresses copies the plots and both addresses into a review record.
 */
#include "wing_generate_cfd_mesh/viewer_calls.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"

namespace skyloft::wing {
namespace {

// The answer must be a list of exactly two items. The first, the running flag, is ignored, and the
// second is returned whatever its kind, so [true, url] gives url.
Value address_of(const Value& answer, std::string_view query) {
  if (!answer.is_list() || answer.as_list().size() != 2) {
    throw ValueError(fmt::format("{} must answer a pair (running flag, address)", query));
  }
  return answer.as_list()[1];
}

}  // namespace

void launch_gallery(BaseSkill& skill, const std::string& page, const List& figures, const std::string& plot_log) {
  skill._launch_html_gallery(page, figures,
                             Map{{"port", Value(kGalleryPort)},
                                 {"plot_log_filename", Value(plot_log)},
                                 {"server_log_filename", Value(kGalleryServerLog)}});
}

void launch_viewer(BaseSkill& skill, const List& viewer_files) {
  skill._launch_trame_view(viewer_files,
                           Map{{"port", Value(kViewerPort)}, {"server_log_filename", Value(kViewerServerLog)}});
}

void launch_viewers(BaseSkill& skill, const ViewerLaunch& launch) {
  launch_gallery(skill, launch.page, launch.figures, launch.plot_log);
  launch_viewer(skill, launch.viewer_files);
}

ViewerAddresses query_viewers(BaseSkill& skill, const std::string& page) {
  ViewerAddresses out;
  // The gallery is asked first, so a malformed gallery answer raises before the viewer is queried.
  out.html_url = address_of(skill._review_html_gallery(page, Map{{"port", Value(kGalleryPort)}}), "_review_html_gallery");
  out.trame_url = address_of(skill._review_trame_view(Map{{"port", Value(kViewerPort)}}), "_review_trame_view");
  return out;
}

void put_figures_and_addresses(Map& record, const List& plots, const ViewerAddresses& addresses) {
  record.set("plots", Value(plots));
  record.set("html_url", addresses.html_url);
  record.set("trame_url", addresses.trame_url);
}

}  // namespace skyloft::wing
