#include "skyloft/json.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>
#include <sys/mman.h>

#include "skyloft/errors.hpp"
#include "skyloft/float_text.hpp"
#include "skyloft/path_text.hpp"
#include "skyloft/utf8.hpp"

namespace skyloft {
namespace {

// Strings are decoded in place, so the reader never needs a buffer of its
// own (its internal stack stays unused: no copy per string or number, and no
// arithmetic on the stack's initial null pointer).  Nesting is followed by
// recursion in the reader, which the depth limit bounds.
constexpr unsigned kParseFlags =
    rapidjson::kParseInsituFlag | rapidjson::kParseNanAndInfFlag | rapidjson::kParseNumbersAsStringsFlag;

// The value of a number literal that follows the JSON grammar: an integer
// literal is a whole number (a double only beyond the int64 range); a
// fraction or an exponent makes a floating-point number.  Any literal reads as
// the nearest double, one beyond the double range as an infinity.
Value number_from_literal(std::string_view text, bool integer) {
  const char* const first = text.data();
  const char* const last = text.data() + text.size();
  if (integer) {
    std::int64_t whole = 0;
    const auto res = std::from_chars(first, last, whole);
    if (res.ec == std::errc() && res.ptr == last) return Value(static_cast<long long>(whole));
  } else {
    double d = 0.0;
    const auto res = std::from_chars(first, last, d);
    if (res.ec == std::errc() && res.ptr == last) return Value(d);
  }
  return Value(read_decimal(text).value_or(std::numeric_limits<double>::quiet_NaN()));
}

// Gives the pages of a large buffer that the parse has left behind back to
// the system while the parse goes on: the text before the token being read
// is never looked at again (a failure's position is told on a fresh copy),
// and the values built from it are copies.  So a document and the value
// built from it are not both held whole at the end of the parse.  The pages
// stay mapped; they read as zeros if touched again.
class ConsumedText {
 public:
  explicit ConsumedText(std::string& buffer)
      : released_(page_floor(buffer.data()) + kPage), end_(buffer.data() + buffer.size()) {}

  // Everything before `p` is no longer needed.
  void passed(const char* p) {
    if (p - released_ < kStep || p > end_) return;
    char* const upto = page_floor(p);
    madvise(released_, static_cast<std::size_t>(upto - released_), MADV_DONTNEED);
    released_ = upto;
  }

 private:
  static constexpr std::ptrdiff_t kPage = 4096;
  // Released in steps large enough that the system calls cost nothing.
  static constexpr std::ptrdiff_t kStep = std::ptrdiff_t{8} << 20;

  static char* page_floor(const char* p) {
    return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) & ~static_cast<std::uintptr_t>(kPage - 1));
  }

  char* released_;  // pages from the buffer's first whole page up to here are released
  const char* end_;
};

// What stopped a parse, beyond the reader's own syntax errors.
enum class Refusal { None, TooDeep, LoneSurrogate };

// Builds a Value from SAX events without recursion.  The items of the open
// lists and the entries of the open objects wait on two shared stacks; a
// closing container takes its own off them into a list or mapping of exactly
// its size, so a large document holds no spare capacity.
class ValueBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueBuilder> {
 public:
  ValueBuilder(std::size_t max_depth, LoneSurrogates surrogates, ConsumedText& consumed)
      : max_depth_(max_depth), surrogates_(surrogates), consumed_(consumed) {}

