#include "skyloft_host/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <optional>
#include <sstream>
#include <thread>

#include "skyloft/errors.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

// Everything the child needs, built before fork: after it only
// async-signal-safe calls are made.
struct PreparedChild {
  std::vector<std::string> args;
  std::vector<char*> argv;
  std::string cwd;
  std::string output;
  int output_flags = 0;

  explicit PreparedChild(const ProcessSpec& spec)
      : args(spec.argv), cwd(spec.cwd.string()), output(spec.output.string()) {
    if (args.empty()) throw ValueError("a process needs a program");
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    output_flags = O_WRONLY | O_CREAT | O_CLOEXEC | (spec.append_output ? O_APPEND : O_TRUNC);
  }
};

void write_all(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

// In the child: descriptors 0-2 set up, all others closed but `keep` (a
// close-on-exec descriptor whose closing tells the parent that exec
// happened), then exec.
[[noreturn]] void become(const PreparedChild& child, int keep) {
  const int null_fd = ::open("/dev/null", O_RDONLY);
  const int out_fd = ::open(child.output.c_str(), child.output_flags, 0644);
  if (null_fd < 0 || out_fd < 0) _exit(127);
  ::dup2(null_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(out_fd, 2);
  if (keep >= 3) {
    if (keep > 3) ::close_range(3, static_cast<unsigned>(keep) - 1, 0);
    ::close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
  } else {
    ::close_range(3, ~0U, 0);
  }
  if (::chdir(child.cwd.c_str()) != 0) {
    write_all(2, "skyloft: cannot enter the working directory ");
    write_all(2, child.cwd.c_str());
    write_all(2, "\n");
    _exit(127);
  }
  ::execv(child.argv[0], child.argv.data());
  write_all(2, "skyloft: cannot start ");
  write_all(2, child.argv[0]);
  write_all(2, ": ");
  write_all(2, std::strerror(errno));
  write_all(2, "\n");
  _exit(127);
}

// A file of /proc, read whole; nullopt when it cannot be. Reading one can
// fail midway when its process ends meanwhile (ESRCH), which must not throw
// as a stream's read error does.
std::optional<std::string> read_proc_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      ::close(fd);
      if (n < 0) return std::nullopt;
      return text;
    }
  }
}

// What /proc/PID/stat says of a process.
struct StatFields {
  char state = 0;    // of its main thread
  long group = 0;    // its process group
  long threads = 0;  // threads not yet reaped, a zombie main thread among them
};

std::optional<StatFields> read_stat(const fs::path& path) {
  const auto read = read_proc_file(path);
  if (!read) return std::nullopt;
  const std::string& text = *read;
  // "pid (command) state ppid pgrp ... num_threads ...": the command may
  // hold blanks and parentheses.
  const auto close_paren = text.rfind(')');
  if (close_paren == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close_paren + 1));
  StatFields stat;
  long parent = 0;
  if (!(fields >> stat.state >> parent >> stat.group)) return std::nullopt;
  // session, tty, tty group, flags, four fault counts, four times, priority, nice
  std::string skipped;
  for (int field = 0; field < 14; ++field) fields >> skipped;
  if (!(fields >> stat.threads)) return std::nullopt;
  return stat;
}

// A process has ended only when every one of its threads has: its main
// thread can be a zombie while others still run, and the process keeps its
// descriptors (a listening socket among them) until the last one ends.  The
// thread count is the kernel's own, taken at once; walking the threads'
// folders instead can miss threads that end during the walk.
bool has_ended(const StatFields& stat) {
  return (stat.state == 'Z' || stat.state == 'X') && stat.threads <= 1;
}

[[noreturn]] void fork_failed() { throw FileError(fmt::format("cannot start a process: {}", std::strerror(errno))); }

}  // namespace

int run_and_wait(const ProcessSpec& spec) {
  const PreparedChild child(spec);
  const pid_t pid = ::fork();
  if (pid < 0) fork_failed();
  if (pid == 0) become(child, -1);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw FileError(fmt::format("cannot wait for process {}: {}", pid, std::strerror(errno)));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 127;
}

pid_t spawn_detached(const ProcessSpec& spec) {
  const PreparedChild child(spec);
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) fork_failed();
  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(channel[0]);
    ::close(channel[1]);
    fork_failed();
  }
  if (middle == 0) {
    ::close(channel[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      // A group of its own, numbered as its pid: one signal to the group
      // then reaches everything it starts.
      ::setpgid(0, 0);
      become(child, channel[1]);
    }
    const ssize_t written = ::write(channel[1], &grandchild, sizeof grandchild);
    _exit(written == static_cast<ssize_t>(sizeof grandchild) && grandchild > 0 ? 0 : 1);
  }
  ::close(channel[1]);
  pid_t grandchild = -1;
  ssize_t got = 0;
  do {
    got = ::read(channel[0], &grandchild, sizeof grandchild);
  } while (got < 0 && errno == EINTR);
  // The channel reaches its end once the grandchild has exec'd (or died), so
  // whoever looks at the process from now on sees the program, not a copy of us.
  char rest = 0;
  while (got == static_cast<ssize_t>(sizeof grandchild)) {
    const ssize_t n = ::read(channel[0], &rest, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(sizeof grandchild) || grandchild <= 0) fork_failed();
  return grandchild;
}

bool process_alive(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // A zombie can still be signalled. When its state cannot be read, the
  // signal's answer stands.
  const auto stat = read_stat(fmt::format("/proc/{}/stat", pid));
  return !stat || !has_ended(*stat);
}

bool process_group_alive(pid_t group) {
  if (group <= 0) return false;
  if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
  // Ended members that nobody has reaped yet still receive signals.
  std::error_code ec;
  for (fs::directory_iterator entry("/proc", ec), end; !ec && entry != end; entry.increment(ec)) {
    const std::string name = entry->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = read_stat(entry->path() / "stat");
    if (stat && stat->group == group && !has_ended(*stat)) return true;
  }
  // A listing that failed told nothing of the members it did not reach.
  return static_cast<bool>(ec);
}

std::string process_command_line(pid_t pid) {
  return read_proc_file(fmt::format("/proc/{}/cmdline", pid)).value_or(std::string());
}

bool end_process(pid_t pid, std::chrono::milliseconds grace) {
  if (!process_alive(pid)) return true;
  ::kill(pid, SIGTERM);
  const auto wait_for_end = [pid](std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (process_alive(pid)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  };
  if (wait_for_end(grace)) return true;
  ::kill(pid, SIGKILL);
  return wait_for_end(std::chrono::milliseconds(2000));
}

}  // namespace skyloft::host
