#pragma once

// Text files of the log analysis: read whole, decoded as UTF-8 with the bytes
// that do not decode dropped, CR LF and a lone CR read as LF.  Logs of long
// coupled runs reach gigabytes, so the decoding works in place on the bytes
// as read: the text never needs a second copy.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace skyloft::wing {

// Decodes `size` bytes in place and returns the length of the text, which
// only shrinks.  The text is valid UTF-8 with "\n" as its only line end.
std::size_t normalize_log_text(char* data, std::size_t size);

// A whole file's text, owned.
class LogText {
 public:
  LogText() = default;
  LogText(std::unique_ptr<char[]> data, std::size_t size) : data_(std::move(data)), size_(size) {}

  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// Reads the file at `path` exactly as given (a relative path from the
// process's working directory) and decodes it.  A file that cannot be opened
// or read, a directory included, raises a FileError naming the path.
LogText read_log_text(const std::string& path);

}  // namespace skyloft::wing
