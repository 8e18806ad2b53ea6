/*
 * Checks the Value type's kinds and the rules built on them. Whole numbers, floats, truth values,
 * text, null, lists and mappings are distinct in equality, accessors for the wrong kind throw
 * TypeError, and copies are deep. It also fixes is_set's list of unset values, numeric()'s
 * conversion, length() counting characters of text, and Map's ordered storage with replacement in
 * place. Some checks go through to_json to show that the kind survives writing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft/value.hpp"

namespace skyloft {
namespace {

// Quiet NaN shared by the equality, is_set and numeric tests.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ValueKinds, WholeAndFloatingNumbersAreDistinctValues) {
  EXPECT_TRUE(Value(3).is_int());
  EXPECT_TRUE(Value(3.0).is_float());
  // Equality takes the kind into account, so whole 3 and float 3.0 differ even though numeric()
  // makes them equal.
  EXPECT_FALSE(Value(3) == Value(3.0));
  EXPECT_EQ(to_json(Value(3)), "3");
  EXPECT_EQ(to_json(Value(3.0)), "3.0");
  // They still compare as the same number.
  EXPECT_EQ(Value(3).numeric(), Value(3.0).numeric());
}

TEST(ValueKinds, TruthValuesAreNotWholeNumbersInEquality) {
  // true is neither equal to 1 nor is_number, although numeric() turns it into 1.0.
  EXPECT_FALSE(Value(true) == Value(1));
  EXPECT_FALSE(Value(false) == Value(0));
  EXPECT_FALSE(Value(true) == Value(1.0));
  EXPECT_TRUE(Value(true) == Value(true));
  EXPECT_FALSE(Value(true).is_number());
}

TEST(ValueKinds, TextFromPointerIsTextNotTruthValue) {
  // In C++ a const char* would convert to bool in preference to a user-defined conversion to
  // std::string, so Value("abc") must still be text.
  EXPECT_TRUE(Value("abc").is_text());
  EXPECT_TRUE(Value(std::string_view("abc")).is_text());
}

TEST(ValueKinds, NullEqualsOnlyNull) {
  // Null differs from every empty or zero value of another kind.
  EXPECT_TRUE(Value() == Value(nullptr));
  EXPECT_FALSE(Value() == Value(0));
  EXPECT_FALSE(Value() == Value(""));
  EXPECT_FALSE(Value() == Value(List{}));
}

TEST(ValueKinds, NaNEqualsNaNSoRecordsCanBeCompared) {
  // Unlike raw doubles, NaN Values compare equal, so records that hold NaN can still match.
  EXPECT_TRUE(Value(kNaN) == Value(kNaN));
  EXPECT_FALSE(Value(kNaN) == Value(0.0));
}

TEST(ValueKinds, WrongKindAccessRaisesTypeErrorNamingBothKinds) {
  try {
    (void)Value("x").as_list();
    FAIL() << "no error";
  } catch (const TypeError& e) {
    // The message reads "expected <wanted kind>, got <actual kind>", and text is named "str".
    EXPECT_STREQ(e.what(), "expected list, got str");
  }
  // Accessors do not convert between whole and float, in either direction.
  EXPECT_THROW((void)Value(3).as_float(), TypeError);
  EXPECT_THROW((void)Value(3.0).as_int(), TypeError);
}

TEST(ValueKinds, CopiesAreDeep) {
  // Pushing into the innermost list through b leaves a's list at one element, which shows that
  // every nesting level is copied.
  Value a(List{Value(1.0), Value(Map{{"k", Value(List{Value(2)})}})});
  Value b = a;
  b.as_list()[1].as_map().at("k").as_list().emplace_back(3);
  EXPECT_EQ(a.as_list()[1].as_map().at("k").as_list().size(), 1U);
  EXPECT_FALSE(a == b);
}

struct SetCase {
  const char* label;
  Value value;
  bool set;
};

TEST(ValueIsSet, FollowsTheUnsetList) {
  // Unset are null, false, numeric zero of either kind including -0.0, empty text, the empty list
  // and the empty mapping. Everything else is set, including NaN, the texts "0", "false" and " ",
  // and containers holding only null.
  const SetCase cases[] = {
      {"null", Value(), false},
      {"false", Value(false), false},
      {"true", Value(true), true},
      {"zero", Value(0), false},
      {"one", Value(1), true},
      {"negative", Value(-1), true},
      {"0.0", Value(0.0), false},
      {"-0.0", Value(-0.0), false},
      {"0.5", Value(0.5), true},
      {"NaN", Value(kNaN), true},
      {"infinity", Value(std::numeric_limits<double>::infinity()), true},
      {"empty text", Value(""), false},
      {"text 0", Value("0"), true},
      {"text false", Value("false"), true},
      {"blank", Value(" "), true},
      {"empty list", Value(List{}), false},
      {"list of null", Value(List{Value()}), true},
      {"empty mapping", Value(Map{}), false},
      {"mapping", Value(Map{{"a", Value()}}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.is_set(), c.set) << c.label;
}

TEST(ValueNumeric, TruthValuesCountAsOneOrZero) {
  // numeric() returns a double: true gives 1.0, false gives 0.0 and whole 7 gives 7.0, and NaN
  // passes through unchanged.
  EXPECT_EQ(Value(true).numeric(), 1.0);
  EXPECT_EQ(Value(false).numeric(), 0.0);
  EXPECT_EQ(Value(7).numeric(), 7.0);
  EXPECT_EQ(Value(-2.5).numeric(), -2.5);
  EXPECT_TRUE(std::isnan(Value(kNaN).numeric()));
}

TEST(ValueNumeric, NullTextListAndMappingCannotBeComparedWithNumbers) {
  // The text "1.0" is not parsed as a number, and a list throws even when it holds a number.
  const Value not_numbers[] = {Value(), Value("1.0"), Value(""), Value(List{Value(1)}), Value(Map{})};
  for (const auto& v : not_numbers) {
    EXPECT_THROW((void)v.numeric(), TypeError) << v.kind_name();
  }
}

// A text's entries are its characters, also where it holds what is not a
// character: a byte that is not UTF-8, or a kept lone surrogate.
TEST(ValueLength, ATextCountsItsCharacters) {
  // Each byte that does not form a valid character counts as one, so "\xff\x80" and a truncated
  // two-byte prefix both count 2. The last case is 42 bytes counted as 41 characters.
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},          {"abc", 3},         {"\xc3\xa9\xc3\xa9", 2}, {"\xf0\x9f\x98\x80x", 2},
      {"\xff\x80", 2}, {"\xed\xa0\x80", 1}, {"\xe2\x82", 2},         {std::string(40, 'a') + "\xc3\xa9", 41},
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(Value(text).length(), length) << text;
  // A list's length counts its elements, not the characters inside them. A float has no length and
  // throws.
  EXPECT_EQ(Value(List{Value(1), Value("ab")}).length(), 2u);
  EXPECT_THROW(Value(1.5).length(), TypeError);
}

TEST(ValueMap, KeepsInsertionOrderAndReplacesInPlace) {
  // Setting the existing key "a" replaces its value in the middle slot, and after "b" is erased,
  // setting it again appends it at the end.
  Map m;
  m.set("b", Value(1));
  m.set("a", Value(2));
  m.set("c", Value(3));
  m.set("a", Value("replaced"));
  EXPECT_EQ(m.keys(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(m.at("a"), Value("replaced"));
  EXPECT_EQ(m.size(), 3U);

  EXPECT_TRUE(m.erase("b"));
  EXPECT_FALSE(m.erase("b"));
  m.set("b", Value(4));
  EXPECT_EQ(m.keys(), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(ValueMap, InitializerListWithRepeatedKeyKeepsFirstPosition) {
  // An initializer list acts like repeated set calls: "x" keeps the first slot and ends with the
  // value 3.
  const Map m{{"x", Value(1)}, {"y", Value(2)}, {"x", Value(3)}};
  EXPECT_EQ(m.keys(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(m.at("x"), Value(3));
}

TEST(ValueMap, OrderMattersForEquality) {
  const Map ab{{"a", Value(1)}, {"b", Value(2)}};
  const Map ba{{"b", Value(2)}, {"a", Value(1)}};
  // Same pairs in a different order are unequal.
  EXPECT_FALSE(ab == ba);
}

TEST(ValueMap, MissingKeyRaisesKeyErrorNamingIt) {
  const Map m{{"present", Value(1)}};
  // find() returns nullptr for a missing key, whereas at() throws KeyError with the key in its
  // message.
  EXPECT_EQ(m.find("absent"), nullptr);
  try {
    (void)m.at("absent");
    FAIL() << "no error";
  } catch (const KeyError& e) {
    EXPECT_NE(std::string(e.what()).find("absent"), std::string::npos);
  }
}

}  // namespace
}  // namespace skyloft
