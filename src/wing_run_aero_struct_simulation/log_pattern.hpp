#pragma once

// Perl-style patterns with Unicode classes (\d a decimal digit, \w a letter,
// digit or underscore, \s any whitespace, line feeds included), JIT-compiled
// once, matched against decoded text (valid UTF-8, "\n" line ends only).
// PCRE2 is loaded when the first pattern is built (ImportError when it
// cannot be).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace skyloft::wing {

enum PatternFlags : std::uint32_t {
  kPlain = 0,
  kAnchored = 1U << 0,   // matches only at the offset given
  kLineMode = 1U << 1,   // "^" also matches right after each line feed
  kIgnoreCase = 1U << 2,
};

// The texts of one match: the whole match and its capturing groups.
class PatternMatch {
 public:
  static constexpr int kMaxGroups = 3;

  std::size_t start() const { return offsets_[0]; }
  std::size_t end() const { return offsets_[1]; }
  // A group that took no part in the match gives nothing.
  std::optional<std::string_view> group(int index) const;

 private:
  friend class Pattern;
  std::string_view subject_;
  std::size_t offsets_[2 * (kMaxGroups + 1)] = {};
  bool set_[kMaxGroups + 1] = {};
};

class Pattern {
 public:
  Pattern(std::string_view pattern, std::uint32_t flags);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // The first match that starts at `offset` or later (exactly at `offset`
  // for an anchored pattern).  Text before `offset` still counts as context
  // for "^" and "\b".  The subject must be valid UTF-8 and `offset` at the
  // start of a character.
  bool match(std::string_view subject, std::size_t offset, PatternMatch& found) const;

 private:
  void* code_ = nullptr;  // pcre2_code_8
  bool jit_ = false;
};

}  // namespace skyloft::wing
