#include "skyloft_host/shell_words.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft/float_text.hpp"

namespace skyloft::host {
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
      out += "'\"'\"'";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string item_command_text(const Value& item) {
  switch (item.kind()) {
    case Kind::Null: return "None";
    case Kind::Bool: return item.as_bool() ? "True" : "False";
    case Kind::Int: return std::to_string(item.as_int());
    case Kind::Float: return shortest_float_text(item.as_float());
    case Kind::Text: return item.as_text();
    case Kind::List:
    case Kind::Map: break;
  }
  throw TypeError(fmt::format("a {} item has no command text", item.kind_name()));
}

}  // namespace skyloft::host
