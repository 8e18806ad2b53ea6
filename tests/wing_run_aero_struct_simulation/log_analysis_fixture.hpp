#pragma once

// A run-aero-struct-simulation skill on a recording host, for its
// coupled-log analysis operations, and a folder for the logs and scripts
// they read.

#include <gtest/gtest.h>

#include <string>

#include "recording_host.hpp"
#include "temp_case_dir.hpp"
#include "wing_run_aero_struct_simulation/wing_run_aero_struct_simulation.hpp"

namespace skyloft::testing {

class LogAnalysisTest : public ::testing::Test {
 public:
  LogAnalysisTest() : skill(host.framework, host.bindings()) {}

  // Writes the bytes to a file of the folder and returns its full path.
  Value file(const std::string& name, const std::string& bytes) const {
    dir.write(name, bytes);
    return Value(dir.str() + "/" + name);
  }

  Value parse(const std::string& bytes) const { return skill.parse_aero_struct_log(file("log.txt", bytes)); }

  RecordingHost host;
  wing::WingRunAeroStructSimulation skill;
  TempCaseDir dir;
};

inline List floats(std::initializer_list<double> values) {
  List out;
  for (const double v : values) out.emplace_back(v);
  return out;
}

}  // namespace skyloft::testing
