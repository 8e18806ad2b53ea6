#include "skyloft_host/http_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fmt/format.h>

namespace skyloft::host {
namespace {

// Cap on the response text kept. The size is checked before each append, so the text can exceed
// the cap by less than one 8192-byte buffer.
constexpr std::size_t kMaxAnswer = 8 * 1024 * 1024;

// Owns one descriptor and closes it on destruction. Copying is deleted so the descriptor is closed
// once, and a negative value from a failed socket() is held but never closed.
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

// The same limit applies to each blocking receive and to each send, not to the whole exchange:
// 1500 ms becomes 1 s and 500000 µs.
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

}  // namespace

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
  // Switches back to blocking mode so the SO_RCVTIMEO and SO_SNDTIMEO limits, not the caller,
  // bound each send and recv.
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
  // For "HTTP/1.0 404 Not Found" the first space is at 8 and the three characters after it parse
  // to 404. The blank + 4 check keeps those three characters inside the text.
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
