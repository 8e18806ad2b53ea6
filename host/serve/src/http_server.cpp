#include "skyloft_serve/http_server.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <vector>

#include "skyloft/json.hpp"
#include "skyloft/value.hpp"
#include "skyloft_host/http_client.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

// Matching is by exact, case-sensitive extension, so "a.PNG" is sent as application/octet-stream.
std::string content_type(const fs::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".json") return "application/json";
  if (ext == ".txt" || ext == ".log" || ext == ".py" || ext == ".dat") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes, and a '%' without two hex digits after it invalidates the whole target.
// Decoding happens before the path is split, so "%2F" acts as a separator, "%2E%2E" becomes a ".."
// segment that safe_segments rejects, and "%00" becomes a NUL it also rejects.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_digit(text[i + 1]);
    const int lo = hex_digit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// The path's segments, or nothing for a path that could leave the root.
std::optional<std::vector<std::string>> safe_segments(std::string_view path) {
  std::vector<std::string> segments;
  // Starts past the leading '/', which answer has checked is present. Empty and "." segments are
  // dropped, so "//a/./b" yields {a, b} and "/" yields none.
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string segment(path.substr(start, end - start));
    if (segment == "..") return std::nullopt;
    if (segment.find('\0') != std::string::npos) return std::nullopt;
    if (!segment.empty() && segment != ".") segments.push_back(segment);
    start = end + 1;
  }
  return segments;
}

// No segments means the index page. A single segment names a generated page when such a regular
// file exists in pages, and otherwise the path resolves below root. Existence and containment are
// checked by answer, not here.
std::optional<fs::path> file_for(const ServeOptions& options, std::string_view target) {
  const auto segments = safe_segments(target);
  if (!segments) return std::nullopt;
  if (segments->empty()) {
    if (options.index.empty()) return std::nullopt;
    return options.pages / options.index;
  }
  if (segments->size() == 1) {
    const fs::path page = options.pages / segments->front();
    std::error_code ec;
    if (fs::is_regular_file(page, ec)) return page;
  }
  fs::path file = options.root;
  for (const auto& s : *segments) file /= s;
  return file;
}

// Whether the file, symbolic links followed, lies in the folder: a link in
// the case directory must not carry a request outside it.
bool lies_in(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  const fs::path real = fs::canonical(file, ec);
  if (ec) return false;
  const fs::path base = fs::canonical(folder, ec);
  if (ec) return false;
  // Compares whole path components, so /data/case2 is not inside /data/case. canonical fails for a
  // missing file, which counts as outside.
  return std::mismatch(base.begin(), base.end(), real.begin(), real.end()).first == base.end();
}

// What a request is answered with: a short text, or a case file sent from
// disk piece by piece so that a large file never sits in memory.
struct Reply {
  int status;
  std::string type;
  std::string body;
  // This is set only for a 200 reply whose content comes from disk, and body then stays empty.
  std::optional<fs::path> file;
};

Reply text_reply(int status, std::string body) { return {status, "text/plain; charset=utf-8", std::move(body), {}}; }

Reply answer(const ServeOptions& options, std::string_view method, std::string_view raw_target) {
  if (method != "GET" && method != "HEAD") return text_reply(405, "only GET and HEAD\n");
  // Query and fragment are cut off before decoding, so an encoded "%3F" stays part of the path.
  const std::string_view without_query = raw_target.substr(0, raw_target.find_first_of("?#"));
  const auto target = percent_decoded(without_query);
  if (!target || target->empty() || target->front() != '/') return text_reply(400, "bad path\n");
  // The identity path answers with this process's id, port and root as JSON without touching the
  // filesystem.
  if (*target == kIdentityPath) {
    const Value identity(Map{{"server", Value("skyloft")},
                             {"pid", Value(static_cast<long long>(::getpid()))},
                             {"port", Value(options.port)},
                             {"root", Value(options.root.string())}});
    return {200, "application/json", to_json(identity) + "\n", {}};
  }
  const auto file = file_for(options, *target);
  std::error_code ec;
  // Directories and missing files fail the regular-file test. A file whose real path lies under
  // neither root nor pages gets 404, even when a link in either folder points to it.
  if (!file || !fs::is_regular_file(*file, ec) || !(lies_in(*file, options.root) || lies_in(*file, options.pages))) {
    return text_reply(404, "not found\n");
  }
  return {200, content_type(*file), {}, *file};
}

