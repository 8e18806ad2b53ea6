// What the reader refuses and how far it goes: nesting depth, escapes that
// form no character, text after the document, numbers of any length and
// range, and ill-formed bytes on the way out.

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <string>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "temp_case_dir.hpp"

namespace skyloft {
namespace {

using testing::TempCaseDir;

// Depth 3 gives "[[[]]]", three lists inside each other.
std::string nested_lists(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The message of the decode error a text raises, or "" when it is accepted.
std::string decode_error(const std::string& text) {
  // "doc.json" is the name that every decode message begins with.
  try {
    parse_json(text, "doc.json");
  } catch (const JSONDecodeError& e) {
    return e.what();
  }
  return "";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(JsonDepth, NestingUpToTheLimitIsRead) {
  const Value v = parse_json(nested_lists(kMaxJsonDepth));
  std::size_t depth = 1;
  // Counts by following the first element down to the innermost empty list, which is itself a
  // level, so the count starts at 1.
  for (const Value* at = &v; !at->as_list().empty(); at = &at->as_list()[0]) ++depth;
  EXPECT_EQ(depth, kMaxJsonDepth);
}

TEST(JsonDepth, DeeperNestingIsADecodeErrorNamingTheLimit) {
  // Even 200000 unclosed brackets give the depth error and not one about missing closers, so depth
  // is checked while the brackets open.
  for (const std::string& text : {nested_lists(kMaxJsonDepth + 1), "{\"chords\": " + nested_lists(20000) + "}",
                                  std::string(7000, '[') + "{\"a\": 1}" + std::string(7000, ']'),
                                  std::string(200000, '[')}) {
    const std::string message = decode_error(text);
    EXPECT_TRUE(contains(message, "doc.json: nesting deeper than 1000 levels of lists and objects")) << message;
  }
}

TEST(JsonDepth, ObjectsCountAsLevelsToo) {
  std::string text;
  for (std::size_t i = 0; i < kMaxJsonDepth; ++i) text += "{\"k\": ";
  // Each "{\"k\": " is 6 characters, so the '[' of level 1001 is char 6000; the error is placed
  // just after it, at char 6001, column 6002.
  EXPECT_EQ(decode_error(text + "[]" + std::string(kMaxJsonDepth, '}')),
            "doc.json: nesting deeper than 1000 levels of lists and objects: line 1 column 6002 (char 6001)");
  // With a number in place of the list, the nesting is exactly 1000 levels and is read.
  EXPECT_EQ(decode_error(text + "1" + std::string(kMaxJsonDepth, '}')), "");
}

TEST(JsonDepth, ALowerLimitCanBeAsked) {
  // The last argument lowers the limit: two levels are read, three are refused.
  EXPECT_NO_THROW(parse_json("[[1]]", "doc", 2));
  EXPECT_THROW(parse_json("[[[1]]]", "doc", 2), JSONDecodeError);
}

// Every walk over the deepest value the reader gives stays within the stack,
// also in a sanitizer build whose frames are several times larger.
TEST(JsonDepth, TheDeepestValueCanBeCopiedComparedWrittenAndDropped) {
  std::string text;
  // 500 objects each holding a list make 1000 levels, the deepest value allowed.
  for (std::size_t i = 0; i < kMaxJsonDepth / 2; ++i) text += "{\"k\": [";
  text += "\"leaf\"";
  for (std::size_t i = 0; i < kMaxJsonDepth / 2; ++i) text += "]}";
  const Value deep = parse_json(text);
  Value copy = deep;
  EXPECT_EQ(copy, deep);
  const std::string written = to_json(copy);
  EXPECT_EQ(parse_json(written), deep);
  // Assigning an empty value drops the whole deep tree, so destruction is exercised too.
  copy = Value();
  EXPECT_NE(copy, deep);
}

TEST(JsonDepth, FilesHaveTheSameLimit) {
  TempCaseDir dir;
  dir.write("deep.json", "{\"chords\": " + nested_lists(20000) + "}");
  for (const Utf8Mode mode : {Utf8Mode::Strict, Utf8Mode::Lossy}) {
    try {
      // Both UTF-8 modes must stop at the same limit.
      read_json_file(dir.path() / "deep.json", mode);
      FAIL() << "accepted";
    } catch (const JSONDecodeError& e) {
      EXPECT_TRUE(contains(e.what(), "deep.json: nesting deeper than 1000 levels")) << e.what();
      // "{\"chords\": " is 11 characters, so list k opens at char 10+k; the list reaching level
      // 1001 is k = 1000 at char 1010, and the error is placed one past it.
      EXPECT_TRUE(contains(e.what(), "line 1 column 1012 (char 1011)")) << e.what();
    }
  }
}

struct EscapeCase {
  const char* text;
  const char* error;  // "" when the text is read
};

TEST(JsonEscapes, AnEscapeMustFormACharacter) {
  // Lone surrogates, high or low, are refused whatever follows them, and the message shows the
  // escape in lower case; a high then low pair forms one character, and the values just outside
  // the surrogate range are read.
  const EscapeCase cases[] = {
      {R"(["\udc00", "naca0012"])", "doc.json: invalid \\u escape \\udc00: a lone surrogate is not a character"},
      {R"(["ab\uDFFFcd"])", "invalid \\u escape \\udfff"},
      {R"({"\udc80": 1})", "invalid \\u escape \\udc80"},
      {R"(["\udc00x"])", "invalid \\u escape \\udc00"},
      {R"(["\ud800"])", "doc.json: invalid \\u escape \\ud800: a lone surrogate is not a character"},
      {R"(["\ud800x"])", "invalid \\u escape \\ud800"},
      {R"(["\ud800\u0041"])", "invalid \\u escape \\ud800"},
      {R"(["\udbff\ud800"])", "invalid \\u escape \\udbff"},
      {R"(["\ud83d\ude00"])", ""},
      {R"(["\u0000\u00e9\ud7ff\ue000\uffff"])", ""},
  };
  for (const auto& c : cases) {
    const std::string message = decode_error(c.text);
    if (*c.error == '\0') {
      EXPECT_EQ(message, "") << c.text;
    } else {
      EXPECT_TRUE(contains(message, c.error)) << c.text << " gave: " << message;
    }
  }
}

// Documents that something else wrote (a surrogate-escaping writer makes
// \udc80 of the byte 0x80) keep their lone surrogates when the caller asks,
// and they are written back as the same escapes.
TEST(JsonEscapes, KeptLoneSurrogatesAreWrittenBackAsTheSameEscape) {
  const struct {
    const char* document;
    std::string text;     // as held
    const char* written;  // "" when it is the document itself
  } cases[] = {
      {R"("\udc80x")", "\x80x", ""},
      {R"("\udcff")", "\xff", ""},
      {R"("\ud800")", "\xed\xa0\x80", ""},
      {R"("\udbff\ud800")", "\xed\xaf\xbf\xed\xa0\x80", ""},
      {R"("\udc00\udc7f\udd00\udfff")", "\xed\xb0\x80\xed\xb1\xbf\xed\xb4\x80\xed\xbf\xbf", ""},
      {R"("a\ud800\u0041b")", "a\xed\xa0\x80" "Ab", R"("a\ud800Ab")"},
      {R"("\ud83d\ude00\ud800")", "\xf0\x9f\x98\x80\xed\xa0\x80", "\"\xf0\x9f\x98\x80\\ud800\""},
  };
  for (const auto& c : cases) {
    const Value v = parse_json(c.document, "doc.json", kMaxJsonDepth, LoneSurrogates::Keep);
    EXPECT_EQ(v, Value(c.text)) << c.document;
    EXPECT_EQ(to_json(v), *c.written == '\0' ? c.document : c.written);
  }
  // Keys keep their lone surrogates too, and are written back as the same escapes.
  const Value keyed = parse_json(R"({"\udc80x": 1, "\ud800": 2})", "doc.json", kMaxJsonDepth, LoneSurrogates::Keep);
  EXPECT_EQ(keyed.as_map().keys(), (std::vector<std::string>{"\x80x", "\xed\xa0\x80"}));
  EXPECT_EQ(to_json(keyed), R"({"\udc80x": 1, "\ud800": 2})");

  TempCaseDir dir;
  dir.write("metrics.json", R"({"solver_note": "log \udc80 here"})");
  for (const Utf8Mode mode : {Utf8Mode::Strict, Utf8Mode::Lossy}) {
    EXPECT_EQ(read_json_file(dir.path() / "metrics.json", mode, LoneSurrogates::Keep),
              Value(Map{{"solver_note", Value("log \x80 here")}}));
    // Without Keep the same file is refused in either mode.
    EXPECT_THROW(read_json_file(dir.path() / "metrics.json", mode), JSONDecodeError);
  }
}

// The reader decodes strings itself; every fault of a string is still an error.
TEST(JsonEscapes, StringFaultsAreDecodeErrors) {
  const EscapeCase cases[] = {
      {R"(["\x41"])", "Invalid escape character in string: line 1 column 3 (char 2)"},
      {"[\"a\tb\"]", "Invalid escape character in string: line 1 column 4 (char 3)"},
      {R"(["\u12G4"])", "Incorrect hex digit after \\u escape in string: line 1 column 3 (char 2)"},
      {R"(["\u12"])", "Incorrect hex digit"},
      {R"(["\u00e9\u12"])", "Incorrect hex digit after \\u escape in string: line 1 column 9 (char 8)"},
      {R"(["abc)", "Missing a closing quotation mark in string"},
      {R"(["abc\)", "Invalid escape character in string"},
      {R"(["\"\\\/\b\f\n\r\t"])", ""},
  };
  for (const auto& c : cases) {
    // Keeping lone surrogates must not let any other fault of a string through.
    for (const LoneSurrogates surrogates : {LoneSurrogates::Refuse, LoneSurrogates::Keep}) {
      std::string message;
      try {
        parse_json(c.text, "doc.json", kMaxJsonDepth, surrogates);
      } catch (const JSONDecodeError& e) {
        message = e.what();
      }
      if (*c.error == '\0') {
        EXPECT_EQ(message, "") << c.text;
      } else {
        EXPECT_TRUE(contains(message, c.error)) << c.text << " gave: " << message;
      }
    }
  }
  // The valid escapes decode to their characters.
  EXPECT_EQ(parse_json(R"(["\"\\\/\b\f\n\r\t"])"), Value(List{Value("\"\\/\b\f\n\r\t")}));
}

