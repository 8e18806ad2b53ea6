/*
 * Serves generated gallery and viewer pages by starting an external server program on a local
 * port, and checks or stops such servers. A launch writes its page into the pages folder, stops
 * any of our own servers on the port, and spawns the program detached. It then records the pid in
 * a per-port file and waits until the port's identity answer names that pid. Each launch and
 * review returns whether a server answered, paired with the address. stop_host_server ends only
 * processes whose command line shows the server program on that port, and removes the pid files.
 */
#include "skyloft_host/viewer_servers.hpp"

#include <charconv>
#include <fmt/format.h>
#include <thread>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft_host/case_state.hpp"
#include "skyloft_host/http_client.hpp"
#include "skyloft_host/process.hpp"
#include "skyloft_host/site_pages.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace skyloft::host {
namespace {

constexpr auto kAnswerTimeout = 1000ms;

// An explicit option wins over the keyword, and a missing or null keyword gives the fallback. A
// text "8080" is refused, with its kind named in the error.
int port_from(const Map& keywords, const std::optional<int>& override_port, int fallback) {
  if (override_port) return *override_port;
  const Value* port = keywords.find("port");
  if (port == nullptr || port->is_null()) return fallback;
  if (!port->is_int() || port->as_int() <= 0 || port->as_int() > 65535) {
    throw ValueError(fmt::format("port must be a whole number from 1 to 65535, not {}",
                                 port->is_int() ? std::to_string(port->as_int()) : std::string(port->kind_name())));
  }
  return static_cast<int>(port->as_int());
}

std::string text_keyword(const Map& keywords, std::string_view name, std::string_view fallback) {
  const Value* v = keywords.find(name);
  if (v == nullptr || v->is_null()) return std::string(fallback);
  if (!v->is_text()) throw TypeError(fmt::format("{} must be a text, not {}", name, v->kind_name()));
  return v->as_text();
}

// Page names become file names in the pages folder.
void check_page_name(const std::string& page) {
  // The name must not be empty, '.' or '..', nor hold a slash or NUL, so it names a file directly
  // inside the pages folder.
  if (page.empty() || page == "." || page == ".." || page.find('/') != std::string::npos ||
      page.find('\0') != std::string::npos) {
    throw ValueError(fmt::format("page name '{}' must be a plain file name", page));
  }
}

fs::path case_path(const fs::path& case_dir) {
  if (case_dir.empty()) throw ValueError("the skill has no case directory");
  // The absolute, normalized form is what the server receives as its root and what names its pid
  // file.
  return fs::absolute(case_dir).lexically_normal();
}

// Whether the process runs our server program on the port; or the
// `skyloft serve` that earlier hosts started, so that one left running is
// replaced as before.
bool is_our_server(pid_t pid, int port) {
  if (!process_alive(pid)) return false;
  const std::string command_line = process_command_line(pid);
  // The /proc command line ends each argument with NUL, so the text up to the first NUL is the
  // program path.
  const fs::path program = fs::path(command_line.substr(0, command_line.find('\0'))).filename();
  using namespace std::string_literals;
  const bool server_program =
      program == kServerProgramName || (program == "skyloft" && command_line.find("\0serve\0"s) != std::string::npos);
  // The std::string literals keep their embedded NULs, and the NUL after the number stops port 80
  // from matching 8080.
  return server_program && command_line.find("\0--port\0"s + std::to_string(port) + "\0"s) != std::string::npos;
}

// Who answers on the port as a skyloft server: its pid and the case
// directory it serves.
struct ServerIdentity {
  pid_t pid = -1;
  fs::path root;
};

std::optional<ServerIdentity> answering_server(int port) {
  const auto answer = http_get(port, kIdentityPath, kAnswerTimeout);
  // No answer, a non-200 status, or a body that is not a JSON map with an integer pid means no
  // identity is known, and parse errors are swallowed.
  if (!answer || answer->status != 200) return std::nullopt;
  try {
    const Value identity = parse_json(answer->body, "server identity");
    const Value* pid = identity.is_map() ? identity.as_map().find("pid") : nullptr;
    if (pid == nullptr || !pid->is_int()) return std::nullopt;
    const Value* root = identity.as_map().find("root");
    // A missing root leaves the path empty, which stop_host_server takes as unknown.
    return ServerIdentity{static_cast<pid_t>(pid->as_int()),
                          root != nullptr && root->is_text() ? fs::path(root->as_text()) : fs::path()};
  } catch (const Error&) {
  }
  return std::nullopt;
}

std::optional<pid_t> answering_pid(int port) {
  if (const auto server = answering_server(port)) return server->pid;
  return std::nullopt;
}

std::optional<pid_t> recorded_pid(const fs::path& case_dir, int port) {
  const auto text = read_text_file(server_pid_path(case_dir, port));
  if (!text) return std::nullopt;
  long pid = 0;
  // from_chars stops at the trailing newline, so "123\n" gives 123, while leading blanks or a zero
  // pid give nothing.
  const auto res = std::from_chars(text->data(), text->data() + text->size(), pid);
  if (res.ec != std::errc() || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Starts the server program and waits until it answers as itself.
bool start_server(const fs::path& case_dir, int port, const std::string& index, const std::string& server_log,
                  const std::string& what, const HostOptions& options) {
  const fs::path log = case_dir / server_log;
  if (options.server_program.empty()) {
    *options.notices << fmt::format("skyloft: no server program, so the {} is not served on port {}\n", what, port);
    return false;
  }
  if (std::error_code ec; !fs::is_regular_file(options.server_program, ec)) {
    *options.notices << fmt::format("skyloft: the server program {} is missing, so the {} is not served on port {}\n",
                                    options.server_program.string(), what, port);
    return false;
  }
  // Stopping first clears the port and this case's pid file before the new pid is written.
  stop_host_server(case_dir, port);
  const pid_t pid = spawn_detached(ProcessSpec{{options.server_program.string(), "--port", std::to_string(port),
                                                "--root", case_dir.string(), "--pages", pages_dir(case_dir).string(),
                                                "--index", index},
                                               case_dir,
                                               log,
                                               true});
  // The pid is recorded before waiting, so a later stop can find a server that is still starting
  // when the wait runs out.
  write_text_file_atomically(server_pid_path(case_dir, port), fmt::format("{}\n", pid));
  const auto deadline = std::chrono::steady_clock::now() + options.server_start_timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Only an identity answer with this very pid counts, not another process answering on the
    // port, and a dead child ends the wait early.
    if (answering_pid(port) == pid) return true;
    if (!process_alive(pid)) break;
    std::this_thread::sleep_for(20ms);
  }
  *options.notices << fmt::format("skyloft: the {} server did not start on port {}; see {}\n", what, port,
                                  log.string());
  // A recorded pid of a server that is gone could later name an unrelated
  // process, which `kill $(cat ...)` would then hit.
  if (!process_alive(pid)) {
    std::error_code ec;
    fs::remove(server_pid_path(case_dir, port), ec);
  }
  return false;
}

void write_page(const fs::path& case_dir, const std::string& name, const std::string& html) {
  ensure_state_dir(case_dir);
  write_text_file_atomically(pages_dir(case_dir) / name, html);
}

// The pair reads [answering, address], as every launch and review returns it.
Value status_pair(bool answering, std::string address) { return Value(List{Value(answering), Value(std::move(address))}); }

}  // namespace

int gallery_port(const Map& keywords, const HostOptions& options) {
  return port_from(keywords, options.gallery_port, kDefaultGalleryPort);
}

int viewer_port(const Map& keywords, const HostOptions& options) {
  return port_from(keywords, options.viewer_port, kDefaultViewerPort);
}

std::string server_address(int port, std::string_view page) {
  return fmt::format("http://127.0.0.1:{}/{}", port, url_path(page));
}

Value launch_gallery(const std::string& skill, const fs::path& case_dir_given, const std::string& page,
                     const List& figures, const Map& keywords, const HostOptions& options) {
  check_page_name(page);
  const int port = gallery_port(keywords, options);
  const std::string plot_log = text_keyword(keywords, "plot_log_filename", "");
  const std::string server_log = text_keyword(keywords, "server_log_filename", "log_html.txt");
  const std::string address = server_address(port, page);
  // A dry run returns before the case directory is checked or any page written.
  if (options.dry_run) {
    *options.notices << fmt::format("skyloft: dry run: the gallery is not started (it would serve {})\n", address);
    return status_pair(false, address);
  }
  const fs::path case_dir = case_path(case_dir_given);
  write_page(case_dir, page, gallery_page(skill, page, figures, case_dir, plot_log));
  return status_pair(start_server(case_dir, port, page, server_log, "gallery", options), address);
}

Value launch_viewer(const std::string& skill, const fs::path& case_dir_given, const List& files, const Map& keywords,
                    const HostOptions& options) {
  const int port = viewer_port(keywords, options);
  const std::string server_log = text_keyword(keywords, "server_log_filename", "log_trame.txt");
  const std::string address = server_address(port, "");
  if (options.dry_run) {
    *options.notices << fmt::format("skyloft: dry run: the viewer is not started (it would serve {})\n", address);
    return status_pair(false, address);
  }
  const fs::path case_dir = case_path(case_dir_given);
  // One index per port, so viewers of one case on different ports keep separate pages.
  const std::string index = fmt::format("viewer-{}.html", port);
  write_page(case_dir, index, viewer_page(skill, files, case_dir));
  return status_pair(start_server(case_dir, port, index, server_log, "viewer", options), address);
}

// Any HTTP answer counts, whatever its status: the flag says whether a server
// is there, not whether the page is.
Value review_gallery(const std::string& page, const Map& keywords, const HostOptions& options) {
  const int port = gallery_port(keywords, options);
  // The page is percent-encoded into the request path, just as in its address.
  const auto answer = http_get(port, fmt::format("/{}", url_path(page)), kAnswerTimeout);
  return status_pair(answer.has_value(), server_address(port, page));
}

Value review_viewer(const Map& keywords, const HostOptions& options) {
  const int port = viewer_port(keywords, options);
  const auto answer = http_get(port, "/", kAnswerTimeout);
  return status_pair(answer.has_value(), server_address(port, ""));
}

void stop_host_server(const fs::path& case_dir, int port) {
  // The server answering there may serve another case directory, whose pid
  // file must not outlive it: the pid could later name an unrelated process.
  const auto answering = answering_server(port);
  // The answering server is ended only if its command line shows our program on this port, and its
  // root's pid file is removed only if it recorded that same pid.
  if (answering && is_our_server(answering->pid, port) && end_process(answering->pid, 3000ms) &&
      !answering->root.empty() && recorded_pid(answering->root, port) == answering->pid) {
    std::error_code ec;
    fs::remove(server_pid_path(answering->root, port), ec);
  }
  // The pid recorded here may belong to a server that no longer answers on the port but still
  // runs, and it is ended too if it is still ours.
  if (const auto recorded = recorded_pid(case_dir, port); recorded && is_our_server(*recorded, port)) {
    end_process(*recorded, 3000ms);
  }
  std::error_code ec;
  // The pid file goes in every case, even when its process was not ours or would not end.
  fs::remove(server_pid_path(case_dir, port), ec);
}

}  // namespace skyloft::host
