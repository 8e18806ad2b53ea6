#include "skyloft/json.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <sstream>

#include "skyloft/errors.hpp"
#include "skyloft/float_text.hpp"
#include "skyloft/utf8.hpp"

namespace skyloft {
namespace {

// The number a JSON literal stands for.  RapidJSON hands numbers over as
// their text so that the literals are ours to judge: it would also take
// "Inf", "-Inf" and "-NaN", which are not JSON.  An integer literal is a whole
// number (a double only beyond the int64 range); a fraction or an exponent
// makes a floating-point number.
std::optional<Value> number_from_literal(std::string_view text) {
  if (text == "NaN") return Value(std::numeric_limits<double>::quiet_NaN());
  if (text == "Infinity") return Value(std::numeric_limits<double>::infinity());
  if (text == "-Infinity") return Value(-std::numeric_limits<double>::infinity());
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view magnitude = negative ? text.substr(1) : text;
  if (magnitude.empty() || !std::isdigit(static_cast<unsigned char>(magnitude.front()))) return std::nullopt;

  const char* const first = text.data();
  const char* const last = text.data() + text.size();
  if (text.find_first_of(".eE") == std::string_view::npos) {
    std::int64_t whole = 0;
    const auto res = std::from_chars(first, last, whole);
    if (res.ec == std::errc() && res.ptr == last) return Value(static_cast<long long>(whole));
  }
  const std::optional<double> d = read_decimal(text);
  if (!d) return std::nullopt;
  return Value(*d);
}

// Builds a Value from SAX events with an explicit stack, so deep documents
// do not recurse.
class ValueBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueBuilder> {
 public:
  bool Null() { return add(Value()); }
  bool Bool(bool b) { return add(Value(b)); }
  bool RawNumber(const char* s, rapidjson::SizeType len, bool) {
    std::optional<Value> number = number_from_literal(std::string_view(s, len));
    if (!number) {
      bad_literal_ = std::string(s, len);
      return false;
    }
    return add(std::move(*number));
  }
  bool String(const char* s, rapidjson::SizeType len, bool) { return add(Value(std::string(s, len))); }
  bool StartObject() {
    stack_.push_back(Frame{Value(Map{}), {}});
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType len, bool) {
    stack_.back().key.assign(s, len);
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() {
    stack_.push_back(Frame{Value(List{}), {}});
    return true;
  }
  bool EndArray(rapidjson::SizeType) { return close(); }

  Value take() { return std::move(root_); }
  // The number literal that stopped the parse, if one did.
  const std::optional<std::string>& bad_literal() const { return bad_literal_; }

 private:
  struct Frame {
    Value container;
    std::string key;
  };

  bool add(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
    } else if (stack_.back().container.is_list()) {
      stack_.back().container.as_list().push_back(std::move(v));
    } else {
      // A repeated key keeps its first position and takes the last value.
      stack_.back().container.as_map().set(stack_.back().key, std::move(v));
    }
    return true;
  }

  bool close() {
    Value done = std::move(stack_.back().container);
    stack_.pop_back();
    return add(std::move(done));
  }

  std::vector<Frame> stack_;
  Value root_;
  std::optional<std::string> bad_literal_;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void write_text(std::string& out, const std::string& text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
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
          out += ch;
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

}  // namespace

Value parse_json(std::string_view text, std::string_view source) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    throw JSONDecodeError(fmt::format("{}: unexpected UTF-8 byte-order mark at the start of the document", source));
  }
  constexpr unsigned kFlags = rapidjson::kParseNanAndInfFlag | rapidjson::kParseNumbersAsStringsFlag |
                              rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  ValueBuilder builder;
  const rapidjson::ParseResult ok = reader.Parse<kFlags>(stream, builder);
  if (!ok) {
    std::string what = builder.bad_literal() ? fmt::format("invalid number literal '{}'", *builder.bad_literal())
                                             : std::string(rapidjson::GetParseError_En(ok.Code()));
    if (!what.empty() && what.back() == '.') what.pop_back();
    throw JSONDecodeError(fmt::format("{}: {}: {}", source, what, position_text(text, ok.Offset())));
  }
  return builder.take();
}

Value read_json_file(const std::filesystem::path& path, Utf8Mode mode) {
  // A directory opens as a stream on this platform and reads as empty; it is
  // a file error, not an empty document.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw FileError(fmt::format("{} is a directory", path.string()));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw FileError(fmt::format("cannot read {}", path.string()));
  std::string bytes = std::move(buffer).str();

  if (mode == Utf8Mode::Strict) {
    if (const auto bad = first_invalid_utf8(bytes)) {
      throw JSONDecodeError(
          fmt::format("{}: invalid UTF-8 byte 0x{:02x} at offset {}", path.string(),
                      static_cast<unsigned char>(bytes[*bad]), *bad));
    }
  } else {
    bytes = drop_invalid_utf8(bytes);
  }
  return parse_json(bytes, path.string());
}

std::string to_json(const Value& value) {
  std::string out;
  write_value(out, value);
  return out;
}

}  // namespace skyloft