TEST(JsonTrailing, TheWholeTextIsTheDocument) {
  // A NUL after the document counts as extra data and is named in the message; whitespace after
  // the document is allowed.
  for (const std::string& text : {std::string("{}\0junk", 7), std::string("{}\0", 3), std::string("[1]\0]", 5),
                                  std::string("1\0 2", 4), std::string("{} x"), std::string("\"a\" \"b\"")}) {
    EXPECT_TRUE(contains(decode_error(text), "extra data after the document")) << text;
  }
  EXPECT_EQ(decode_error(std::string("{}\0junk", 7)),
            "doc.json: extra data after the document (a NUL byte): line 1 column 3 (char 2)");
  EXPECT_EQ(decode_error("{} \n\t\r "), "");
}

TEST(JsonTrailing, ANulByteInsideTheDocumentIsAnError) {
  // A NUL is refused inside the document and before it as well.
  for (const std::string& text : {std::string("[1,\0 2]", 7), std::string("{\"a\0\": 1}", 9), std::string("\0{}", 3)}) {
    EXPECT_NE(decode_error(text), "") << text.size();
  }
}

TEST(JsonTrailing, FilesAreReadToTheirLastByte) {
  TempCaseDir dir;
  // The file reader must not stop at a NUL, or "{}" alone would be read.
  dir.write("nul.json", std::string("{}\0junk", 7));
  for (const Utf8Mode mode : {Utf8Mode::Strict, Utf8Mode::Lossy}) {
    EXPECT_THROW(read_json_file(dir.path() / "nul.json", mode), JSONDecodeError);
  }
}

