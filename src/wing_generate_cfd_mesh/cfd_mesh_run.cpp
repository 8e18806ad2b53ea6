/*
 * Starts the CFD mesh skill's run phase as one background chain and reviews it. The chain holds
 * the mesh command sized by _resolve_mesh_size_controls, then the refinement lines built from
 * local_refine_box with is2D false. After those come the lines that finish the mesh, export the
 * boundary and leave the marker. review_run hands its output check to review_detached_run.
 */
#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_generate_cfd_mesh/mesh_command.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {
namespace {

constexpr std::string_view kRunLog = "log_mesh.txt";

// After the mesher and the host's refinement lines: finish the mesh in
// place, export its boundary as VTK/boundary.vtp, then mark the run done.
List post_processing_lines() {
  // rm -rf VTK runs before the export, so the glob in the move finds only boundary files that this
  // export wrote.
  return List{
      Value("createPatch -overwrite" + log_append(kRunLog)),
      Value("renumberMesh -overwrite" + log_append(kRunLog)),
      Value("rm -rf VTK" + log_append(kRunLog)),
      Value("foamToVTK -latestTime -patches '(wing sym)' -one-boundary" + log_append(kRunLog)),
      // The move counts as done even when the export matched nothing.
      Value("mv VTK/*/boundary.vtp VTK/" + log_append(kRunLog) + " || true"),
      Value(kTouchMarker),
  };
}

}  // namespace

void WingGenerateCFDMesh::run() {
  remove_stale_marker(*this);
  const auto [surf_mesh_cells, n_layers] = _resolve_mesh_size_controls();
  const Value refine_lines = _build_box_local_refine_commands(
      Map{{"local_refine_box", input_value(*this, "local_refine_box")}, {"is2D", Value(false)}});

  List chain{Value(mesh_command(*this, surf_mesh_cells, n_layers))};
  // This check runs after the mesh command is built, so a refinement answer that is not a list
  // raises before anything starts in the background.
  if (!refine_lines.is_list()) {
    throw TypeError(fmt::format("local refinement lines must be a sequence, not {}", refine_lines.kind_name()));
  }
  for (const Value& line : refine_lines.as_list()) chain.push_back(line);
  for (Value& line : post_processing_lines()) chain.push_back(std::move(line));
  start_background_chain(*this, chain);
}

Value WingGenerateCFDMesh::review_run() {
  return review_detached_run(*this, std::string(pending::kCfdMesh), [this] {
    // These are the same two paths that the analysis review later requires from its summary.
    return review_run_outputs(*this, {"constant/polyMesh", "VTK/boundary.vtp"}, "Wing mesh generation", kRunLog);
  });
}

}  // namespace skyloft::wing
