#pragma once

// JSON documents (RFC 8259) with the number literals NaN, Infinity and
// -Infinity.  "1" reads as a whole number, "1.0" and "1e3" as floating-point
// numbers; a repeated key keeps its first position and its last value; a
// leading byte-order mark is rejected.

#include <filesystem>
#include <string>
#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft {

enum class Utf8Mode {
  Strict,  // invalid UTF-8 is a decode error
  Lossy,   // invalid byte sequences are dropped before parsing
};

// Parses text that is already valid UTF-8.  `source` names the document in
// error messages.
Value parse_json(std::string_view text, std::string_view source = "<text>");

// Reads and parses a whole file.  A file that cannot be read raises a
// FileError, bad content a JSONDecodeError; both name the path.
Value read_json_file(const std::filesystem::path& path, Utf8Mode mode);

// One-line JSON text: keys in mapping order, floating-point numbers in their
// shortest round-trip digits (whole values keep ".0"), NaN, Infinity and
// -Infinity for the non-finite values, non-ASCII text kept as UTF-8.
std::string to_json(const Value& value);

}  // namespace skyloft
