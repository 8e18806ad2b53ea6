#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace skyloft {

// Offset of the first byte that does not start a valid UTF-8 sequence, or
// nothing when the whole text is valid.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

// Length of the valid UTF-8 sequence that starts at `pos` (1 to 4), or 0
// when the bytes there do not start one: overlong forms, surrogates, code
// points beyond U+10FFFF and cut sequences are not valid.
std::size_t valid_utf8_length(std::string_view bytes, std::size_t pos);

// Drops every maximal invalid byte sequence and keeps the rest, as the common
// "ignore" error handler of UTF-8 decoders does.
std::string drop_invalid_utf8(std::string_view bytes);

// Decodes one code point starting at `pos` of valid UTF-8 and advances `pos`.
char32_t next_code_point(std::string_view text, std::size_t& pos);

}  // namespace skyloft
