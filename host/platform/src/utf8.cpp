#include "skyloft/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace skyloft {
namespace {

// Offset of the first byte at or after `pos` that is not ASCII.  Documents
// are mostly ASCII, so eight bytes are looked at in one step.
std::size_t skip_ascii(std::string_view s, std::size_t pos) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (pos + 8 <= s.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, s.data() + pos, sizeof word);
    if ((word & kHighBits) != 0) break;
    pos += 8;
  }
  while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

std::size_t valid_utf8_length(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (pos + len > s.size()) return 0;
  if (byte(pos + 1) < lo || byte(pos + 1) > hi) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
  }
  return len;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
  std::size_t pos = skip_ascii(bytes, 0);
  while (pos < bytes.size()) {
    const std::size_t len = valid_utf8_length(bytes, pos);
    if (len == 0) return pos;
    pos = skip_ascii(bytes, pos + len);
  }
  return std::nullopt;
}

// Dropping one byte at a time is the same as dropping maximal invalid
// subparts: every byte after an invalid lead that could have continued it is
// a continuation byte, which can never start a valid sequence itself.
std::string drop_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t valid_end = skip_ascii(bytes, pos);
    if (valid_end > pos) {
      out.append(bytes.substr(pos, valid_end - pos));
      pos = valid_end;
      continue;
    }
    const std::size_t len = valid_utf8_length(bytes, pos);
    if (len > 0) out.append(bytes.substr(pos, len));
    pos += len > 0 ? len : 1;
  }
  return out;
}

namespace {

// The length of an encoded surrogate at `pos`, or 0.  U+DC80..U+DCFF
// (ED B2..B3 xx) are held as the byte they stand for, never encoded, so
// those bytes stand for themselves.
std::size_t encoded_surrogate_length(std::string_view s, std::size_t pos) {
  if (pos + 3 > s.size() || static_cast<unsigned char>(s[pos]) != 0xED) return 0;
  const auto second = static_cast<unsigned char>(s[pos + 1]);
  const auto third = static_cast<unsigned char>(s[pos + 2]);
  const bool surrogate = second >= 0xA0 && second <= 0xBF && second != 0xB2 && second != 0xB3;
  return surrogate && third >= 0x80 && third <= 0xBF ? 3 : 0;
}

// Whether the bytes at `pos` read as a low surrogate: an encoded one, or a
// byte that starts nothing valid (U+DC80..U+DCFF).
bool low_surrogate_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size() || static_cast<unsigned char>(s[pos]) < 0x80) return false;
  if (encoded_surrogate_length(s, pos) == 3) return static_cast<unsigned char>(s[pos + 1]) >= 0xB0;
  return valid_utf8_length(s, pos) == 0;
}

bool encoded_high_surrogate_at(std::string_view s, std::size_t pos) {
  return encoded_surrogate_length(s, pos) == 3 && static_cast<unsigned char>(s[pos + 1]) < 0xB0;
}

}  // namespace

char32_t CharacterReader::next() {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text_[i])); };
  const char32_t lead = byte(pos_);
  if (lead < 0x80) {
    ++pos_;
    return lead;
  }
  std::size_t len = valid_utf8_length(text_, pos_);
  if (len == 0 && encoded_surrogate_length(text_, pos_) == 3) {
    if (!encoded_high_surrogate_at(text_, pos_)) {
      len = 3;
    } else {
      if (pos_ >= run_end_) {
        run_end_ = pos_;
        while (encoded_high_surrogate_at(text_, run_end_)) run_end_ += 3;
        run_as_bytes_ = low_surrogate_at(text_, run_end_);
      }
      len = run_as_bytes_ ? 0 : 3;
    }
  }
  if (len == 0) {
    ++pos_;
    return 0xDC00 + lead;
  }
  char32_t cp = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (byte(pos_ + i) & 0x3F);
  pos_ += len;
  return cp;
}

std::size_t CharacterReader::skip_ascii() {
  const std::size_t start = pos_;
  pos_ = skyloft::skip_ascii(text_, pos_);
  return pos_ - start;
}

std::size_t code_point_count(std::string_view text) {
  CharacterReader reader(text);
  std::size_t count = reader.skip_ascii();
  while (!reader.done()) {
    reader.next();
    count += 1 + reader.skip_ascii();
  }
  return count;
}

bool code_point_less(std::string_view a, std::string_view b) {
  // Bytes of valid UTF-8 compare in code-point order; only the other forms
  // need decoding.
  if (!first_invalid_utf8(a) && !first_invalid_utf8(b)) return a < b;
  CharacterReader x(a);
  CharacterReader y(b);
  while (!x.done() && !y.done()) {
    const char32_t cx = x.next();
    const char32_t cy = y.next();
    if (cx != cy) return cx < cy;
  }
  return x.done() && !y.done();
}

}  // namespace skyloft
