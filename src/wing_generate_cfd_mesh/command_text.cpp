/*
 * Turns values into the text that command lines and notes need. Numbers go through the shortest
 * float text or decimal digits. Texts, lists and maps go into a repr-like list notation, and
 * command_text makes any value one shell word with shell_word. quoted_text escapes a text one
 * character at a time using CharacterReader. item_text and plain_text recurse into each other
 * through list_notation: a text is quoted inside a list but left bare at top level. word_list
 * checks the words a host call returned, and join_words and the log helpers assemble the final
 * line.
 */
#include "wing_generate_cfd_mesh/command_text.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "skyloft/errors.hpp"
#include "skyloft/float_text.hpp"
#include "skyloft/shell_quote.hpp"
#include "skyloft/utf8.hpp"
#include "skyloft_wing/unicode_data.hpp"

namespace skyloft::wing {
namespace {

// Characters above code 127 that a repr escapes: control, format,
// surrogate, private-use and unassigned characters, and separators.  ASCII
// never comes here, so ASCII text does not load ICU.
bool printable(char32_t cp) {
  // Every category not listed, such as letters, marks, digits, punctuation and symbols, counts as
  // printable and is copied as its original bytes.
  switch (unicode_category(cp)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

std::string quoted_text(const std::string& text) {
  const bool has_single = text.find('\'') != std::string::npos;
  const bool has_double = text.find('"') != std::string::npos;
  // The single quote is used unless the text holds a single quote and no double quote. So "it's"
  // comes out as "it's" with no escape, while a text holding both kinds uses single quotes and
  // escapes each ' as \'.
  const char quote = (has_single && !has_double) ? '"' : '\'';
  std::string out(1, quote);
  CharacterReader reader(text);
  while (!reader.done()) {
    // The start offset lets a printable character be copied as the bytes it was read from instead
    // of being re-encoded.
    const std::size_t start = reader.position();
    // What is not a character (a byte that is not part of valid UTF-8, which
    // a file name can hold, or a lone surrogate kept from a document) comes
    // out as its surrogate, written \uXXXX below, so the notation stays
    // valid UTF-8 and names the byte.
    const char32_t cp = reader.next();
    // pos - start is the byte length of the character just read, for example 2 for é.
    const std::size_t pos = reader.position();
    if (cp == '\\') {
      out += "\\\\";
    } else if (cp == static_cast<char32_t>(quote)) {
      out += '\\';
      out += quote;
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp < 0x20 || cp == 0x7F) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
    } else if (cp < 0x80 || (!is_surrogate(cp) && printable(cp))) {
      out.append(text, start, pos - start);
    } else if (cp <= 0xFF) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
    } else if (cp <= 0xFFFF) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
    } else {
      out += fmt::format("\\U{:08x}", static_cast<unsigned>(cp));
    }
  }
  out += quote;
  return out;
}

// The text of one item inside list notation.
std::string item_text(const Value& v) {
  // Inside a list, a text is quoted while lists and maps recurse. Every other kind (None, True, 1,
  // 2.5) is written as plain_text writes it.
  switch (v.kind()) {
    case Kind::Text: return quoted_text(v.as_text());
    case Kind::List:
    case Kind::Map: return list_notation(v);
    default: return plain_text(v);
  }
}

}  // namespace

std::string floating_text(double value) { return shortest_float_text(value); }

std::string whole_text(std::int64_t value) { return std::to_string(value); }

// Map keys are always quoted. Items follow the order the Map or List iterates them in, and an
// empty value gives "{}" or "[]".
std::string list_notation(const Value& value) {
  std::string out;
  if (value.is_map()) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.as_map()) {
      if (!first) out += ", ";
      first = false;
      out += quoted_text(key);
      out += ": ";
      out += item_text(item);
    }
    out += '}';
    return out;
  }
  out += '[';
  bool first = true;
  for (const Value& item : value.as_list()) {
    if (!first) out += ", ";
    first = false;
    out += item_text(item);
  }
  out += ']';
  return out;
}

// A top-level text comes out unchanged, so the text a b gives a b, while the list holding it gives
// ['a b'].
std::string plain_text(const Value& value) {
  switch (value.kind()) {
    case Kind::Null: return "None";
    case Kind::Bool: return value.as_bool() ? "True" : "False";
    case Kind::Int: return whole_text(value.as_int());
    case Kind::Float: return floating_text(value.as_float());
    case Kind::Text: return value.as_text();
    case Kind::List:
    case Kind::Map: return list_notation(value);
  }
  return {};
}

// The value is rendered first and quoted after, so a whole list becomes a single shell word.
std::string command_text(const Value& value) { return shell_word(plain_text(value)); }

// Items are checked in order, and the first one that is not a text raises before any word is
// returned.
std::vector<std::string> word_list(const Value& words) {
  if (!words.is_list()) {
    throw TypeError(fmt::format("quoted_values returned {}, not a sequence of words", words.kind_name()));
  }
  std::vector<std::string> out;
  for (const Value& word : words.as_list()) {
    if (!word.is_text()) {
      throw TypeError(fmt::format("sequence item: expected str instance, {} found", word.kind_name()));
    }
    out.push_back(word.as_text());
  }
  return out;
}

// An absent word leaves no extra blank, so "a", absent, "b" gives "a b".
std::string join_words(const std::vector<std::optional<std::string>>& words) {
  std::string out;
  bool first = true;
  for (const auto& word : words) {
    if (!word) continue;
    if (!first) out += ' ';
    first = false;
    out += *word;
  }
  return out;
}

std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  return out;
}

// The log name is inserted as given, without shell_word.
std::string log_fresh(std::string_view log) { return fmt::format(" > {} 2>&1", log); }
std::string log_append(std::string_view log) { return fmt::format(" >> {} 2>&1", log); }

}  // namespace skyloft::wing
