#pragma once

// The HTTP server on 127.0.0.1 for the gallery and the viewer.

#include <filesystem>
#include <ostream>
#include <string>

namespace skyloft::host {

struct ServeOptions {
  int port = 0;
  std::filesystem::path root;   // files are served from here (the case directory)
  std::filesystem::path pages;  // generated pages, served by bare name before the root's files
  std::string index;            // the page served for "/"
};

// Serves GET and HEAD requests, several clients at once, until the process
// is ended; files are sent from disk piece by piece.  Only regular files
// below `root` or in `pages` are served; a path with a ".." segment never
// is.  Each request is logged on `log`.  Returns 1 when it cannot listen on
// the port.
int serve_http(const ServeOptions& options, std::ostream& log);

}  // namespace skyloft::host
