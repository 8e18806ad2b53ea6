/*
 * Checks the JSON reader: parse_json turns text into a Value, and read_json_file reads a file's
 * bytes under a Utf8Mode and then parses them. The tests fix which number spellings are accepted
 * and which Value kind each gives. They also check that objects keep document order, with a
 * repeated key keeping its first position but its last value, and how escapes decode. Failures
 * must raise JSONDecodeError, which is also a ValueError, with a message that names the source.
 * File tests use the JsonFileRead fixture, which writes each document into a TempCaseDir before
 * reading it, and compare Strict mode, which rejects invalid UTF-8, with Lossy mode, which drops
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "temp_case_dir.hpp"

namespace skyloft {
namespace {

using testing::TempCaseDir;

// Substring check on what(), used to assert that an error message names a source label, a path or
// a place.
bool mentions(const std::exception& e, const std::string& part) {
  return std::string(e.what()).find(part) != std::string::npos;
}

// Pairs input text with the Value it must produce; the kind of that Value is part of the
// expectation.
struct NumberCase {
  const char* text;
  Value expected;
};

TEST(JsonRead, NumbersKeepWholeAndFloatingKinds) {
  // Text without a fraction or exponent reads as a whole number, so "-0" gives whole 0, while
  // "1e3" has an exponent and gives float 1000.0. "1e-400" is below the smallest double and must
  // read as float 0.0 rather than fail. The two 19-digit entries are the two ends of the long long
  // range.
  const NumberCase cases[] = {
      {"1", Value(1)},
      {"-7", Value(-7)},
      {"-0", Value(0)},
      {"1.0", Value(1.0)},
      {"1e3", Value(1000.0)},
      {"1E3", Value(1000.0)},
      {"2.5e-3", Value(0.0025)},
      {"-0.0", Value(-0.0)},
      {"0.1", Value(0.1)},
      {"5000000.0", Value(5000000.0)},
      {"9223372036854775807", Value(9223372036854775807LL)},
      {"-9223372036854775808", Value(std::numeric_limits<long long>::min())},
      {"1e-400", Value(0.0)},
  };
  for (const auto& c : cases) {
    const Value v = parse_json(c.text);
    EXPECT_EQ(v, c.expected) << c.text;
    // The kind is asserted on its own so that a whole/float mix-up shows up directly in the
    // failure output.
    EXPECT_EQ(v.kind(), c.expected.kind()) << c.text;
  }
}

TEST(JsonRead, NonFiniteLiterals) {
  // The three literals are accepted as bare words and read as floats. NaN is checked with isnan
  // because a NaN double never compares equal to itself.
  const Value v = parse_json("[NaN, Infinity, -Infinity]");
  const List& items = v.as_list();
  ASSERT_EQ(items.size(), 3U);
  EXPECT_TRUE(std::isnan(items[0].as_float()));
  EXPECT_EQ(items[1].as_float(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(items[2].as_float(), -std::numeric_limits<double>::infinity());
}

TEST(JsonRead, OnlyTheThreeNonFiniteSpellingsAreNumbers) {
  // Only the exact spellings NaN, Infinity and -Infinity count. Other letter cases fail, and so do
  // a leading plus, a leading zero before digits, a dot with no digits on one side and an exponent
  // with no digits.
  for (const char* text : {"Inf", "-Inf", "-NaN", "nan", "infinity", "+1", "01", "1.", ".5", "1e"}) {
    EXPECT_THROW(parse_json(text), JSONDecodeError) << text;
  }
}

TEST(JsonRead, RepeatedKeyTakesLastValueAtFirstPosition) {
  // Here "a" stays first and "b" second, and "a" holds the later object, so the earlier value 1 is
  // gone.
  const Value v = parse_json(R"({"a": 1, "b": 2, "a": {"x": 3}})");
  const Map& m = v.as_map();
  EXPECT_EQ(m.keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(m.at("a"), Value(Map{{"x", Value(3)}}));
}

TEST(JsonRead, ObjectsKeepDocumentOrder) {
  const Value v = parse_json(R"({"z": null, "m": true, "a": [1, "t", false]})");
  EXPECT_EQ(v.as_map().keys(), (std::vector<std::string>{"z", "m", "a"}));
  EXPECT_EQ(v.as_map().at("a"), Value(List{Value(1), Value("t"), Value(false)}));
  EXPECT_TRUE(v.as_map().at("z").is_null());
}

TEST(JsonRead, EscapesDecodeToUtf8) {
  const Value v = parse_json(R"(["a\"b\\c\n", "\u00e9\u20ac", "\ud83d\ude00", "caf\u00e9 ok"])");
  const List& items = v.as_list();
  EXPECT_EQ(items[0], Value("a\"b\\c\n"));
  EXPECT_EQ(items[1], Value("\xc3\xa9\xe2\x82\xac"));
  EXPECT_EQ(items[2], Value("\xf0\x9f\x98\x80"));
  EXPECT_EQ(items[3], Value("caf\xc3\xa9 ok"));
}

TEST(JsonRead, LeadingByteOrderMarkIsRejected) {
  // The byte order mark is rejected in parsed text and in a file under both modes, so Lossy mode
  // does not skip it either.
  EXPECT_THROW(parse_json("\xEF\xBB\xBF{}"), JSONDecodeError);
  TempCaseDir dir;
  dir.write("bom.json", "\xEF\xBB\xBF{\"a\": 1}");
  EXPECT_THROW(read_json_file(dir.path() / "bom.json", Utf8Mode::Strict), JSONDecodeError);
  EXPECT_THROW(read_json_file(dir.path() / "bom.json", Utf8Mode::Lossy), JSONDecodeError);
}

TEST(JsonRead, InvalidDocumentsRaiseErrorsNamingTheSource) {
  // Covers empty and blank input, unclosed containers, a missing colon, a trailing comma, a second
  // document after the first, a partial literal and an unterminated string. Each error must name
  // the label passed as the second argument.
  for (const char* text : {"", "   ", "{", "[1, 2", "{\"a\" 1}", "[1,]", "{} {}", "tru", "\"unterminated"}) {
    try {
      parse_json(text, "metrics.json");
      // Only JSONDecodeError is caught, so an exception of any other type also fails the test.
      FAIL() << "accepted: " << text;
    } catch (const JSONDecodeError& e) {
      EXPECT_TRUE(mentions(e, "metrics.json")) << e.what();
    }
  }
}

TEST(JsonRead, DecodeErrorIsAValueError) {
  // Code that catches ValueError therefore also catches decode errors.
  EXPECT_THROW(parse_json("nope"), ValueError);
}

// Each test gets its own TempCaseDir, and read overwrites doc.json on every call, so loops reuse
// one path.
class JsonFileRead : public ::testing::Test {
 protected:
  Value read(const std::string& bytes, Utf8Mode mode) {
    dir_.write("doc.json", bytes);
    return read_json_file(dir_.path() / "doc.json", mode);
  }
  // The same string form of the path that error messages are expected to contain.
  std::string path() const { return (dir_.path() / "doc.json").string(); }

  TempCaseDir dir_;
};

TEST_F(JsonFileRead, StrictModeReadsValidUtf8) {
  EXPECT_EQ(read("{\"name\": \"\xc3\xa9t\xc3\xa9\"}", Utf8Mode::Strict),
            Value(Map{{"name", Value("\xc3\xa9t\xc3\xa9")}}));
}

TEST_F(JsonFileRead, StrictModeRejectsInvalidUtf8NamingTheFile) {
  // The literal is split after \xff because a hex escape would otherwise also consume the
  // following hex digit b. These are the same byte patterns as the first four lossy cases, and
  // Strict mode must fail on each one with the full path in the message.
  for (const std::string bytes : {"[\"a\xff" "b\"]", "[\"\xe2\x82\"]", "[\"\xed\xa0\x80\"]", "[\"\xc0\xaf\"]"}) {
    try {
      read(bytes, Utf8Mode::Strict);
      FAIL() << "accepted invalid UTF-8";
    } catch (const JSONDecodeError& e) {
      EXPECT_TRUE(mentions(e, path())) << e.what();
    }
  }
}

// bytes are written to the file as they are, and text is the single string the list must hold
// after lossy decoding.
struct LossyCase {
  const char* label;
  std::string bytes;
  std::string text;
};

TEST_F(JsonFileRead, LossyModeDropsEachMaximalInvalidSequenceAndResumes) {
  // Each maximal invalid run is removed as one unit and decoding resumes at the next byte. In
  // "truncated then valid", the two-byte incomplete prefix is dropped and the following complete
  // three-byte sequence is kept. In "truncated before the quote", the quote survives and the
  // string closes empty.
  const LossyCase cases[] = {
      {"lone byte", "[\"a\xff" "b\"]", "ab"},
      {"truncated before the quote", "[\"\xe2\x82\"]", ""},
      {"truncated then valid", "[\"\xe2\x82\xe2\x82\xac\"]", "\xe2\x82\xac"},
      {"surrogate", "[\"x\xed\xa0\x80y\"]", "xy"},
      {"overlong", "[\"\xc0\xaf!\"]", "!"},
      {"stray continuation", "[\"\x80\x80z\"]", "z"},
      {"beyond U+10FFFF", "[\"\xf4\x90\x80\x80q\"]", "q"},
      {"valid four-byte kept", "[\"\xf0\x9f\x98\x80\"]", "\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.bytes, Utf8Mode::Lossy), Value(List{Value(c.text)})) << c.label;
  }
}

TEST_F(JsonFileRead, LossyModeCanDropBytesOutsideStrings) {
  // The dropped byte lies between the colon and the number, so lossy dropping applies to the whole
  // document, not only to string contents.
  EXPECT_EQ(read("{\"a\":\xff 1}", Utf8Mode::Lossy), Value(Map{{"a", Value(1)}}));
}

TEST_F(JsonFileRead, EmptyFileIsADecodeErrorNamingThePath) {
  try {
    // Even in Lossy mode an empty file is a decode error rather than an empty value.
    read("", Utf8Mode::Lossy);
    FAIL() << "no error";
  } catch (const JSONDecodeError& e) {
    EXPECT_TRUE(mentions(e, path())) << e.what();
  }
}

TEST_F(JsonFileRead, InvalidJsonIsADecodeErrorNamingThePathAndPlace) {
  try {
    read("{\n  \"a\": 1,\n  \"b\": oops\n}", Utf8Mode::Strict);
    FAIL() << "no error";
  } catch (const JSONDecodeError& e) {
    EXPECT_TRUE(mentions(e, path())) << e.what();
    EXPECT_TRUE(mentions(e, "line 3")) << e.what();
  }
}

// A missing path and a directory both raise FileError rather than JSONDecodeError; the directory
// case checks only that the final name appears in the message.
TEST_F(JsonFileRead, MissingFileOrDirectoryIsAFileErrorNamingThePath) {
  const auto missing = dir_.path() / "absent.json";
  try {
    read_json_file(missing, Utf8Mode::Strict);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_TRUE(mentions(e, missing.string())) << e.what();
  }
  dir_.mkdir("folder.json");
  try {
    read_json_file(dir_.path() / "folder.json", Utf8Mode::Lossy);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_TRUE(mentions(e, "folder.json")) << e.what();
  }
}

}  // namespace
}  // namespace skyloft