  bool Null() { return add(); }
  bool Bool(bool b) { return add(b); }
  bool Number(std::string_view literal, bool integer) {
    consumed_.passed(literal.data());
    return add(number_from_literal(literal, integer));
  }
  bool NonFinite(double d) { return add(d); }
  bool String(const char* s, rapidjson::SizeType len, bool) {
    consumed_.passed(s);
    return add(std::string(s, len));
  }
  bool StartObject() { return open(true); }
  bool Key(const char* s, rapidjson::SizeType len, bool) {
    // The entry waits for its value; whatever nests inside that value is
    // taken off the stack again before the value arrives.
    entries_.emplace_back(std::string(s, len), Value());
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    const std::size_t first = frames_.back().first;
    frames_.pop_back();
    Map map;
    map.reserve(entries_.size() - first);
    // A repeated key keeps its first position and takes the last value.
    for (auto it = entries_.begin() + static_cast<std::ptrdiff_t>(first); it != entries_.end(); ++it) {
      map.set(std::move(it->first), std::move(it->second));
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end());
    return add(Value(std::move(map)));
  }
  bool StartArray() { return open(false); }
  bool EndArray(rapidjson::SizeType) {
    const std::size_t first = frames_.back().first;
    frames_.pop_back();
    const auto begin = items_.begin() + static_cast<std::ptrdiff_t>(first);
    List list(std::make_move_iterator(begin), std::make_move_iterator(items_.end()));
    items_.erase(begin, items_.end());
    return add(Value(std::move(list)));
  }

  Value take() { return std::move(root_); }
  Refusal refusal() const { return refusal_; }
  // The code point of the lone surrogate escape that stopped the parse.
  char32_t surrogate() const { return surrogate_; }

  bool keeps_lone_surrogates() const { return surrogates_ == LoneSurrogates::Keep; }
  void refuse_lone_surrogate(char32_t surrogate) {
    refusal_ = Refusal::LoneSurrogate;
    surrogate_ = surrogate;
  }

 private:
  struct Frame {
    bool is_map;
    std::size_t first;  // where its items or entries start on the shared stack
  };

  bool open(bool is_map) {
    if (frames_.size() >= max_depth_) {
      refusal_ = Refusal::TooDeep;
      return false;
    }
    frames_.push_back(Frame{is_map, is_map ? entries_.size() : items_.size()});
    return true;
  }

  // The value is built where it goes: GCC 12's optimizer misreads moves of
  // a temporary Value here as reads of uninitialized memory.
  template <typename... Args>
  bool add(Args&&... args) {
    if (frames_.empty()) {
      root_ = Value(std::forward<Args>(args)...);
    } else if (frames_.back().is_map) {
      entries_.back().second = Value(std::forward<Args>(args)...);
    } else {
      items_.emplace_back(std::forward<Args>(args)...);
    }
    return true;
  }

  std::size_t max_depth_;
  LoneSurrogates surrogates_;
  ConsumedText& consumed_;
  std::vector<Frame> frames_;
  std::vector<Value> items_;
  std::vector<Map::Entry> entries_;
  Value root_;
  Refusal refusal_ = Refusal::None;
  char32_t surrogate_ = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Skips the digits at `p`.
const char* skip_digits(const char* p) {
  while (is_digit(*p)) ++p;
  return p;
}

// The bytes that end a run of plain text inside a string: the closing quote,
// an escape, and control characters (the text's closing NUL among them).
constexpr std::array<bool, 256> kStringStops = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[static_cast<std::size_t>(c)] = true;
  stops['"'] = true;
  stops['\\'] = true;
  return stops;
}();

// Four hexadecimal digits at `p`; nothing (and nothing read past the first
// other byte) otherwise.
std::optional<char32_t> hex4(const char* p) {
  char32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = p[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = (value << 4) | digit;
  }
  return value;
}

