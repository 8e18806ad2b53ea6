/*
 * Provides two mesh helpers. One turns an optional refinement box into shell commands that write
 * two dictionary files and run topoSet and refineMesh on the cells inside the box. The other
 * grades mesh metrics against pass and warning thresholds. corner, point_text and write_dict_line
 * serve the box builder, and bound and bound_value read and echo the thresholds for the grader.
 */
#include "skyloft_host/mesh_tools.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

#include "skyloft/errors.hpp"
#include "skyloft/float_text.hpp"
#include "skyloft_host/call_args.hpp"

namespace skyloft::host {
namespace {

constexpr std::string_view kBoxMessage =
    "local_refine_box must be two corners [[x0, y0, z0], [x1, y1, z1]] of three numbers each.";

// A wrong shape, a non-number, or a NaN or infinite coordinate each raise the same kBoxMessage, so
// the caller always sees the expected form.
std::vector<double> corner(const Value& value) {
  if (!value.is_list() || value.as_list().size() != 3) throw ValueError(std::string(kBoxMessage));
  std::vector<double> out;
  for (const Value& item : value.as_list()) {
    if (!item.is_number()) throw ValueError(std::string(kBoxMessage));
    const double x = number_of(item, "a box coordinate");
    if (!std::isfinite(x)) throw ValueError(std::string(kBoxMessage));
    out.push_back(x);
  }
  return out;
}

std::string point_text(double x, double y, double z) {
  return fmt::format("({} {} {})", shortest_float_text(x), shortest_float_text(y), shortest_float_text(z));
}

// One line that writes a dictionary file, one printf argument per line of
// the file; no argument holds a single quote.
std::string write_dict_line(const std::vector<std::string>& lines, std::string_view path) {
  // printf reuses its format for every argument, so each quoted item becomes one line: lines
  // {"a;", "b;"} and path p give printf '%s\n' 'a;' 'b;' > p.
  std::string out = "printf '%s\\n'";
  for (const auto& line : lines) out += " '" + line + "'";
  out += fmt::format(" > {}", path);
  return out;
}

// The threshold entry must be a mapping whose "value" is either null, meaning there is no bound,
// or a number read by floating_of.
std::optional<double> bound(const Value& thresholds, const std::string& setting) {
  const Value& entry = thresholds.as_map().at(setting);
  if (!entry.is_map()) throw TypeError(fmt::format("advanced setting {} must be a mapping with \"value\"", setting));
  const Value& value = entry.as_map().at("value");
  if (value.is_null()) return std::nullopt;
  return floating_of(value, setting);
}

Value bound_value(const std::optional<double>& b) { return b ? Value(*b) : Value(); }

}  // namespace

List build_box_local_refine_commands(const Value& local_refine_box, const Value& is2D) {
  // A null box means no local refinement and returns an empty command list.
  if (local_refine_box.is_null()) return {};
  if (!local_refine_box.is_list() || local_refine_box.as_list().size() != 2) throw ValueError(std::string(kBoxMessage));
  const auto a = corner(local_refine_box.as_list()[0]);
  const auto b = corner(local_refine_box.as_list()[1]);
  // Corners may come in any order. Taking the per-axis minimum and maximum gives the low and high
  // points, so [1, 0, 5] and [0, 2, 3] give (0 0 3) and (1 2 5).
  const std::string low = point_text(std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2]));
  const std::string high = point_text(std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2]));
  const std::string set(kRefineSetName);
  const std::string topo_dict = "system/topoSetDict." + set;
  const std::string refine_dict = "system/refineMeshDict." + set;
  // When is2D is set, refinement keeps to the two tangential directions and leaves the normal
  // direction uncut.
  const char* directions = is2D.is_set() ? "directions (tan1 tan2);" : "directions (tan1 tan2 normal);";
  // Order matters. The system folder must exist before the dictionaries are written, and
  // refineMesh refines the cell set that topoSet creates. Both tools append their output to
  // log_mesh.txt, and the doubled braces are fmt escapes for literal braces in the dictionary
  // text.
  return List{
      Value("mkdir -p system"),
      Value(write_dict_line(
          {"FoamFile { version 2.0; format ascii; class dictionary; object topoSetDict; }",
           fmt::format("actions ( {{ name {}; type cellSet; action new; source boxToCell; box {} {}; }} );", set,
                       low, high)},
          topo_dict)),
      Value(fmt::format("topoSet -dict {} >> log_mesh.txt 2>&1", topo_dict)),
      Value(write_dict_line({"FoamFile { version 2.0; format ascii; class dictionary; object refineMeshDict; }",
                             fmt::format("set {};", set), "coordinateSystem global;",
                             "globalCoeffs { tan1 (1 0 0); tan2 (0 1 0); }", directions, "useHexTopology yes;",
                             "geometricCut no;", "writeMesh no;"},
                            refine_dict)),
      Value(fmt::format("refineMesh -dict {} -overwrite >> log_mesh.txt 2>&1", refine_dict)),
  };
}

Map assess_mesh_quality(const Value& metrics, const Value& thresholds) {
  if (!metrics.is_map()) throw TypeError(fmt::format("mesh metrics must be a mapping, not {}", metrics.kind_name()));
  if (!thresholds.is_map()) {
    throw TypeError(fmt::format("mesh-quality thresholds must be a mapping, not {}", thresholds.kind_name()));
  }
  std::string status = "pass";
  Map checks;
  std::vector<std::string> sentences;
  // Metrics are graded in kGradedMeshMetrics order. Metrics that are absent or null are skipped
  // and get no entry in checks.
  for (const std::string_view name : kGradedMeshMetrics) {
    const std::string metric(name);
    const Value* given = metrics.as_map().find(metric);
    if (given == nullptr || given->is_null()) continue;
    // A truth value compares as 1 or 0, as in every graded review.
    const double value = given->is_bool() ? (given->as_bool() ? 1.0 : 0.0) : number_of(*given, metric);
    const std::optional<double> pass = bound(thresholds, metric + "_pass");
    const std::optional<double> warning = bound(thresholds, metric + "_warning");
    std::string check = "pass";
    // The "_warning" bound is the fail line and "_pass" is the warning line. Both comparisons are
    // strict, so a value equal to a bound passes it: with pass 3 and warning 10, 3 passes, 5
    // grades warning and 12 grades fail.
    if (warning && value > *warning) {
      check = "fail";
      status = "fail";
      sentences.push_back(fmt::format("{} exceeds the fail threshold ({} > {}).", metric, general_float_text(value),
                                      general_float_text(*warning)));
    } else if (pass && value > *pass) {
      check = "warning";
      // A warning sentence is added only while the overall status is still pass. So at most one
      // warning sentence appears, and none after a fail, while fail sentences are always added;
      // the status never moves back from fail.
      if (status == "pass") {
        status = "warning";
        sentences.push_back(fmt::format("{} exceeds the pass threshold ({} > {}).", metric,
                                        general_float_text(value), general_float_text(*pass)));
      }
    }
    // Records the metric as given, truth values included, with each bound or null and the metric's
    // own grade.
    checks.set(metric, Value(Map{{"value", *given},
                                 {"pass", bound_value(pass)},
                                 {"warning", bound_value(warning)},
                                 {"status", Value(check)}}));
  }
  std::string note;
  // Joins the sentences with single spaces; the note is empty when every graded metric passed.
  for (const auto& s : sentences) note += (note.empty() ? "" : " ") + s;
  return Map{{"status", Value(status)}, {"checks", Value(std::move(checks))}, {"note", Value(note)}};
}

}  // namespace skyloft::host
