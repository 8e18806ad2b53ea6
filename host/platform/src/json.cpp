#include "skyloft/json.hpp"

#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <sstream>

#include "skyloft/errors.hpp"
#include "skyloft/float_text.hpp"
#include "skyloft/utf8.hpp"

namespace skyloft {
namespace {

// Builds a Value from SAX events with an explicit stack, so deep documents
// do not recurse.
class ValueBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ValueBuilder> {
 public:
  bool Null() { return add(Value()); }
  bool Bool(bool b) { return add(Value(b)); }
  bool Int(int i) { return add(Value(i)); }
  bool Uint(unsigned u) { return add(Value(static_cast<std::int64_t>(u))); }
  bool Int64(std::int64_t i) { return add(Value(static_cast<long long>(i))); }
  bool Uint64(std::uint64_t u) {
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return add(Value(static_cast<double>(u)));
    }
    return add(Value(static_cast<long long>(u)));
  }
  bool Double(double d) { return add(Value(d)); }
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
        if (c < 0x20 || c == 0x7F) {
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

}  // namespace

Value parse_json(std::string_view text, std::string_view source) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    throw JSONDecodeError(fmt::format("{}: unexpected UTF-8 byte-order mark at the start of the document", source));
  }
  constexpr unsigned kFlags = rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag |
                              rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  ValueBuilder builder;
  const rapidjson::ParseResult ok = reader.Parse<kFlags>(stream, builder);
  if (!ok) {
    throw JSONDecodeError(fmt::format("{}: {} (at offset {})", source, rapidjson::GetParseError_En(ok.Code()),
                                      ok.Offset()));
  }
  return builder.take();
}

Value read_json_file(const std::filesystem::path& path, Utf8Mode mode) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(fmt::format("cannot open {}", path.string()));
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
