// Large mappings keep an index of their keys; it must agree with the
// entries through every change.

#include <gtest/gtest.h>

#include <string>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft/value.hpp"

namespace skyloft {
namespace {

// Keys run "k0", "k1" and so on, so "k-1" and key(count) are never present.
std::string key(int i) { return "k" + std::to_string(i); }

// Maps key(i) to whole Value(i), inserted in increasing order of i.
Map numbered(int count) {
  Map m;
  for (int i = 0; i < count; ++i) m.set(key(i), Value(i));
  return m;
}

// Small and large maps, around the size where the index starts.
class MapIndexTest : public ::testing::TestWithParam<int> {};

// Besides finding every key, the map must not answer for a key just past the range or for an
// unrelated key, and at() must throw KeyError for a missing one.
TEST_P(MapIndexTest, FindsEveryKeyAndNoOther) {
  const Map m = numbered(GetParam());
  ASSERT_EQ(m.size(), static_cast<std::size_t>(GetParam()));
  for (int i = 0; i < GetParam(); ++i) ASSERT_EQ(m.at(key(i)), Value(i)) << i;
  EXPECT_FALSE(m.contains("k-1"));
  EXPECT_FALSE(m.contains(key(GetParam())));
  EXPECT_THROW(m.at("absent"), KeyError);
}

// Replacing key(0) must neither add an entry nor move it, so the size stays the same and begin()
// still yields k0, now holding the new value.
TEST_P(MapIndexTest, ReplacingKeepsTheFirstPosition) {
  Map m = numbered(GetParam());
  m.set(key(0), Value("again"));
  EXPECT_EQ(m.size(), static_cast<std::size_t>(GetParam()));
  EXPECT_EQ(m.begin()->first, key(0));
  EXPECT_EQ(m.begin()->second, Value("again"));
}

// The second erase returns false because the key is already gone. After the first entry is
// removed, every remaining key must still find its own value, and re-adding k0 appends it at the
// end.
TEST_P(MapIndexTest, ErasingKeepsOrderAndLookups) {
  Map m = numbered(GetParam());
  EXPECT_TRUE(m.erase(key(0)));
  EXPECT_FALSE(m.erase(key(0)));
  EXPECT_FALSE(m.contains(key(0)));
  for (int i = 1; i < GetParam(); ++i) ASSERT_EQ(m.at(key(i)), Value(i)) << i;
  m.set(key(0), Value(-1));
  EXPECT_EQ(m.keys().back(), key(0));
  EXPECT_EQ(m.at(key(0)), Value(-1));
}

// The copy's extra key must not reach the original, the moved-to map must still find every entry,
// and copy-assigning back makes original equal to moved, extra key included.
TEST_P(MapIndexTest, CopiesAndMovesLookUpTheirOwnEntries) {
  Map original = numbered(GetParam());
  Map copy = original;
  copy.set("extra", Value(true));
  EXPECT_FALSE(original.contains("extra"));
  Map moved = std::move(copy);
  EXPECT_TRUE(moved.contains("extra"));
  for (int i = 0; i < GetParam(); ++i) ASSERT_EQ(moved.at(key(i)), Value(i)) << i;
  original = moved;
  EXPECT_EQ(original, moved);
  EXPECT_TRUE(original.contains("extra"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MapIndexTest, ::testing::Values(1, 15, 16, 17, 33, 1000));

// Builds a 5000-key object and then repeats k17 and k4999 at the end. The size stays 5000, k17
// keeps slot 17 but holds "last", and k4999 stays last holding null.
TEST(MapIndex, ADocumentWithManyKeysKeepsDocumentOrderAndTheLastDuplicate) {
  std::string text = "{";
  for (int i = 0; i < 5000; ++i) {
    text.append("\"").append(key(i)).append("\": ").append(std::to_string(i)).append(", ");
  }
  text += "\"k17\": \"last\", \"k4999\": null}";
  const Map m = parse_json(text).as_map();
  ASSERT_EQ(m.size(), 5000u);
  EXPECT_EQ(m.keys()[17], "k17");
  EXPECT_EQ(m.at("k17"), Value("last"));
  EXPECT_EQ(m.keys().back(), "k4999");
  EXPECT_TRUE(m.at("k4999").is_null());
}

}  // namespace
}  // namespace skyloft
