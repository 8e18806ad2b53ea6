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

char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (pos + len > text.size()) len = text.size() - pos;
  char32_t cp = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < len; ++i) cp = (cp << 6) | (byte(pos + i) & 0x3F);
  pos += len;
  return cp;
}

}  // namespace skyloft
