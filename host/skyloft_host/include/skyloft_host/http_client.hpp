#pragma once

// The client side of the gallery and viewer servers: tells whether a server
// answers, and who it is.  The server itself is a program of its own
// (`skyloft-serve`), so that the host command loads no HTTP library.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace skyloft::host {

// Where a server tells who it is: {"server": "skyloft", "pid", "port", "root"}.
inline constexpr std::string_view kIdentityPath = "/.skyloft-server";

// The server program, which a host finds beside itself.
inline constexpr std::string_view kServerProgramName = "skyloft-serve";

struct HttpAnswer {
  int status = 0;
  std::string body;
};

// GET `path` from 127.0.0.1:`port`; nothing when no server answers within
// `timeout`.
std::optional<HttpAnswer> http_get(int port, std::string_view path, std::chrono::milliseconds timeout);

}  // namespace skyloft::host
