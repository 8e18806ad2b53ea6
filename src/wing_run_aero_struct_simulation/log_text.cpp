#include "wing_run_aero_struct_simulation/log_text.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "skyloft/errors.hpp"
#include "skyloft/utf8.hpp"

namespace skyloft::wing {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Eight bytes that are all ASCII and hold no CR pass through unchanged, so
// a clean log costs one load, two tests and (once something was dropped) one
// store per eight bytes.
bool plain_ascii_word(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const std::uint64_t cr = word ^ (kOnes * '\r');
  const bool has_cr = ((cr - kOnes) & ~cr & kHighBits) != 0;
  return (word & kHighBits) == 0 && !has_cr;
}

class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void fail(const std::string& path, int error) {
  throw FileError(fmt::format("cannot read {}: {}", path, std::strerror(error)));
}

}  // namespace

std::size_t normalize_log_text(char* data, std::size_t size) {
  std::size_t read = 0;
  std::size_t write = 0;
  // Set right after a CR was written as LF: an LF that follows it (once the
  // bytes between that do not decode are dropped) belongs to the same line end.
  bool after_cr = false;
  const std::string_view bytes(data, size);
  while (read < size) {
    if (!after_cr && read + 8 <= size && plain_ascii_word(data + read)) {
      if (write != read) std::memmove(data + write, data + read, 8);
      read += 8;
      write += 8;
      continue;
    }
    const auto byte = static_cast<unsigned char>(data[read]);
    if (byte < 0x80) {
      ++read;
      if (byte == '\r') {
        data[write++] = '\n';
        after_cr = true;
      } else if (byte == '\n' && after_cr) {
        after_cr = false;
      } else {
        data[write++] = static_cast<char>(byte);
        after_cr = false;
      }
      continue;
    }
    const std::size_t length = utf8_sequence_length(bytes, read);
    if (length == 0) {
      ++read;  // dropped; a CR before it still pairs with an LF after it
      continue;
    }
    if (write != read) std::memmove(data + write, data + read, length);
    read += length;
    write += length;
    after_cr = false;
  }
  return write;
}

LogText read_log_text(const std::string& path) {
  const OpenFile file(path);
  if (file.fd() < 0) fail(path, errno);
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) fail(path, errno);
  if (S_ISDIR(info.st_mode)) fail(path, EISDIR);

  // The size is a hint: a file that grows while it is read (a log still being
  // written, or one without a size such as a pipe) is read to its end.
  std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 64 * 1024;
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  std::size_t size = 0;
  for (;;) {
    if (size == capacity) {
      const std::size_t grown = capacity * 2;
      auto bigger = std::make_unique_for_overwrite<char[]>(grown);
      std::memcpy(bigger.get(), data.get(), size);
      data = std::move(bigger);
      capacity = grown;
    }
    const ssize_t got = ::read(file.fd(), data.get() + size, capacity - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(path, errno);
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  const std::size_t text_size = normalize_log_text(data.get(), size);
  return LogText(std::move(data), text_size);
}

}  // namespace skyloft::wing
