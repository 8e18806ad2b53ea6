#pragma once

// The CFD mesh skill's two host operations: the OpenFOAM lines of the
// optional local refinement box, and the mesh-quality grade.

#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft::host {

// The name of the cell set and of the dictionaries the refinement writes.
inline constexpr std::string_view kRefineSetName = "skyloftRefineBox";

// Null gives no lines.  Two corners of three numbers give five lines that
// make sure system/ exists, write system/topoSetDict.skyloftRefineBox (a boxToCell cell set spanning
// the two corners) and system/refineMeshDict.skyloftRefineBox, then run
// "topoSet -dict ..." and "refineMesh -dict ... -overwrite", both appending
// to log_mesh.txt.  With `is2D` set the cells are split in x and y only.
// Anything else is a ValueError.
List build_box_local_refine_commands(const Value& local_refine_box, const Value& is2D);

// The metrics graded, each an upper bound.
inline constexpr std::string_view kGradedMeshMetrics[] = {"max_nonorthogonality", "max_skewness",
                                                          "max_aspect_ratio"};

// Grades each metric of kGradedMeshMetrics against the settings
// "<metric>_pass" and "<metric>_warning" of `thresholds` (advanced-setting
// entries, each read through "value"): the status starts at "pass"; a value
// above the warning bound makes it "fail" with a sentence quoting that
// bound; otherwise a value above the pass bound makes it "warning" with a
// sentence, but only while it is still "pass".  Comparisons are strict and a
// NaN never crosses a bound; a truth value counts as 1 or 0; a missing or
// null metric is skipped, and so is a bound whose setting is null.  Returns
// {"status", "checks": {metric: {"value", "pass", "warning", "status"}},
// "note"}, "note" being the sentences joined with one blank (empty when
// there are none).
Map assess_mesh_quality(const Value& metrics, const Value& thresholds);

}  // namespace skyloft::host
