#pragma once

// An FEA mesh skill on a recording host, with its table's wingbox defaults
// and the inherited inputs as the host resolves them from the CFD mesh
// defaults, no advanced settings (the skill reads none) and a fresh case
// directory.

#include <gtest/gtest.h>

#include <string>

#include "recording_host.hpp"
#include "skyloft/value.hpp"
#include "temp_case_dir.hpp"
#include "wing_generate_fea_mesh/wing_generate_fea_mesh.hpp"

namespace skyloft::wing::test {

inline Map fea_default_inputs() {
  return Map{
      {"n_ribs", Value(10)},
      {"n_spars", Value(2)},
      {"total_elements_target", Value(3000)},
      {"wingbox_span", Value(0.95)},
      {"wingbox_chord_start", Value(0.2)},
      {"wingbox_chord_end", Value(0.8)},
      {"mach_number", Value(0.2)},
      {"reynolds_number", Value(5000000.0)},
      {"airfoil_profiles", Value(List{Value("naca0012"), Value("naca0012")})},
      {"chords", Value(List{Value(1.0), Value(1.0)})},
      {"sweeps", Value(List{Value(0.0)})},
      {"dihedrals", Value(List{Value(0.0)})},
      {"spans", Value(List{Value(3.0)})},
      {"twists", Value(List{Value(0.0)})},
  };
}

class FeaMeshTest : public ::testing::Test {
 protected:
  FeaMeshTest() {
    skill.inputs = fea_default_inputs();
    skill.case_dir = dir.str();
  }

  // The calls the skill made of the host, without its construction.
  std::vector<std::string> host_calls() const {
    std::vector<std::string> names = host.call_names();
    std::erase(names, std::string(skyloft::testing::kSkillInit));
    return names;
  }

  Value fail_with(const char* phase, const std::string& note) const {
    return Value(Map{{"phase", Value(phase)},
                     {"skill", Value("generate-fea-mesh")},
                     {"status", Value("fail")},
                     {"note", Value(note)}});
  }

  Value pass_of(const char* phase) const {
    return Value(Map{{"phase", Value(phase)}, {"skill", Value("generate-fea-mesh")}, {"status", Value("pass")}});
  }

  std::string folder() const { return dir.path().filename().string(); }

  skyloft::testing::RecordingHost host;
  skyloft::testing::TempCaseDir dir;
  WingGenerateFEAMesh skill{host.framework, host.bindings()};
};

}  // namespace skyloft::wing::test
