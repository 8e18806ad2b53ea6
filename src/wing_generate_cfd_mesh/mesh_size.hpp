#pragma once

// Sizing of the CFD mesh from a target total cell count.

#include <cstdint>
#include <utility>

namespace skyloft::wing {

// The baseline: 4000 surface cells times 50 layers stands for 200000 cells.
inline constexpr std::int64_t kDefaultSurfMeshCells = 4000;
inline constexpr std::int64_t kDefaultNLayers = 50;
inline constexpr std::int64_t kDefaultTotalCells = kDefaultSurfMeshCells * kDefaultNLayers;

// Surface cells and layers for `mesh_cells`: both baseline counts scaled by
// sqrt(mesh_cells / 200000) and rounded up, so that their product is at least
// the target.  A target below 1 raises a ValueError.
std::pair<std::int64_t, std::int64_t> scaled_mesh_size(std::int64_t mesh_cells);

}  // namespace skyloft::wing
