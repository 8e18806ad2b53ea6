#pragma once

// Helpers of the host tests: running the skyloft command as a subprocess,
// free ports on 127.0.0.1, bounded waits and JSON lines.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "skyloft/value.hpp"

namespace skyloft::testing {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end with standard input from /dev/null.
Outcome run_program(const std::vector<std::string>& argv);

// Runs the built skyloft command with these arguments.
Outcome run_skyloft(const std::vector<std::string>& args);

// A port on 127.0.0.1 that nothing listens on right now.
int free_port();

// Polls `done` until it holds or `limit` passes; returns whether it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));

// Each non-empty line parsed as JSON.
std::vector<Value> json_lines(const std::string& text);

// The non-empty lines of a text.
std::vector<std::string> text_lines(const std::string& text);

std::string read_file(const std::string& path);

}  // namespace skyloft::testing
