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

// Texts hold UTF-8, and beside it two forms of what is not a character:
// - a byte that starts no valid sequence (a file name can hold one) stands
//   for U+DC80..U+DCFF, the stand-in a surrogate-escaping decoder gives
//   bytes 0x80..0xFF;
// - a surrogate U+D800..U+DFFF in its three-byte form ED A0..BF 80..BF, which
//   is how a lone \u escape of a document is kept (one of \udc80..\udcff is
//   kept as the byte it stands for, so ED B2..B3 xx are three such bytes).
// The JSON writer and list notation write both as the same \uXXXX escape, and
// order and length of texts go by these characters.  (A file name can hold
// the bytes of encoded surrogates too; they read as surrogates unless high
// ones stand right before a low one: written as escapes, a high and a low one
// would read back as one other character, so the bytes of such a run of high
// ones stand for themselves.  That way every text written reads back as the
// same bytes.)

// Reads the characters of a text one after another, in time linear in its
// length.
class CharacterReader {
 public:
  explicit CharacterReader(std::string_view text) : text_(text) {}

  bool done() const { return pos_ >= text_.size(); }
  // Offset of the next character's first byte.
  std::size_t position() const { return pos_; }
  // The next character; advances past its bytes.
  char32_t next();
  // Advances past the ASCII bytes that come next; returns how many.
  std::size_t skip_ascii();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  // The run of encoded high surrogates that `pos_` lies in ends here; whether
  // its bytes stand for themselves.
  std::size_t run_end_ = 0;
  bool run_as_bytes_ = false;
};

// Number of characters of a text.
std::size_t code_point_count(std::string_view text);

// Whether `a` comes before `b` when compared character by character by code
// point (the order of texts a record shows).
bool code_point_less(std::string_view a, std::string_view b);
struct CodePointOrder {
  bool operator()(std::string_view a, std::string_view b) const { return code_point_less(a, b); }
};

inline bool is_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

}  // namespace skyloft
