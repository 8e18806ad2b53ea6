// `skyloft-serve` as a process: many clients at once, large files from
// disk, and the requests it refuses.

#include "skyloft_host/http_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host_test_support.hpp"
#include "skyloft_host/process.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::host {
namespace {

using namespace std::chrono_literals;
using testing::TempCaseDir;

// A connected client socket, closed when it goes away.
class Client {
 public:
  // The connect result is stored in connected_ rather than asserted, so each test decides whether
  // a failed connect matters.
  explicit Client(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // A 30-second receive timeout makes a blocked recv in receive() fail, so a server that never
    // closes the connection ends the read instead of hanging the test.
    timeval limit{30, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  // The socket closes on destruction, which ends a stalled client's connection when its test scope
  // ends; copying is deleted so the descriptor is closed exactly once.
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  void send(const std::string& text) const {
    // MSG_NOSIGNAL makes a send to a peer that already closed fail rather than raise SIGPIPE and
    // kill the test process. A short send also fails the assertion, because the whole text must go
    // out in one call.
    ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
  }

  // Reads to the end of the answer, keeping at most `keep` bytes of it;
  // returns how many bytes came.
  std::size_t receive(std::string& kept, std::size_t keep = 1 << 16) const {
    std::size_t total = 0;
    // Reads in 64 KiB chunks until recv returns 0 (the peer closed) or fails (an error or the
    // timeout), so the loop ends only on one of those. Example: with keep 512 and a first chunk of
    // 65536 bytes, 512 bytes are appended and total becomes 65536.
    std::string buffer(1 << 16, '\0');
    while (true) {
      const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
      if (n <= 0) return total;
      const auto got = static_cast<std::size_t>(n);
      // Appends only the room that is left, keep minus kept.size(); once kept is full nothing more
      // is stored, but total keeps counting.
      if (kept.size() < keep) kept.append(buffer, 0, std::min(got, keep - kept.size()));
      total += got;
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Sends one raw request on a fresh connection and returns at most the first 64 KiB of the reply,
// gathered until the server closes the connection or the 30-second timeout passes.
std::string ask(int port, const std::string& request) {
  const Client client(port);
  client.send(request);
  std::string answer;
  client.receive(answer);
  return answer;
}

// The status code of a raw answer ("HTTP/1.x NNN ..."), or 0.
int status_of(const std::string& answer) {
  // The status is the three characters at offsets 9 to 11, after "HTTP/1.x ": "HTTP/1.0 404 Not
  // Found" gives "404", so 404. An answer shorter than 12 characters, or one not starting with
  // "HTTP/1.", gives 0, which no test expects.
  if (answer.size() < 12 || answer.rfind("HTTP/1.", 0) != 0) return 0;
  return std::atoi(answer.substr(9, 3).c_str());
}

// VmHWM is the peak resident set size in KiB. std::stol skips the spaces after the label and stops
// at " kB". The result is -1 when the file cannot be read or has no such line.
long peak_memory_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

class ServeProcess : public ::testing::Test {
 protected:
  // Each test gets a fresh case directory holding one plain file and an index page, and its own
  // server on a free port that logs to serve.log in that directory.
  ServeProcess() : port(testing::free_port()) {
    dir.write("a.txt", "a case file\n");
    dir.write(".skyloft/pages/index.html", "<p>index</p>\n");
    pid = spawn_detached(ProcessSpec{{SKYLOFT_SERVE_EXE, "--port", std::to_string(port), "--root", dir.str(),
                                      "--pages", dir.str() + "/.skyloft/pages", "--index", "index.html"},
                                     dir.path(),
                                     dir.path() / "serve.log",
                                     false});
    // The server counts as answering once a GET of "/" succeeds, polled for up to 10 s. Each test
    // asserts this first, so a server that failed to start gives one clear failure.
    answering = testing::wait_until([&] { return http_get(port, "/", 500ms).has_value(); }, 10000ms);
  }
  // Runs even when the server never answered, so no server process outlives its test.
  ~ServeProcess() override { end_process(pid, 2000ms); }

  TempCaseDir dir;
  int port;
  pid_t pid = -1;
  bool answering = false;
};

// Two connections hold the server: one connected but silent, one that sent only part of a request
// line. A third request must still get its whole file within 2 s.
TEST_F(ServeProcess, AStalledClientDoesNotHoldUpAnother) {
  ASSERT_TRUE(answering) << testing::read_file(dir.str() + "/serve.log");
  const Client silent(port);
  const Client half_way(port);
  ASSERT_TRUE(silent.connected());
  half_way.send("GET /a.t");
  // The pause gives the server time to accept both stalled connections before the real request
  // arrives.
  std::this_thread::sleep_for(50ms);
  // Each stalled client keeps the server for seconds; this one must not wait.
  const auto answer = http_get(port, "/a.txt", 2000ms);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "a case file\n");
}

TEST_F(ServeProcess, ALargeFileIsSentWithoutHoldingItInMemory) {
  ASSERT_TRUE(answering);
  // kSize is 2^30 = 1073741824 bytes, the Content-Length the answer must carry.
  constexpr std::size_t kSize = std::size_t{1} << 30;
  {
    const int fd = ::open((dir.path() / "big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);  // sparse: no disk used
    ::close(fd);
  }
  // The peak is read before the request, so the check measures growth caused by serving the file
  // and not the server's start-up footprint.
  const long before = peak_memory_kib(pid);
  const Client client(port);
  client.send("GET /big.bin HTTP/1.0\r\n\r\n");
  std::string head;
  // Only the first 512 bytes are kept, enough for the header, while the returned count covers the
  // whole answer.
  const std::size_t received = client.receive(head, 512);
  ASSERT_NE(head.find("Content-Length: 1073741824\r\n"), std::string::npos) << head;
  const std::size_t body_start = head.find("\r\n\r\n");
  ASSERT_NE(body_start, std::string::npos);
  // The body is everything after the blank line that ends the header: received minus (offset of
  // "\r\n\r\n" + 4) must be exactly 2^30.
  EXPECT_EQ(received - (body_start + 4), kSize);
  const long after = peak_memory_kib(pid);
  ASSERT_GT(before, 0);
  // Peak memory may grow by less than 64 MiB (64 × 1024 KiB), a sixteenth of the file, so a server
  // that held the whole file in memory would fail.
  EXPECT_LT(after - before, 64 * 1024) << "peak resident memory grew from " << before << " KiB to " << after << " KiB";
}

TEST_F(ServeProcess, HeadAnswersWithoutTheBody) {
  ASSERT_TRUE(answering);
  // "a case file\n" is 12 bytes, so the header must announce Content-Length 12 even though no body
  // follows.
  const std::string answer = ask(port, "HEAD /a.txt HTTP/1.0\r\n\r\n");
  EXPECT_EQ(status_of(answer), 200) << answer;
  EXPECT_NE(answer.find("Content-Length: 12\r\n"), std::string::npos) << answer;
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "");
}

TEST_F(ServeProcess, OnlyGetAndHeadAreServed) {
  ASSERT_TRUE(answering);
  // Each method is sent with Content-Length: 0, so the request is complete and can be refused only
  // for its method, with 405.
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH"}) {
    const std::string answer = ask(port, std::string(method) + " /a.txt HTTP/1.0\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(status_of(answer), 405) << method << ": " << answer;
  }
  const int unknown = status_of(ask(port, "BREW /a.txt HTTP/1.0\r\n\r\n"));
  // An unknown method may be refused either as a malformed request (400) or as a method not
  // allowed (405).
  EXPECT_TRUE(unknown == 400 || unknown == 405) << unknown;
}

TEST_F(ServeProcess, NoTargetLeadsOutOfTheCaseDirectory) {
  ASSERT_TRUE(answering);
  TempCaseDir outside;
  outside.write("secret.txt", "not to be served");
  // The target climbs one level above the served root and names the other temporary directory by
  // its folder name.
  const std::string secret = "/../" + outside.path().filename().string() + "/secret.txt";
  // The targets cover plain and percent-encoded dot segments, encoded slashes, a doubled leading
  // slash, an encoded NUL, backslashes, a climb that first enters a real directory, and an invalid
  // percent escape.
  for (const std::string& target :
       {secret, "/..%2f" + outside.path().filename().string() + "%2fsecret.txt", std::string("/../etc/passwd"),
        std::string("/%2e%2e/%2e%2e/etc/passwd"), std::string("/.%2e/.%2e/etc/passwd"),
        std::string("/%2F..%2F..%2Fetc%2Fpasswd"), std::string("//etc/passwd"), std::string("/a.txt%00.png"),
        std::string("/..\\..\\etc\\passwd"), std::string("/.skyloft/../../etc/passwd"), std::string("/%zz")}) {
    const std::string answer = ask(port, "GET " + target + " HTTP/1.0\r\n\r\n");
    // Either 404 or 400 counts as refused. The answer must also hold neither "root:" nor the
    // secret text, so content sent along with a refusal status still fails the test.
    const bool refused = status_of(answer) == 404 || status_of(answer) == 400;
    EXPECT_TRUE(refused) << target << ": " << answer.substr(0, 200);
    EXPECT_EQ(answer.find("root:"), std::string::npos) << target;
    EXPECT_EQ(answer.find("not to be served"), std::string::npos) << target;
  }
  // The same files by their own names are served.
  EXPECT_EQ(status_of(ask(port, "GET /a.txt HTTP/1.0\r\n\r\n")), 200);
}

}  // namespace
}  // namespace skyloft::host
