#pragma once

// JSON documents (RFC 8259) with the number literals NaN, Infinity and
// -Infinity.  "1" reads as a whole number, "1.0" and "1e3" as floating-point
// numbers; every number literal reads as the nearest double (one beyond the
// double range as an infinity, however many digits it has); a repeated key
// keeps its first position and its last value.  Rejected: a leading
// byte-order mark, anything after the document (also after a NUL byte),
// lists and objects nested deeper than the depth limit, and, unless the
// caller keeps them, \u escapes of lone surrogates.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft {

// Lists and objects may nest this many levels deep in a document, about as
// deep as other common readers take; a deeper document is a decode error, so
// no value the reader gives is too deep to copy, compare or write.
inline constexpr std::size_t kMaxJsonDepth = 1000;

enum class Utf8Mode {
  Strict,  // invalid UTF-8 is a decode error
  Lossy,   // invalid byte sequences are dropped before parsing
};

// What a \u escape of a lone surrogate (one that pairs with nothing, such as
// \udc80, which a surrogate-escaping writer makes of the byte 0x80) reads as.
enum class LoneSurrogates {
  // A decode error: what a caller gives, and what is kept of it, stays
  // well-formed text.
  Refuse,
  // Kept (documents that something else wrote): \udc80..\udcff as the byte
  // it stands for, any other in the three-byte form of its surrogate
  // (utf8.hpp); `to_json` writes both back as the same escape.
  Keep,
};

// Parses a text; text that is not valid UTF-8 is a decode error.  `source`
// names the document in error messages.
Value parse_json(std::string_view text, std::string_view source = "<text>", std::size_t max_depth = kMaxJsonDepth,
                 LoneSurrogates surrogates = LoneSurrogates::Refuse);

// Reads and parses a whole file.  A file that cannot be read raises a
// FileError, bad content a JSONDecodeError; both name the path.
Value read_json_file(const std::filesystem::path& path, Utf8Mode mode,
                     LoneSurrogates surrogates = LoneSurrogates::Refuse, std::size_t max_depth = kMaxJsonDepth);

// One-line JSON text: keys in mapping order, floating-point numbers in their
// shortest round-trip digits (whole values keep ".0"), NaN, Infinity and
// -Infinity for the non-finite values, non-ASCII text kept as UTF-8 (a byte
// of a text that is not valid UTF-8 written as the escape \udcNN, a kept
// lone surrogate as its own escape).
std::string to_json(const Value& value);

}  // namespace skyloft
