#include "skyloft_host/http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <vector>

#include "skyloft/json.hpp"
#include "skyloft/value.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

// Limit on the request head read in handle. Reading stops once the text reaches 16 KiB, and
// whatever was read is still parsed.
constexpr std::size_t kMaxRequest = 16 * 1024;
// Used here only by http_get, to cap the response it keeps.
constexpr std::size_t kMaxAnswer = 8 * 1024 * 1024;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void set_timeouts(int fd, std::chrono::milliseconds limit) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Chosen by extension alone and case-sensitively, so "page.HTML" and any unlisted ending get
// application/octet-stream.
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

// Returns nothing for a '%' that is not followed by two hex digits, so "%2" and "%zz" fail while
// "%2F" yields '/'. Decoding runs before the path is split, so a decoded slash then acts as a
// segment separator.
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
  // Starts past index 0, which answer has already checked is '/'. The <= bound lets the last
  // segment be examined even when it is empty after a trailing slash. "/a/" gives "a" and then an
  // empty segment; empty and "." segments are dropped.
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

// The bare root "/" maps to the index page in the pages folder, or to nothing when no index is
// set. A one-segment path prefers an existing regular file in the pages folder. Every other path
// is joined under the case root without checking that it exists; answer does that check.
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
  // Compares whole path components rather than characters, so a base of /srv/case accepts
  // /srv/case/a but not /srv/case2/a.
  return std::mismatch(base.begin(), base.end(), real.begin(), real.end()).first == base.end();
}

struct Reply {
  int status;
  std::string type;
  std::string body;
};

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return "Error";
  }
}

// Checks run in this order: method, stripping of the query and fragment, decoding, then the
// leading '/'. Because stripping comes before decoding, an encoded '?' stays in the path. HEAD
// gets the same Reply as GET, and handle drops the body.
Reply answer(const ServeOptions& options, std::string_view method, std::string_view raw_target) {
  if (method != "GET" && method != "HEAD") return {405, "text/plain; charset=utf-8", "only GET and HEAD\n"};
  const std::string_view without_query = raw_target.substr(0, raw_target.find_first_of("?#"));
  const auto target = percent_decoded(without_query);
  if (!target || target->empty() || target->front() != '/') return {400, "text/plain; charset=utf-8", "bad path\n"};
  // Answered before any file lookup, so no file can shadow the identity record of process id, port
  // and case root.
  if (*target == kIdentityPath) {
    const Value identity(Map{{"server", Value("skyloft")},
                             {"pid", Value(static_cast<long long>(::getpid()))},
                             {"port", Value(options.port)},
                             {"root", Value(options.root.string())}});
    return {200, "application/json", to_json(identity) + "\n"};
  }
  const auto file = file_for(options, *target);
  std::error_code ec;
  // Both the regular-file check and the containment check follow links. A link in either folder
  // that resolves outside both gets the same 404 as a missing file.
  if (!file || !fs::is_regular_file(*file, ec) || !(lies_in(*file, options.root) || lies_in(*file, options.pages))) {
    return {404, "text/plain; charset=utf-8", "not found\n"};
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in) return {404, "text/plain; charset=utf-8", "not readable\n"};
  // The whole file is read into memory as the body.
  return {200, content_type(*file), std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

void handle(int client, const ServeOptions& options, std::ostream& log) {
  // Each receive and send on this client is bounded at 5 s, so one silent client holds the serial
  // accept loop only that long per call.
  set_timeouts(client, std::chrono::milliseconds(5000));
  std::string request;
  char buffer[4096];
  // Reads until a blank line in CRLF or bare-LF form, 16 KiB, end of stream, an error or a
  // timeout. Whatever arrived is parsed, and any request body is ignored.
  while (request.find("\r\n\r\n") == std::string::npos && request.find("\n\n") == std::string::npos &&
         request.size() < kMaxRequest) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string line = request.substr(0, request.find_first_of("\r\n"));
  const auto first_blank = line.find(' ');
  // With no first space, the search starts at the line's end and yields npos. "GET /a HTTP/1.0"
  // gives method "GET" and target "/a"; for "GET /a" the target runs to the end of the line.
  const auto second_blank = line.find(' ', first_blank == std::string::npos ? line.size() : first_blank + 1);
  // Stays as the reply when the request line has no space, for example on an empty read.
  Reply reply{400, "text/plain; charset=utf-8", "bad request\n"};
  std::string method;
  std::string target;
  if (first_blank != std::string::npos) {
    method = line.substr(0, first_blank);
    target = line.substr(first_blank + 1, second_blank == std::string::npos ? std::string::npos
                                                                             : second_blank - first_blank - 1);
    reply = answer(options, method, target);
  }
  const std::string head = fmt::format(
      "HTTP/1.0 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\nConnection: "
      "close\r\n\r\n",
      reply.status, reason(reply.status), reply.type, reply.body.size());
  // The header is built for every method, so a HEAD reply still states the body's length. The body
  // is skipped for HEAD and whenever the header could not be sent.
  if (send_all(client, head) && method != "HEAD") send_all(client, reply.body);
  // Writes one log line per request with the method, target, status and body size, using "-" for
  // an empty method or target.
  log << fmt::format("{} {} {} {}", method.empty() ? "-" : method, target.empty() ? "-" : target, reply.status,
                     reply.body.size())
      << std::endl;
}

}  // namespace

// Ignores SIGPIPE so that a write to a client that has gone away returns an error instead of
// ending the process. Returns 1 when setup or accept fails; otherwise it keeps serving.
int serve_http(const ServeOptions& options, std::ostream& log) {
  ::signal(SIGPIPE, SIG_IGN);
  const Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.fd() < 0) {
    log << fmt::format("skyloft serve: cannot open a socket: {}", std::strerror(errno)) << std::endl;
    return 1;
  }
  // SO_REUSEADDR lets the port be bound again right after an earlier server on it has exited.
  const int yes = 1;
  ::setsockopt(listener.fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const sockaddr_in address = loopback(options.port);
  if (::bind(listener.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.fd(), 16) != 0) {
    log << fmt::format("skyloft serve: cannot listen on 127.0.0.1:{}: {}", options.port, std::strerror(errno))
        << std::endl;
    return 1;
  }
  log << fmt::format("skyloft serve: serving {} on http://127.0.0.1:{}/ (process {})", options.root.string(),
                     options.port, ::getpid())
      << std::endl;
  // Connections are handled one after another. The loop ends only when accept fails with something
  // other than EINTR or ECONNABORTED, and the connection Socket closes each client at the end of
  // its pass.
  while (true) {
    const int client = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      log << fmt::format("skyloft serve: accept failed: {}", std::strerror(errno)) << std::endl;
      return 1;
    }
    const Socket connection(client);
    handle(connection.fd(), options, log);
  }
}

