#pragma once

// A wing study driven from a shell on one fresh case directory: `skyloft
// run` of one skill after another with the stand-in toolchain, each on its
// own free gallery and viewer ports, and the servers it started ended at the end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_test_support.hpp"
#include "skyloft/json.hpp"
#include "skyloft_host/viewer_servers.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::testing {

class StudyCase : public ::testing::Test {
 protected:
  StudyCase() : gallery(free_port()), viewer(free_port()) {}

  ~StudyCase() override {
    host::stop_host_server(dir.path(), gallery);
    host::stop_host_server(dir.path(), viewer);
  }

  Outcome run(const std::string& skill) const {
    return run_skyloft({"run", skill, "--case-dir", dir.str(), "--standin", "--poll", "0.1", "--timeout", "300",
                        "--gallery-port", std::to_string(gallery), "--viewer-port", std::to_string(viewer)});
  }

  // The command lists of the audit log, in the order they ran.
  std::vector<Value> logged_commands() const { return json_lines(read_file(dir.str() + "/.skyloft/commands.jsonl")); }

  std::string gallery_address(const std::string& page) const {
    return "http://127.0.0.1:" + std::to_string(gallery) + "/" + page;
  }
  std::string viewer_address() const { return "http://127.0.0.1:" + std::to_string(viewer) + "/"; }

  TempCaseDir dir;
  int gallery;
  int viewer;
};

// The three review records of one `skyloft run`, all "pass"; the records.
inline std::vector<Value> expect_three_passes(const Outcome& o, const std::string& skill) {
  EXPECT_EQ(o.status, 0) << o.err;
  const auto records = json_lines(o.out);
  EXPECT_EQ(records.size(), 3u) << o.out;
  const char* phases[] = {"review_prepare", "review_run", "review_analyze"};
  for (std::size_t i = 0; i < records.size() && i < 3; ++i) {
    EXPECT_EQ(records[i].as_map().at("phase"), Value(phases[i]));
    EXPECT_EQ(records[i].as_map().at("skill"), Value(skill));
    EXPECT_EQ(records[i].as_map().at("status"), Value("pass")) << to_json(records[i]);
  }
  return records;
}

}  // namespace skyloft::testing
