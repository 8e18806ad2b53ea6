#include "wing_generate_cfd_mesh/mesh_size.hpp"

#include <cmath>

#include "skyloft/errors.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {

std::pair<std::int64_t, std::int64_t> scaled_mesh_size(std::int64_t mesh_cells) {
  if (mesh_cells < 1) throw ValueError("mesh_cells must be >= 1 when provided.");
  const double scale = std::sqrt(static_cast<double>(mesh_cells) / static_cast<double>(kDefaultTotalCells));
  const auto rounded_up = [scale](std::int64_t baseline) {
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(baseline) * scale));
  };
  return {rounded_up(kDefaultSurfMeshCells), rounded_up(kDefaultNLayers)};
}

std::pair<std::int64_t, std::int64_t> WingGenerateCFDMesh::_resolve_mesh_size_controls() {
  // Both are read before either is tested, so a missing entry is reported
  // even when the other setting is none.
  const Value& surf_mesh_cells = adv_value(*this, "surf_mesh_cells");
  const Value& n_layers = adv_value(*this, "n_layers");
  const bool surf_set = !surf_mesh_cells.is_null();
  const bool layers_set = !n_layers.is_null();
  if (surf_set != layers_set) {
    throw ValueError("Advanced parameters surf_mesh_cells and n_layers must both be set or both be None.");
  }
  if (surf_set) {
    return {adv_whole(*this, "surf_mesh_cells"), adv_whole(*this, "n_layers")};
  }
  // An absent target is converted like a none one, and fails the same way.
  const Value* mesh_cells = inputs.find("mesh_cells");
  return scaled_mesh_size(to_whole(mesh_cells != nullptr ? *mesh_cells : Value(), input_label("mesh_cells")));
}

}  // namespace skyloft::wing
