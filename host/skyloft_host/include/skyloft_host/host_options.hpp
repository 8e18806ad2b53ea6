#pragma once

// How a host is set up for one invocation.

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace skyloft::host {

struct HostOptions {
  // Run no command list and start no server: each command list is printed
  // on `out` as its audit-log object instead (and still logged).
  bool dry_run = false;
  std::ostream* out = &std::cout;
  // Messages for the user: failed foreground runs, servers that did not start.
  std::ostream* notices = &std::cerr;
  // Ports to serve the gallery and the viewer on instead of the ones the
  // skills ask for, so that hosts side by side do not collide.
  std::optional<int> gallery_port;
  std::optional<int> viewer_port;
  // The server program (skyloft-serve, see http_client.hpp); without one no
  // server can be started.
  std::filesystem::path server_program;
  std::string shell = "/bin/sh";
  // How long a launch waits for its server to answer.
  std::chrono::milliseconds server_start_timeout{10000};
};

}  // namespace skyloft::host
