#pragma once

// The command line of the packaged mesh generator.

#include <cstdint>
#include <string>

#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// "python script_generate_mesh.py" with the section lists, the resolved mesh
// size and the mesh settings, starting log_mesh.txt afresh.  Values are read
// and converted in word order, so the first failing word is the one reported.
std::string mesh_command(const WingSkill& skill, std::int64_t surf_mesh_cells, std::int64_t n_layers);

}  // namespace skyloft::wing