// The character a one-letter escape stands for, or 0.
char simple_escape(char letter) {
  switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

char* put_utf8(char* out, char32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// How a kept lone surrogate is held (see utf8.hpp): \udc80..\udcff as the
// byte it stands for, any other in its three-byte form (which put_utf8
// writes for a surrogate as for any code point below U+10000); the writer
// turns both back into the same escape.
char* put_lone_surrogate(char* out, char32_t surrogate) {
  if (surrogate >= 0xDC80 && surrogate <= 0xDCFF) {
    *out++ = static_cast<char>(surrogate - 0xDC00);
    return out;
  }
  return put_utf8(out, surrogate);
}

struct DecodedString {
  char* end;   // end of the decoded text, which starts where the string's text did
  char* next;  // after the closing quote; at a failure, where the fault starts
  rapidjson::ParseErrorCode error;
};

// Decodes the text of a string (from after its opening quote) in place: the
// decoded form is never longer than its source.  The reader's own decoder
// refuses every lone surrogate escape, though RFC 8259 allows them and
// common writers make them of bytes that are not UTF-8.
DecodedString decode_string(char* p, ValueBuilder& handler) {
  char* out = p;
  for (;;) {
    char* const run = p;
    while (!kStringStops[static_cast<unsigned char>(*p)]) ++p;
    const auto run_length = static_cast<std::size_t>(p - run);
    if (out != run) std::memmove(out, run, run_length);
    out += run_length;
    if (*p == '"') return {out, p + 1, rapidjson::kParseErrorNone};
    if (*p != '\\') {
      return {out, p,
              *p == '\0' ? rapidjson::kParseErrorStringMissQuotationMark : rapidjson::kParseErrorStringEscapeInvalid};
    }
    char* const escape = p;
    if (p[1] != 'u') {
      const char c = simple_escape(p[1]);
      if (c == 0) return {out, escape, rapidjson::kParseErrorStringEscapeInvalid};
      *out++ = c;
      p += 2;
      continue;
    }
    const std::optional<char32_t> unit = hex4(p + 2);
    if (!unit) return {out, escape, rapidjson::kParseErrorStringUnicodeEscapeInvalidHex};
    p += 6;
    char32_t cp = *unit;
    if (is_surrogate(cp)) {
      std::optional<char32_t> low;
      if (cp <= 0xDBFF && p[0] == '\\' && p[1] == 'u') low = hex4(p + 2);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        p += 6;
      } else if (handler.keeps_lone_surrogates()) {
        out = put_lone_surrogate(out, cp);
        continue;
      } else {
        handler.refuse_lone_surrogate(cp);
        return {out, escape, rapidjson::kParseErrorStringUnicodeSurrogateInvalid};
      }
    }
    out = put_utf8(out, cp);
  }
}

}  // namespace
}  // namespace skyloft

// The reader's own number scanner refuses literals beyond the double range
// ("1e309") and mantissas of more than about 300 digits, and copies every
// literal through its stack.  For our handler it is replaced by one that only
// follows the grammar (and the three non-finite spellings) and hands the
// literal over in place.  The text ends in a NUL byte, which no test below
// takes for part of a number.
template <>
template <>
void rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator>::ParseNumber<
    skyloft::kParseFlags, rapidjson::InsituStringStream, skyloft::ValueBuilder>(rapidjson::InsituStringStream& is,
                                                                               skyloft::ValueBuilder& handler) {
  using skyloft::is_digit;
  using skyloft::skip_digits;
  const std::size_t start = is.Tell();
  const char* const literal = is.src_;
  const char* p = literal;
  const auto offset = [&] { return start + static_cast<std::size_t>(p - literal); };
  const bool minus = *p == '-';
  if (minus) ++p;
  bool ok = true;
  if (*p == 'N' || *p == 'I') {
    const std::string_view word = *p == 'N' ? "NaN" : "Infinity";
    // "-NaN" is no JSON literal.
    if (std::strncmp(p, word.data(), word.size()) != 0 || (minus && *p == 'N')) {
      RAPIDJSON_PARSE_ERROR(kParseErrorValueInvalid, start);
    }
    is.src_ += (p - literal) + static_cast<std::ptrdiff_t>(word.size());
    const double inf = std::numeric_limits<double>::infinity();
    ok = handler.NonFinite(*p == 'N' ? std::numeric_limits<double>::quiet_NaN() : minus ? -inf : inf);
  } else {
    if (*p == '0') {
      ++p;
    } else if (is_digit(*p)) {
      p = skip_digits(p);
    } else {
      RAPIDJSON_PARSE_ERROR(kParseErrorValueInvalid, start);
    }
    bool integer = true;
    if (*p == '.') {
      integer = false;
      if (!is_digit(*++p)) RAPIDJSON_PARSE_ERROR(kParseErrorNumberMissFraction, offset());
      p = skip_digits(p);
    }
    if (*p == 'e' || *p == 'E') {
      integer = false;
      ++p;
      if (*p == '+' || *p == '-') ++p;
      if (!is_digit(*p)) RAPIDJSON_PARSE_ERROR(kParseErrorNumberMissExponent, offset());
      p = skip_digits(p);
    }
    is.src_ += p - literal;
    ok = handler.Number(std::string_view(literal, static_cast<std::size_t>(p - literal)), integer);
  }
  if (!ok) RAPIDJSON_PARSE_ERROR(kParseErrorTermination, start);
}

