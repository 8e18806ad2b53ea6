#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace skyloft {

// Offset of the first byte that does not start a valid UTF-8 sequence, or
// nothing when the whole text is valid.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

// Drops every maximal invalid byte sequence and keeps the rest, as the common
// "ignore" error handler of UTF-8 decoders does.
std::string drop_invalid_utf8(std::string_view bytes);

// Length of the valid UTF-8 sequence that starts at `pos`, or 0 when the
// bytes there do not start one (overlong forms and surrogates included).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos);

// Decodes one code point starting at `pos` of valid UTF-8 and advances `pos`.
char32_t next_code_point(std::string_view text, std::size_t& pos);

}  // namespace skyloft
