#pragma once

// What the end-to-end tests share: a case directory on which `skyloft run`
// drives one skill with the stand-in toolchain, on gallery and viewer ports
// of its own, and the check that its three reviews passed.

#include <gtest/gtest.h>

#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

#include "host_test_support.hpp"
#include "skyloft/json.hpp"
#include "skyloft/value.hpp"
#include "skyloft_host/viewer_servers.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::testing {

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() : gallery(free_port()), viewer(free_port()) {}

  // The servers outlive the command; end the ones it started here.  A failed
  // test shows what the servers logged, since the case directory goes.
  ~EndToEnd() override {
    if (HasFailure()) {
      for (const char* log : {"log_html.txt", "log_trame.txt"}) {
        if (dir.exists(log)) std::cerr << "--- " << log << " ---\n" << read_file(dir.str() + "/" + log) << "\n";
      }
    }
    host::stop_host_server(dir.path(), gallery);
    host::stop_host_server(dir.path(), viewer);
  }

  // `skyloft run SKILL` on the case directory; `extra` goes after the options.
  Outcome run(const std::string& skill, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"run", skill, "--case-dir", dir.str(), "--standin", "--poll", "0.1", "--timeout",
                                  "300", "--gallery-port", std::to_string(gallery), "--viewer-port",
                                  std::to_string(viewer)};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_skyloft(args);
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

// The three review records, for further checks.
inline std::vector<Value> expect_all_pass(const Outcome& o, const std::string& skill) {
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

inline List texts(std::initializer_list<std::string> lines) {
  List out;
  for (const auto& l : lines) out.emplace_back(l);
  return out;
}

}  // namespace skyloft::testing
