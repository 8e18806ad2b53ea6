/*
 * Runs the CFD mesh skill's analyze phase and reviews what it left. analyze runs checkMesh, the
 * mesh plotting script and the summary writer in the foreground, then passes the gallery page, its
 * figure paths and the boundary file to the viewer launcher. review_analyze requires the metrics
 * and summary documents and checks that the summary lists the mesh and boundary outputs. It then
 * grades the metrics with _assess_mesh_quality, using adv_params as thresholds. It builds a record
 * from the grader's status and checks, the reported metrics, the figures found and the viewer
 * addresses.
 */
#include <fmt/format.h>
#include <string_view>
#include <vector>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "wing_generate_cfd_mesh/analysis_summary.hpp"
#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"
#include "wing_generate_cfd_mesh/viewer_calls.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {
namespace {

constexpr std::string_view kGalleryPage = "mesh.html";
constexpr std::string_view kMetricsFile = "mesh_analysis_metrics.json";
constexpr std::string_view kSummaryFile = "mesh_analysis.json";

// In gallery order; the review looks for the same files and requires none.
constexpr std::string_view kMeshFigures[] = {
    "wing_mesh_view_z.png",
    "wing_mesh_view_y.png",
    "wing_mesh_view_x.png",
    "wing_mesh_view_3d.png",
};

// What the mesh run must have left for the later phases and dependent skills.
const std::vector<std::string_view> kRequiredOutputs = {"constant/polyMesh", "VTK/boundary.vtp"};

// Copied from the metrics document into the record, null when absent.
constexpr std::string_view kReportedMetrics[] = {
    "n_cells",      "max_nonorthogonality", "avg_nonorthogonality", "severe_nonorthogonal_faces",
    "max_skewness", "max_aspect_ratio",
};

// A checkMesh failure ends this command with exit status 200; the summary writer reads the log
// that checkMesh leaves and writes both JSON files the review needs.
List analysis_commands() {
  return List{
      Value("checkMesh >> log_mesh.txt 2>&1 || exit 200"),
      Value("python script_plot_results.py -mode wing_plot_mesh -case_dir . -mesh_file VTK/boundary.vtp "
            "-geometry_file wing.stl -camera_scale 0.9 > log_mesh_plot.txt 2>&1"),
      Value("python script_workflow_helpers.py write-mesh-analysis --log-file log_mesh.txt --metrics-file "
            "mesh_analysis_metrics.json --analysis-file mesh_analysis.json"),
  };
}

}  // namespace

void WingGenerateCFDMesh::analyze() {
  run_in_foreground(*this, analysis_commands(), "analyze");
  List figures;
  // The paths are relative to the case directory, such as "plots/wing_mesh_view_z.png".
  for (const std::string_view figure : kMeshFigures) figures.emplace_back(join_path(kPlotsFolder, figure));
  launch_viewers(*this, ViewerLaunch{std::string(kGalleryPage), std::move(figures), "log_mesh_plot.txt",
                                     List{Value("VTK/boundary.vtp")}});
}

Value WingGenerateCFDMesh::review_analyze() {
  const std::string metrics_path = join_path(case_dir, kMetricsFile);
  // Each missing file returns a failing record instead of raising.
  if (!is_regular_file(metrics_path)) {
    return Value(fail_record("review_analyze", *this, "mesh_analysis_metrics.json was not found after the analyze phase."));
  }
  // Parsed before the summary is looked for: a broken metrics document is an
  // error even when the summary is missing too.
  const Value metrics = read_json_file(metrics_path, Utf8Mode::Lossy, LoneSurrogates::Keep);

  const std::string summary_path = join_path(case_dir, kSummaryFile);
  if (!is_regular_file(summary_path)) {
    return Value(fail_record("review_analyze", *this, "mesh_analysis.json was not found after the analyze phase."));
  }
  const Value outputs = summary_outputs(summary_path, kSummaryFile);
  if (!lists_required_outputs(outputs, kRequiredOutputs, "mesh analysis")) {
    return Value(fail_record("review_analyze", *this,
                             "Mesh analysis is missing required outputs. Found: " + plain_text(outputs)));
  }

  const std::string case_name = case_folder_name(case_dir);
  List plots;
  for (const std::string_view figure : kMeshFigures) {
    // Only figures that exist on disk are listed, named from the case folder name, plots and the
    // file name, such as "c1/plots/wing_mesh_view_x.png".
    if (is_regular_file(join_path(case_dir, kPlotsFolder, figure))) {
      plots.emplace_back(figure_identifier(case_name, figure));
    }
  }
  const ViewerAddresses addresses = query_viewers(*this, std::string(kGalleryPage));
  // The grader receives the metrics as parsed, before their kind is checked below.
  const Value grade = _assess_mesh_quality(metrics, Map{{"thresholds", Value(adv_params)}});

  if (!grade.is_map()) {
    throw TypeError(fmt::format("_assess_mesh_quality must answer a mapping, not {}", grade.kind_name()));
  }
  const Map& verdict = grade.as_map();
  const auto verdict_item = [&verdict](std::string_view key) -> const Value& {
    if (const Value* item = verdict.find(key)) return *item;
    throw KeyError(fmt::format("_assess_mesh_quality answered without \"{}\"", key));
  };
  // A verdict without "status" raises KeyError here, after the figures and viewer addresses have
  // been gathered.
  Map record = review_record("review_analyze", *this, verdict_item("status"));
  if (!metrics.is_map()) {
    throw TypeError(fmt::format("{} must hold an object, not {}", kMetricsFile, metrics.kind_name()));
  }
  for (const std::string_view key : kReportedMetrics) {
    const Value* value = metrics.as_map().find(key);
    // A metric absent from the document is recorded as null, so the record always carries all six
    // keys.
    record.set(std::string(key), value != nullptr ? *value : Value());
  }
  record.set("mesh_quality_checks", verdict_item("checks"));
  put_figures_and_addresses(record, plots, addresses);
  // Only a status other than kPass needs a note from the verdict, so a passing verdict may lack
  // one.
  if (record.at("status") != Value(kPass)) record.set("note", verdict_item("note"));
  return Value(std::move(record));
}

}  // namespace skyloft::wing
