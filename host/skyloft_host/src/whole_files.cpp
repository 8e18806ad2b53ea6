#include "skyloft_host/whole_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <string>

#include "skyloft/errors.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

[[noreturn]] void cannot_write(const fs::path& path, int error) {
  throw FileError(fmt::format("cannot write {}: {}", path.string(), std::strerror(error)));
}

// Writes all of `data`; the errno of the failure otherwise.
int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A temporary file beside the target, removed unless it became the target.
class TempBeside {
 public:
  explicit TempBeside(const fs::path& target) : target_(target) {
    static std::atomic<unsigned> serial{0};
    // Hidden, and unique per process and call, so that concurrent writers
    // of one file never share a temporary.
    temporary_ = target.parent_path() /
                 fmt::format(".{}.{}-{}.tmp", target.filename().string(), ::getpid(), serial.fetch_add(1));
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) cannot_write(target_, errno);
  }
  ~TempBeside() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
  }
  TempBeside(const TempBeside&) = delete;
  TempBeside& operator=(const TempBeside&) = delete;

  int fd() const { return fd_; }

  void write(const char* data, std::size_t size) {
    if (const int error = write_all(fd_, data, size); error != 0) cannot_write(target_, error);
  }

  // The temporary takes the target's name; with `replace` unset a target
  // that exists by now is kept and false returned.
  bool commit(bool replace) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) cannot_write(target_, errno);
    if (replace) {
      if (::rename(temporary_.c_str(), target_.c_str()) != 0) cannot_write(target_, errno);
      committed_ = true;
      return true;
    }
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
      committed_ = true;
      return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) cannot_write(target_, errno);
    // A file system without the no-replace rename: a hard link is as good.
    if (::link(temporary_.c_str(), target_.c_str()) == 0) return true;  // the temporary goes in the destructor
    if (errno == EEXIST) return false;
    cannot_write(target_, errno);
  }

 private:
  fs::path target_;
  fs::path temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

void write_file_whole(const fs::path& path, std::string_view text) {
  TempBeside temporary(path);
  temporary.write(text.data(), text.size());
  temporary.commit(true);
}

bool copy_file_whole(const fs::path& from, const fs::path& to, bool replace) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw FileError(fmt::format("cannot read {}: {}", from.string(), std::strerror(errno)));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  struct stat info {};
  if (::fstat(in, &info) != 0) throw FileError(fmt::format("cannot read {}: {}", from.string(), std::strerror(errno)));
  TempBeside temporary(to);
  ::fchmod(temporary.fd(), info.st_mode & 0777);
  char buffer[64 * 1024];
  while (true) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileError(fmt::format("cannot read {}: {}", from.string(), std::strerror(errno)));
    if (n == 0) break;
    temporary.write(buffer, static_cast<std::size_t>(n));
  }
  return temporary.commit(replace);
}

void append_line_whole(const fs::path& path, std::string_view line) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) cannot_write(path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Every appender holds the lock, so cutting back a failed line never cuts
  // another's.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) cannot_write(path, errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) cannot_write(path, errno);
  std::string text;
  char last = '\n';
  if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') text += '\n';
  text.append(line);
  text += '\n';
  if (const int error = write_all(fd, text.data(), text.size()); error != 0) {
    if (::ftruncate(fd, info.st_size) != 0) {
      // The write's own error is the one to report.
    }
    cannot_write(path, error);
  }
}

}  // namespace skyloft::host
