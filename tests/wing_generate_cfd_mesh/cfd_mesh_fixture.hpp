#pragma once

// A CFD mesh skill on a recording host, with the table defaults as inputs, a
// realistic set of advanced settings and a fresh case directory.

#include <gtest/gtest.h>

#include <string>

#include "recording_host.hpp"
#include "skyloft/value.hpp"
#include "temp_case_dir.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing::test {

inline Map default_inputs() {
  return Map{
      {"airfoil_profiles", Value(List{Value("naca0012"), Value("naca0012")})},
      {"chords", Value(List{Value(1.0), Value(1.0)})},
      {"spans", Value(List{Value(3.0)})},
      {"sweeps", Value(List{Value(0.0)})},
      {"dihedrals", Value(List{Value(0.0)})},
      {"twists", Value(List{Value(0.0)})},
      {"mesh_cells", Value(200000)},
      {"y_plus", Value(50.0)},
      {"mach_number", Value(0.2)},
      {"reynolds_number", Value(5000000.0)},
      {"local_refine_box", Value()},
  };
}

inline Value setting(Value value) { return Value(Map{{"value", std::move(value)}}); }

// Mesh settings as a host would hand them over, plus two quality bounds that
// only the host's grading reads.
inline Map realistic_adv_params() {
  return Map{
      {"surf_mesh_cells", setting(Value())},
      {"n_layers", setting(Value())},
      {"blunt_te", setting(Value(0.002))},
      {"trailing_edge_shape", setting(Value("sharp"))},
      {"tip_cluster", setting(Value(1.5))},
      {"le_cluster", setting(Value(0.5))},
      {"te_cluster", setting(Value(0.25))},
      {"farfield_scale", setting(Value(20.0))},
      {"d0", setting(Value(1e-05))},
      {"hyperbolic_sweeps", setting(Value(40))},
      {"neighbor_rings", setting(Value(2))},
      {"diffuse_start", setting(Value(0.3))},
      {"sym_axis", setting(Value("y"))},
      {"sym_decay", setting(Value(0.5))},
      {"max_nonorthogonality_pass", setting(Value(65.0))},
      {"max_nonorthogonality_warning", setting(Value(80.0))},
  };
}

class CfdMeshTest : public ::testing::Test {
 protected:
  CfdMeshTest() {
    skill.inputs = default_inputs();
    skill.adv_params = realistic_adv_params();
    skill.case_dir = dir.str();
  }

  void set_adv(const std::string& name, Value value) { skill.adv_params.set(name, setting(std::move(value))); }

  // The command list of the one background hand-over so far.
  List chain() const {
    const auto calls = host.calls_to("_execute_commands");
    EXPECT_EQ(calls.size(), 1u);
    if (calls.empty()) return {};
    return calls.front().positional.at(0).as_list();
  }

  // Runs the skill and returns its mesh command, the first line of the chain.
  std::string run_mesh_command() {
    skill.run();
    const List lines = chain();
    return lines.empty() ? std::string() : lines.front().as_text();
  }

  skyloft::testing::RecordingHost host;
  skyloft::testing::TempCaseDir dir;
  WingGenerateCFDMesh skill{host.framework, host.bindings()};
};

}  // namespace skyloft::wing::test