struct NumberCase {
  std::string text;
  Value expected;
};

TEST(JsonNumbers, AnyLiteralReadsAsTheNearestDouble) {
  const double inf = std::numeric_limits<double>::infinity();
  // Too large becomes infinity and too small becomes a signed zero; long mantissas round to the
  // nearest double. A literal without point or exponent stays an integer while it fits in 64 bits,
  // so 9007199254740993 keeps its last digit, and with ".0" it rounds to 2^53.
  const NumberCase cases[] = {
      {"1e309", Value(inf)},
      {"-1e309", Value(-inf)},
      {"10e308", Value(inf)},
      {"1.7976931348623157e308", Value(1.7976931348623157e308)},
      {"1.7976931348623159e308", Value(inf)},
      {"1" + std::string(400, '0') + "e-300", Value(1e100)},
      {"0." + std::string(400, '0') + "1e401", Value(1.0)},
      {"1e99999999999999999999", Value(inf)},
      {"1e-99999999999999999999", Value(0.0)},
      {"-1e-400", Value(-0.0)},
      {"4.9406564584124654e-324", Value(4.9406564584124654e-324)},
      {"2.4703282292062328e-324", Value(4.9406564584124654e-324)},
      {"2.2250738585072011e-308", Value(2.2250738585072011e-308)},
      {"9007199254740993", Value(9007199254740993LL)},
      {"9007199254740993.0", Value(9007199254740992.0)},
      {"0.30000000000000004441", Value(0.30000000000000004)},
      {"9223372036854775808", Value(9223372036854775808.0)},
      {"-9223372036854775809", Value(-9223372036854775809.0)},
      {"1" + std::string(400, '0'), Value(inf)},
      {"123456789012345678901234567890", Value(1.2345678901234568e29)},
  };
  for (const auto& c : cases) {
    const Value v = parse_json("[" + c.text + "]");
    ASSERT_EQ(v.as_list().size(), 1u);
    EXPECT_EQ(v.as_list()[0], c.expected) << c.text.substr(0, 40);
    // The kind check tells an integer from a double of the same value.
    EXPECT_EQ(v.as_list()[0].kind(), c.expected.kind()) << c.text.substr(0, 40);
  }
}