// Strings are read by our own decoder, which keeps lone surrogate escapes
// where the caller asks for it.
template <>
template <>
void rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator>::ParseString<
    skyloft::kParseFlags, rapidjson::InsituStringStream, skyloft::ValueBuilder>(rapidjson::InsituStringStream& is,
                                                                               skyloft::ValueBuilder& handler,
                                                                               bool isKey) {
  char* const text = is.src_ + 1;  // after the opening quote
  const skyloft::DecodedString decoded = skyloft::decode_string(text, handler);
  if (decoded.error != kParseErrorNone) {
    RAPIDJSON_PARSE_ERROR(decoded.error, static_cast<std::size_t>(decoded.next - is.head_));
  }
  is.src_ = decoded.next;
  const auto length = static_cast<SizeType>(decoded.end - text);
  const bool ok = isKey ? handler.Key(text, length, false) : handler.String(text, length, false);
  if (!ok) RAPIDJSON_PARSE_ERROR(kParseErrorTermination, is.Tell());
}

namespace skyloft {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A JSON text of one text value: escapes for the quote, the backslash and
// control characters; what is not a character (a byte that is not part of
// valid UTF-8, from a file name, or a lone surrogate kept from a document)
// as the \uXXXX escape of its surrogate, so the output is always valid UTF-8.
void write_text(std::string& out, const std::string& text) {
  out += '"';
  CharacterReader reader(text);
  while (!reader.done()) {
    const std::size_t pos = reader.position();
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x80) {
      const char32_t cp = reader.next();
      if (is_surrogate(cp)) {
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
      } else {
        out.append(text, pos, reader.position() - pos);
      }
      continue;
    }
    reader.next();
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void write_value(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; break;
    case Kind::Int: out += std::to_string(v.as_int()); break;
    case Kind::Float: {
      const double d = v.as_float();
      if (std::isnan(d)) {
        out += "NaN";
      } else if (std::isinf(d)) {
        out += d < 0 ? "-Infinity" : "Infinity";
      } else {
        out += shortest_float_text(d);
      }
      break;
    }
    case Kind::Text: write_text(out, v.as_text()); break;
    case Kind::List: {
      out += '[';
      bool first = true;
      for (const auto& item : v.as_list()) {
        if (!first) out += ", ";
        first = false;
        write_value(out, item);
      }
      out += ']';
      break;
    }
    case Kind::Map: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : v.as_map()) {
        if (!first) out += ", ";
        first = false;
        write_text(out, key);
        out += ": ";
        write_value(out, item);
      }
      out += '}';
      break;
    }
  }
}

// "line L column C (char N)" of a byte offset, counted the way a reader of
// the document would: lines from 1, columns in characters from 1.
std::string position_text(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  const auto line_start = before.rfind('\n');
  const std::string_view current = line_start == std::string_view::npos ? before : before.substr(line_start + 1);
  const std::size_t column =
      static_cast<std::size_t>(std::count_if(current.begin(), current.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      })) + 1;
  return fmt::format("line {} column {} (char {})", line, column, offset);
}

// Where and why a parse stopped.
struct ParseFailure {
  std::size_t offset;
  std::string what;
};

