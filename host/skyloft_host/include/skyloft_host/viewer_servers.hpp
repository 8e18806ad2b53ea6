#pragma once

// The figure gallery and the 3-D viewer: each a server process on
// 127.0.0.1 that outlives the call, started from the host's server program
// (`skyloft-serve`) and serving the case directory with its generated pages.

#include <filesystem>
#include <string>

#include "skyloft/value.hpp"
#include "skyloft_host/host_options.hpp"

namespace skyloft::host {

inline constexpr int kDefaultGalleryPort = 8001;
inline constexpr int kDefaultViewerPort = 8002;

// The port a call serves on: the host's override when set, else the
// keyword `port`, else the default.
int gallery_port(const Map& keywords, const HostOptions& options);
int viewer_port(const Map& keywords, const HostOptions& options);

std::string server_address(int port, std::string_view page);

// Writes the gallery page (keywords `port`, `plot_log_filename`,
// `server_log_filename`) and (re)starts the server; returns (answering,
// address).
Value launch_gallery(const std::string& skill, const std::filesystem::path& case_dir, const std::string& page,
                     const List& figures, const Map& keywords, const HostOptions& options);

// Writes the viewer page for the case files (keywords `port`,
// `server_log_filename`) and (re)starts the server; returns (answering,
// address "http://127.0.0.1:PORT/").
Value launch_viewer(const std::string& skill, const std::filesystem::path& case_dir, const List& files,
                    const Map& keywords, const HostOptions& options);

// (true, address) when an HTTP server answers on the port (with any status),
// else (false, the same address).
Value review_gallery(const std::string& page, const Map& keywords, const HostOptions& options);
Value review_viewer(const Map& keywords, const HostOptions& options);

// Ends a server that this host started on the port: the one that answers
// there as a skyloft server, and the one recorded for the case directory,
// each only when its command line shows it is our server program on that
// port.
void stop_host_server(const std::filesystem::path& case_dir, int port);

}  // namespace skyloft::host
