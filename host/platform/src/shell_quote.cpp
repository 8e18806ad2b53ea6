/*
 * Quotes text as one shell word. Text made only of letters, digits and a few punctuation marks is
 * returned as it is, and anything else, including the empty string, is wrapped in single quotes.
 */
#include "skyloft/shell_quote.hpp"

namespace skyloft {
namespace {

bool safe_shell_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '@': case '%': case '+': case '=': case ':': case ',': case '.': case '/': case '_': case '-':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string shell_word(std::string_view text) {
  bool safe = !text.empty();
  for (const char c : text) safe = safe && safe_shell_char(c);
  if (safe) return std::string(text);
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A quote cannot sit inside single quotes, so it closes them, adds a double-quoted quote,
      // and reopens.
      out += "'\"'\"'";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

}  // namespace skyloft