constexpr std::size_t kFileChunk = 64 * 1024;

// An open case file with the one buffer its pieces pass through.
struct OpenFile {
  int fd = -1;
  std::vector<char> buffer;
  // The provider lambda holds a shared_ptr copy, so the descriptor stays open until httplib drops
  // the provider.
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

void send_file(const fs::path& path, const std::string& type, httplib::Response& res) {
  auto file = std::make_shared<OpenFile>();
  file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  // The opened descriptor is checked again with fstat, since the file may have changed after
  // answer tested its path. Its size at this moment becomes the announced length.
  if (file->fd < 0 || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const Reply missing = text_reply(404, "not readable\n");
    res.status = missing.status;
    res.set_content(missing.body, missing.type);
    return;
  }
  file->buffer.resize(kFileChunk);
  res.status = 200;
  res.set_content_provider(static_cast<std::size_t>(info.st_size), type,
                           [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             // Each call reads at most one buffer at the asked offset. pread
                             // leaves the descriptor's own offset untouched, so the position comes
                             // only from `offset`, and an interrupted read is retried.
                             const std::size_t wanted = std::min(length, file->buffer.size());
                             ssize_t got = -1;
                             do {
                               got = ::pread(file->fd, file->buffer.data(), wanted, static_cast<off_t>(offset));
                             } while (got < 0 && errno == EINTR);
                             // A file cut short while it is sent ends the connection.
                             if (got <= 0) return false;
                             return sink.write(file->buffer.data(), static_cast<std::size_t>(got));
                           });
}

void respond(const ServeOptions& options, const httplib::Request& req, httplib::Response& res) {
  const Reply reply = answer(options, req.method, req.target);
  if (reply.file) {
    send_file(*reply.file, reply.type, res);
    return;
  }
  res.status = reply.status;
  res.set_content(reply.body, reply.type);
}

// The socket options of the listener: an address in TIME_WAIT may be taken
// again, but a port another process listens on may not be shared.
void listener_options(int fd) {
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

int serve_http(const ServeOptions& options, std::ostream& log) {
  ::signal(SIGPIPE, SIG_IGN);
  httplib::Server server;
  // The logger may run on several worker threads at once, so writes to `log` are serialized by
  // this mutex.
  std::mutex log_lock;
  server.set_socket_options(listener_options);
  // One request per connection, as browsers expect of a small server; an
  // idle or slow client holds one worker only until its timeout.
  server.set_keep_alive_max_count(1);
  server.set_keep_alive_timeout(5);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_default_headers({{"Cache-Control", "no-store"}});
  // Every request is answered here, before routing, so no routes are registered and httplib's own
  // path matching is never used.
  server.set_pre_routing_handler([&options](const httplib::Request& req, httplib::Response& res) {
    respond(options, req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_logger([&log, &log_lock](const httplib::Request& req, const httplib::Response& res) {
    // When the response has no Content-Length header, the size is logged as 0.
    const std::string size = res.get_header_value("Content-Length");
    const std::lock_guard<std::mutex> hold(log_lock);
    log << fmt::format("{} {} {} {}", req.method.empty() ? "-" : req.method, req.target.empty() ? "-" : req.target,
                       res.status, size.empty() ? "0" : size)
        << std::endl;
  });
  // errno is cleared so that a bind failure which sets no errno gets the generic message rather
  // than a stale error.
  errno = 0;
  if (!server.bind_to_port("127.0.0.1", options.port)) {
    const int error = errno;
    log << fmt::format("skyloft-serve: cannot listen on 127.0.0.1:{}: {}", options.port,
                       error != 0 ? std::strerror(error) : "the address cannot be bound")
        << std::endl;
    return 1;
  }
  log << fmt::format("skyloft-serve: serving {} on http://127.0.0.1:{}/ (process {})", options.root.string(),
                     options.port, ::getpid())
      << std::endl;
  // This blocks for as long as the server runs. A false return is reported with errno and gives
  // exit status 1.
  if (!server.listen_after_bind()) {
    log << fmt::format("skyloft-serve: stopped serving on 127.0.0.1:{}: {}", options.port, std::strerror(errno))
        << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace skyloft::host