TEST(JsonNumbers, TheGrammarIsStillJson) {
  // NaN and -Infinity are accepted in the round-trip test, yet misspellings, a sign before them,
  // leading zeros, a '+' and a bare point are refused.
  for (const char* text : {"-", "1.", ".5", "1e", "1e+", "01", "-01", "+1", "0x10", "1.5.2", "-NaN", "NaNa", "Infinit",
                           "-Inf", "- 1", "1 .5"}) {
    EXPECT_NE(decode_error(text), "") << text;
  }
}

TEST(JsonNumbers, FilesReadNumbersTheSameWay) {
  TempCaseDir dir;
  // Files read numbers through the same path: 1e309 becomes infinity and the 400-digit mantissa
  // scales down exactly to 1e100.
  dir.write("n.json", "{\"a\": 1e309, \"b\": 1" + std::string(400, '0') + "e-300}");
  const Value v = read_json_file(dir.path() / "n.json", Utf8Mode::Lossy);
  EXPECT_EQ(v.as_map().at("a"), Value(std::numeric_limits<double>::infinity()));
  EXPECT_EQ(v.as_map().at("b"), Value(1e100));
}

// A document large enough that the reader gives back the pages it has read
// while it goes on.
class LargeJsonFile : public ::testing::Test {
 protected:
  // Each item is about 60 bytes, so the file is over ten megabytes.
  static constexpr int kItems = 200000;

  // Leaves the list open, so a test can append either a valid end or a fault.
  static std::string items() {
    std::string text = "[";
    for (int i = 0; i < kItems; ++i) {
      text += "{\"name\": \"item number " + std::to_string(i) + " with some text\\n\", \"v\": " + std::to_string(i) +
              ".5},\n";
    }
    return text;
  }

  TempCaseDir dir_;
};

TEST_F(LargeJsonFile, IsReadWhole) {
  dir_.write("large.json", items() + "\"end\"]");
  for (const Utf8Mode mode : {Utf8Mode::Strict, Utf8Mode::Lossy}) {
    const Value v = read_json_file(dir_.path() / "large.json", mode);
    const List& list = v.as_list();
    // One more than kItems for the "end" element.
    ASSERT_EQ(list.size(), static_cast<std::size_t>(kItems) + 1);
    for (const int i : {0, 1, kItems / 2, kItems - 1}) {
      EXPECT_EQ(list[static_cast<std::size_t>(i)],
                Value(Map{{"name", Value("item number " + std::to_string(i) + " with some text\n")},
                          {"v", Value(i + 0.5)}}));
    }
    EXPECT_EQ(list.back(), Value("end"));
  }
}

