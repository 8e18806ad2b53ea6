#pragma once

// Text files of the log analysis: read whole, decoded as UTF-8 with the bytes
// that do not decode dropped, CR LF and a lone CR read as LF.  Logs of long
// coupled runs reach gigabytes, so the decoding works in place on the bytes
// as read: the text never needs a second copy.

#include <cstddef>
#include <string>
#include <string_view>

namespace skyloft::wing {

// Decodes `size` bytes in place and returns the length of the text, which
// only shrinks.  The text is valid UTF-8 with "\n" as its only line end.
std::size_t normalize_log_text(char* data, std::size_t size);

// A buffer for a whole file: memory mapped for it alone, so that a big log
// costs few page faults (huge pages where the system offers them) and its
// memory goes back to the system at once when the text is dropped.
class TextBuffer {
 public:
  TextBuffer() = default;
  explicit TextBuffer(std::size_t capacity);
  ~TextBuffer();
  TextBuffer(TextBuffer&& other) noexcept;
  TextBuffer& operator=(TextBuffer&& other) noexcept;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// A whole file's text, owned.
class LogText {
 public:
  LogText() = default;
  LogText(TextBuffer buffer, std::size_t size) : buffer_(std::move(buffer)), size_(size) {}

  std::string_view view() const { return {buffer_.data(), size_}; }

 private:
  TextBuffer buffer_;
  std::size_t size_ = 0;
};

// Reads the file at `path` exactly as given (a relative path from the
// process's working directory) and decodes it.  A file that cannot be opened
// or read, a directory included, raises a FileError naming the path; one
// that holds a NUL character a ValueError.
LogText read_log_text(const std::string& path);

}  // namespace skyloft::wing
