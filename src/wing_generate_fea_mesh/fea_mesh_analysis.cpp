/*
 * Runs and reviews the analyze phase of generate-fea-mesh. analyze first runs the wingbox plot and
 * the summary writer to completion. It then starts the gallery with the one figure and the viewer
 * with a wing surface and wingbox.bdf. review_analyze reads back the summary
 * fea_mesh_analysis.json and requires it to list both mesh files. It also requires the figure to
 * exist, and only then asks for both viewer addresses. The two phases agree only through the file
 * names fixed below.
 */
#include <string>
#include <string_view>
#include <vector>

#include "wing_generate_cfd_mesh/analysis_summary.hpp"
#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_generate_cfd_mesh/viewer_calls.hpp"
#include "wing_generate_fea_mesh/wing_generate_fea_mesh.hpp"

namespace skyloft::wing {
namespace {

constexpr std::string_view kGalleryPage = "fea_mesh.html";
constexpr std::string_view kSummaryFile = "fea_mesh_analysis.json";
constexpr std::string_view kFigure = "wingbox_mesh_view_3d.png";
constexpr std::string_view kPlotLog = "log_fea_mesh_plot.txt";

// The mesh files the aero-structural skills need, as the summary names them.
const std::vector<std::string_view> kRequiredOutputs = {"wingbox.bdf", "wingbox.dat"};

// Plots first, summary second. The plot's output goes to log_fea_mesh_plot.txt, which
// review_analyze's missing-figure note points to. The second command writes the summary that
// review_analyze requires.
List analysis_commands() {
  return List{
      Value("python script_plot_results.py -mode wing_plot_wingbox_mesh -case_dir . -camera_scale 0.9" +
            log_fresh(kPlotLog)),
      Value("python script_workflow_helpers.py write-fea-mesh-analysis --analysis-file fea_mesh_analysis.json"),
  };
}

// The CFD mesh run exports the wing boundary; without it the viewer shows
// the surface the CFD mesher left for OpenFOAM, whether or not it is there.
std::string viewer_surface(const std::string& case_dir) {
  constexpr std::string_view kBoundary = "VTK/boundary.vtp";
  // The viewer gets paths relative to the case, like wingbox.bdf, so the joined path is used only
  // for the existence test.
  if (is_regular_file(join_path(case_dir, kBoundary))) return std::string(kBoundary);
  return "constant/triSurface/wing.stl";
}

}  // namespace

void WingGenerateFEAMesh::analyze() {
  // Both commands finish before either launch, so the figure and the summary exist by the time the
  // gallery starts.
  run_in_foreground(*this, analysis_commands(), "analyze");
  launch_gallery(*this, std::string(kGalleryPage), List{Value(join_path(kPlotsFolder, kFigure))},
                 std::string(kPlotLog));
  // The surface is looked for only now, once the gallery has started.
  launch_viewer(*this, List{Value(viewer_surface(case_dir)), Value("wingbox.bdf")});
}

Value WingGenerateFEAMesh::review_analyze() {
  const std::string summary_path = join_path(case_dir, kSummaryFile);
  // The checks run in order and the first failure returns its own record, so a missing summary
  // hides every later problem.
  if (!is_regular_file(summary_path)) {
    return Value(fail_record("review_analyze", *this, "fea_mesh_analysis.json was not found after the analyze phase."));
  }
  const Value outputs = summary_outputs(summary_path, kSummaryFile);
  // The note prints everything the summary did list, so a reader can see which of wingbox.bdf and
  // wingbox.dat is absent.
  if (!lists_required_outputs(outputs, kRequiredOutputs, "FEA mesh analysis")) {
    return Value(fail_record("review_analyze", *this,
                             "FEA mesh analysis is missing required outputs. Found: " + plain_text(outputs)));
  }
  if (!is_regular_file(join_path(case_dir, kPlotsFolder, kFigure))) {
    return Value(fail_record("review_analyze", *this,
                             "Expected wingbox mesh plot was not found after the analyze phase. Check "
                             "log_fea_mesh_plot.txt for details."));
  }
  // The record names the figure by an identifier built from the case folder name and the file
  // name, not by its path on disk.
  const List plots{Value(figure_identifier(case_folder_name(case_dir), kFigure))};

  // The viewers are queried only after every file check has passed. An answer that is not a pair
  // raises here rather than producing a failure record.
  const ViewerAddresses addresses = query_viewers(*this, std::string(kGalleryPage));
  Map record = review_record("review_analyze", *this, Value(kPass));
  // The rib and spar counts come from the inputs, not from the mesh files.
  record.set("n_ribs", Value(input_whole(*this, "n_ribs")));
  record.set("n_spars", Value(input_whole(*this, "n_spars")));
  // The keys follow the review fields in this order: n_ribs, n_spars, plots, html_url, trame_url.
  put_figures_and_addresses(record, plots, addresses);
  return Value(std::move(record));
}

}  // namespace skyloft::wing