TEST_F(LargeJsonFile, AFailureAtTheEndTellsThePositionInTheFileAsWritten) {
  dir_.write("large.json", items() + "oops]");
  try {
    read_json_file(dir_.path() / "large.json", Utf8Mode::Strict);
    FAIL() << "accepted";
  } catch (const JSONDecodeError& e) {
    EXPECT_TRUE(contains(e.what(), fmt::format("line {} column 1 ", kItems + 1))) << e.what();
  }
}

TEST(JsonText, InvalidUtf8InATextIsADecodeErrorNamingTheByte) {
  // Offsets count bytes of the text: the 0xff is at offset 3, and the encoded surrogate, not valid
  // UTF-8, is refused at its first byte.
  EXPECT_EQ(decode_error("[\"a\xff\"]"), "doc.json: invalid UTF-8 byte 0xff at offset 3");
  EXPECT_EQ(decode_error("[\"\xed\xa0\x80\"]"), "doc.json: invalid UTF-8 byte 0xed at offset 2");
}

TEST(JsonWrite, BytesThatAreNotUtf8AreWrittenAsSurrogateEscapes) {
  EXPECT_EQ(to_json(Value("u\xe0'x")), R"("u\udce0'x")");
  EXPECT_EQ(to_json(Value("\xe2\x82!\x80")), R"("\udce2\udc82!\udc80")");
  // The bytes of an encoded surrogate are the form a kept lone surrogate
  // takes, so they are written as that surrogate.
  EXPECT_EQ(to_json(Value("\xed\xa0\x80")), R"("\ud800")");
  // Two bytes are an incomplete sequence, not a surrogate, so each is escaped alone.
  EXPECT_EQ(to_json(Value("\xed\xa0")), R"("\udced\udca0")");
  // ... unless it is a high one before a low one: two escapes that would read
  // back as one other character.
  EXPECT_EQ(to_json(Value("\xed\xaf\xbf\x80")), R"("\udced\udcaf\udcbf\udc80")");
  EXPECT_EQ(to_json(Value("\xed\xa0\x80\xed\xb0\x80")), R"("\udced\udca0\udc80\udc00")");
  EXPECT_EQ(to_json(Value("\xed\xa0\x80\xed\xa0\x80")), R"("\ud800\ud800")");
  EXPECT_EQ(to_json(Value("\xed\xa0\x80\xed\xaf\xbf\x80")), R"("\udced\udca0\udc80\udced\udcaf\udcbf\udc80")");
  // The encoded form of \udc80..\udcff is no kept surrogate (those are held
  // as the byte), so its bytes stand for themselves.
  EXPECT_EQ(to_json(Value("\xed\xb2\xb2")), R"("\udced\udcb2\udcb2")");
  for (const std::string bytes :
       {"\xed\xaf\xbf\x80", "\xed\xa0\x80\xed\xb0\x80", "\xed\xa0\x80\xff", "\xc3\xa9\x80", "\xed\xed\xb2\xb2",
        "\xed\xaf\xbf\xed\xaf\xbf\x80" "b\xed\xa0\x80!"}) {
    EXPECT_EQ(parse_json(to_json(Value(bytes)), "doc", kMaxJsonDepth, LoneSurrogates::Keep), Value(bytes));
  }
  // Valid UTF-8 is written as it is, not escaped.
  EXPECT_EQ(to_json(Value("caf\xc3\xa9 \xf0\x9f\x98\x80")), "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"");
}

TEST(JsonRoundTrip, WhatIsReadIsWrittenAndReadBackUnchanged) {
  // Holds -0.0, NaN, infinities, a 30-digit integer and a repeated key "a"; whatever the reader
  // makes of them, writing and reading again must give an equal value.
  const std::string text =
      R"({"a": [1, -0.0, 1e-05, 1e+16, NaN, -Infinity, 1e309], "b": "\u00e9\ud83d\ude00\u0000\"\\", )"
      R"("c": {"a": null, "b": true, "a": false}, "d": 123456789012345678901234567890})";
  const Value v = parse_json(text);
  EXPECT_EQ(parse_json(to_json(v)), v);
}

}  // namespace
}  // namespace skyloft
