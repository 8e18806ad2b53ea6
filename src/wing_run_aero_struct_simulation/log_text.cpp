#include "wing_run_aero_struct_simulation/log_text.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "skyloft/errors.hpp"
#include "skyloft/path_text.hpp"
#include "skyloft/utf8.hpp"

namespace skyloft::wing {
namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

bool plain_byte(char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; }

// Length of the run of ASCII bytes other than CR at the start: such bytes
// pass through unchanged, so a clean log is only looked at, sixteen bytes at
// a time, and moved only after something was dropped.
std::size_t plain_run(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int stop = _mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, cr));
    if (stop != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
  }
#endif
  while (i < n && plain_byte(p[i])) ++i;
  return i;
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

TextBuffer::TextBuffer(std::size_t capacity) : capacity_(capacity) {
  // Room to start the text on a huge-page boundary.
  mapped_ = capacity + kHugePage;
  mapping_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) {
    mapping_ = nullptr;
    throw std::bad_alloc();
  }
  const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  data_ = reinterpret_cast<char*>(aligned);
#if defined(MADV_HUGEPAGE)
  ::madvise(data_, capacity, MADV_HUGEPAGE);  // only advice: without it the text is read all the same
#endif
}

TextBuffer::~TextBuffer() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapped_);
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  if (this != &other) {
    if (mapping_ != nullptr) ::munmap(mapping_, mapped_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

std::size_t normalize_log_text(char* data, std::size_t size) {
  std::size_t read = 0;
  std::size_t write = 0;
  // Set right after a CR was written as LF: an LF that follows it (once the
  // bytes between that do not decode are dropped) belongs to the same line end.
  bool after_cr = false;
  const std::string_view bytes(data, size);
  while (read < size) {
    if (!after_cr) {
      const std::size_t plain = plain_run(data + read, size - read);
      if (write != read) std::memmove(data + write, data + read, plain);
      read += plain;
      write += plain;
      if (read == size) break;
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
    const std::size_t length = valid_utf8_length(bytes, read);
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
  require_path_without_nul(path, "the path");
  const OpenFile file(path);
  if (file.fd() < 0) fail(path, errno);
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) fail(path, errno);
  if (S_ISDIR(info.st_mode)) fail(path, EISDIR);

  // The size is a hint: a file that grows while it is read (a log still being
  // written, or one without a size such as a pipe) is read to its end.
  TextBuffer buffer(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 64 * 1024);
  std::size_t size = 0;
  for (;;) {
    if (size == buffer.capacity()) {
      TextBuffer bigger(buffer.capacity() * 2);
      std::memcpy(bigger.data(), buffer.data(), size);
      buffer = std::move(bigger);
    }
    const ssize_t got = ::read(file.fd(), buffer.data() + size, buffer.capacity() - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(path, errno);
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  const std::size_t text_size = normalize_log_text(buffer.data(), size);
  return LogText(std::move(buffer), text_size);
}

}  // namespace skyloft::wing
