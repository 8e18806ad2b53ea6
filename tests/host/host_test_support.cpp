/*
 * Helpers for the host tests run child programs, pick test ports, wait on conditions, read
 * JSON-lines output and set up small file systems. `run_program` spawns a child whose output goes
 * to temporary files that it reads back after the child ends, and `run_skyloft` puts the built
 * executable in front of the arguments. `free_port` keeps one open, locked file per port it hands
 * out, held for the rest of the process in a static list, so parallel test processes are never
 * given the same port. `SmallTmpfs` mounts and resizes a tmpfs only where the process may mount,
 * and `fill_disk` and `temporary_files` work inside such a folder.
 */
#include "host_test_support.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "skyloft/json.hpp"

extern char** environ;

namespace skyloft::testing {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields empty text, not an error; callers such as `run_program`
  // rely on that.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Outcome run_program(const std::vector<std::string>& argv) {
  // Output goes to unique temporary files rather than pipes, so a child writing a lot can never
  // block on a full pipe while the parent waits for it.
  char out_name[] = "/tmp/skyloft_out_XXXXXX";
  char err_name[] = "/tmp/skyloft_err_XXXXXX";
  const int out_fd = ::mkstemp(out_name);
  const int err_fd = ::mkstemp(err_name);
  if (out_fd < 0 || err_fd < 0) throw std::runtime_error("mkstemp failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end of file at once instead of waiting on the terminal of the test run.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  // `posix_spawn` wants non-const `char*`, so the arguments are copied into strings this function
  // owns.
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (auto& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  // `posix_spawn` does not search PATH, so the first argument must be a path to the program.
  const int spawned = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  // The parent's copies of the output files are closed here; the child keeps its own through the
  // dup2 actions.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_fd);
  ::close(err_fd);
  Outcome outcome;
  // If the spawn fails, status stays -1 and the output texts come back empty, because nothing
  // wrote them.
  if (spawned == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal reports 128 plus the signal number, as shells do, so SIGKILL
    // gives 137.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  outcome.out = read_file(out_name);
  outcome.err = read_file(err_name);
  std::filesystem::remove(out_name);
  std::filesystem::remove(err_name);
  return outcome;
}

Outcome run_skyloft(const std::vector<std::string>& args) {
  // SKYLOFT_EXE is the path of the built skyloft executable, known when this file is compiled.
  std::vector<std::string> argv{SKYLOFT_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv);
}

namespace {

// The socket is closed at once, so a true result only says the port was free at that moment.
bool can_bind(int port, bool reuse_address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (reuse_address) {
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

}  // namespace

// SO_REUSEADDR lets a port pass even while old connections sit in TIME_WAIT, matching how the
// server binds.
bool port_takeable_by_server(int port) { return can_bind(port, true); }

// Test processes run side by side, and a server starts some time after its
// port was picked, so a port the kernel merely found free could be picked by
// a parallel test too, or taken meanwhile by a client connection, whose
// local ports come from the ephemeral range.  Ports are therefore taken
// below that range, and each is reserved for the rest of the process by an
// exclusive lock on a file named after it, which ends with the process.
int free_port() {
  constexpr int kFirst = 20000;
  constexpr int kCount = 12000;  // below the usual ephemeral range, 32768 on
  static std::vector<int> held_locks;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "skyloft-test-ports";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The start depends on the process id and on how many ports this process holds, so processes and
  // successive calls start far apart. With n ports held, the start is 20000 + (pid x 7919 + n x
  // 104729) mod 12000, and the walk then wraps within 20000 to 31999.
  int port = kFirst + static_cast<int>((::getpid() * 7919L + static_cast<long>(held_locks.size()) * 104729L) % kCount);
  for (int tried = 0; tried < kCount; ++tried, port = kFirst + (port - kFirst + 1) % kCount) {
    const std::string lock_path = (folder / std::to_string(port)).string();
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    // The non-blocking lock fails when any other open of that file holds it, even one in this same
    // process, so a port is never handed out twice. The bind without reuse also refuses a port
    // that still has TIME_WAIT connections.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !can_bind(port, false)) {
      ::close(fd);
      continue;
    }
    // The descriptor is never closed, so the lock, and with it the reservation, lasts until the
    // process ends.
    held_locks.push_back(fd);
    return port;
  }
  // Reached only after all 12000 ports were locked elsewhere or busy.
  throw std::runtime_error("no free port for a test server");
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is checked before any sleep, so one that already holds returns true at once. A
  // zero limit means a single check.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Empty lines, such as the one after a final newline, are skipped.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::vector<Value> json_lines(const std::string& text) {
  std::vector<Value> values;
  // Each kept line must be one complete JSON value; the output is not parsed as a whole.
  for (const auto& line : text_lines(text)) values.push_back(parse_json(line));
  return values;
}

SmallTmpfs::SmallTmpfs(const std::filesystem::path& where, const std::string& size) : where_(where) {
  std::filesystem::create_directories(where_);
  // Mounting needs privileges; when refused, the object stays unmounted and `why_not_` keeps the
  // system's reason.
  if (::mount("tmpfs", where_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0) {
    mounted_ = true;
  } else {
    why_not_ = std::string("cannot mount a tmpfs here (needs root): ") + std::strerror(errno);
  }
}

SmallTmpfs::~SmallTmpfs() {
  // MNT_DETACH unmounts even while files inside are still open, so the destructor does not fail on
  // a busy mount.
  if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
}

bool SmallTmpfs::resize(const std::string& size) {
  // MS_REMOUNT changes the size and keeps the files; this returns false at once when nothing was
  // mounted.
  return mounted_ && ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT, ("size=" + size).c_str()) == 0;
}

void fill_disk(const std::filesystem::path& file) {
  std::ofstream filler(file, std::ios::binary | std::ios::app);
  const std::string block(4096, 'x');
  // Each 4096-byte block is flushed right away, so the first write the full disk refuses ends the
  // loop instead of staying in the stream buffer.
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
}

std::vector<std::string> temporary_files(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  // The recursive walk throws when the folder does not exist, so callers pass one that does.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // ".tmp" anywhere in the name counts, not just as the ending.
    if (entry.path().filename().string().find(".tmp") != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

}  // namespace skyloft::testing