// Connects with a wait bounded by poll on a non-blocking socket. It then returns to blocking mode,
// so the timeout limits each send and recv rather than the whole exchange, and reads until close
// or kMaxAnswer.
std::optional<HttpAnswer> http_get(int port, std::string_view path, std::chrono::milliseconds timeout) {
  const Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.fd() < 0) return std::nullopt;
  const sockaddr_in address = loopback(port);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return std::nullopt;
    pollfd waiting{socket.fd(), POLLOUT, 0};
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return std::nullopt;
  }
  const int flags = ::fcntl(socket.fd(), F_GETFL);
  ::fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK);
  set_timeouts(socket.fd(), timeout);
  if (!send_all(socket.fd(), fmt::format("GET {} HTTP/1.0\r\nHost: 127.0.0.1:{}\r\n\r\n", path, port))) {
    return std::nullopt;
  }
  std::string response;
  char buffer[8192];
  while (response.size() < kMaxAnswer) {
    const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    response.append(buffer, static_cast<std::size_t>(n));
  }
  // "HTTP/1.x NNN ..."
  if (response.size() < 12 || response.compare(0, 5, "HTTP/") != 0) return std::nullopt;
  const auto blank = response.find(' ');
  if (blank == std::string::npos || blank + 4 > response.size()) return std::nullopt;
  HttpAnswer answer;
  const char* digits = response.data() + blank + 1;
  const auto parsed = std::from_chars(digits, digits + 3, answer.status);
  if (parsed.ec != std::errc()) return std::nullopt;
  const auto body = response.find("\r\n\r\n");
  if (body != std::string::npos) answer.body = response.substr(body + 4);
  return answer;
}

}  // namespace skyloft::host