// Parses `buffer` in place: its bytes are changed, so a caller that reports
// a failure takes the position from its own copy of the text.
std::optional<ParseFailure> parse_in_place(std::string& buffer, std::size_t max_depth, LoneSurrogates surrogates,
                                           Value& out) {
  rapidjson::InsituStringStream stream(buffer.data());
  rapidjson::Reader reader;
  ConsumedText consumed(buffer);
  ValueBuilder builder(max_depth, surrogates, consumed);
  const rapidjson::ParseResult ok = reader.Parse<kParseFlags>(stream, builder);
  if (!ok) {
    switch (builder.refusal()) {
      case Refusal::TooDeep:
        return ParseFailure{ok.Offset(), fmt::format("nesting deeper than {} levels of lists and objects", max_depth)};
      case Refusal::LoneSurrogate:
        return ParseFailure{ok.Offset(),
                            fmt::format("invalid \\u escape \\u{:04x}: a lone surrogate is not a character",
                                        static_cast<unsigned>(builder.surrogate()))};
      case Refusal::None: break;
    }
    if (ok.Code() == rapidjson::kParseErrorDocumentRootNotSingular) {
      return ParseFailure{ok.Offset(), "extra data after the document"};
    }
    std::string what = rapidjson::GetParseError_En(ok.Code());
    if (!what.empty() && what.back() == '.') what.pop_back();
    return ParseFailure{ok.Offset(), std::move(what)};
  }
  // The reader takes a NUL byte for the end of the text; the whole text is
  // the document, so anything after it is an error.
  if (stream.Tell() != buffer.size()) {
    return ParseFailure{stream.Tell(), buffer[stream.Tell()] == '\0' ? "extra data after the document (a NUL byte)"
                                                                       : "extra data after the document"};
  }
  out = builder.take();
  return std::nullopt;
}

[[noreturn]] void throw_decode_error(std::string_view source, std::string_view text, const ParseFailure& failure) {
  throw JSONDecodeError(fmt::format("{}: {}: {}", source, failure.what, position_text(text, failure.offset)));
}

void reject_byte_order_mark(std::string_view text, std::string_view source) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    throw JSONDecodeError(fmt::format("{}: unexpected UTF-8 byte-order mark at the start of the document", source));
  }
}

void reject_invalid_utf8(std::string_view text, std::string_view source) {
  if (const auto bad = first_invalid_utf8(text)) {
    throw JSONDecodeError(fmt::format("{}: invalid UTF-8 byte 0x{:02x} at offset {}", source,
                                      static_cast<unsigned char>(text[*bad]), *bad));
  }
}

// The whole content of a file, read once into a buffer of its size.
std::string file_bytes(const std::filesystem::path& path) {
  require_path_without_nul(path.native(), "the path");
  // A directory opens as a stream on this platform and reads as empty; it is
  // a file error, not an empty document.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw FileError(fmt::format("{} is a directory", path.string()));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
  const auto size_hint = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  std::string bytes(ec ? 0 : size_hint, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // A file that grew meanwhile, or one of unknown size (a pipe), is read on
  // to its end.
  char chunk[1 << 16];
  while (in) {
    in.read(chunk, sizeof chunk);
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw FileError(fmt::format("cannot read {}", path.string()));
  return bytes;
}

// The text of a file as the reader takes it: checked (strict) or with the
// invalid bytes dropped (lossy, which copies only when there are some).
std::string document_text(const std::filesystem::path& path, Utf8Mode mode) {
  std::string bytes = file_bytes(path);
  if (mode == Utf8Mode::Strict) {
    reject_invalid_utf8(bytes, path.string());
  } else if (first_invalid_utf8(bytes)) {
    bytes = drop_invalid_utf8(bytes);
  }
  return bytes;
}

}  // namespace

Value parse_json(std::string_view text, std::string_view source, std::size_t max_depth, LoneSurrogates surrogates) {
  reject_byte_order_mark(text, source);
  reject_invalid_utf8(text, source);
  std::string buffer(text);
  Value value;
  if (const auto failure = parse_in_place(buffer, max_depth, surrogates, value)) {
    throw_decode_error(source, text, *failure);
  }
  return value;
}

Value read_json_file(const std::filesystem::path& path, Utf8Mode mode, LoneSurrogates surrogates,
                     std::size_t max_depth) {
  std::string text = document_text(path, mode);
  reject_byte_order_mark(text, path.string());
  Value value;
  if (const auto failure = parse_in_place(text, max_depth, surrogates, value)) {
    // The parse changed the buffer; the position is told on the text as read.
    throw_decode_error(path.string(), document_text(path, mode), *failure);
  }
  return value;
}

std::string to_json(const Value& value) {
  std::string out;
  write_value(out, value);
  return out;
}

}  // namespace skyloft
