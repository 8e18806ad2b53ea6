/*
 * Checks to_json, which writes a Value as JSON text, for scalars, string escapes and containers,
 * and checks that parse_json reads its output back to an equal Value. A whole-valued float is
 * written with ".0" or in exponent form, so it reads back as a float; containers use ", " and ": "
 * separators and follow key order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "skyloft/json.hpp"

namespace skyloft {
namespace {

struct WriteCase {
  const char* label;
  Value value;
  const char* json;
};

TEST(JsonWrite, Scalars) {
  const double inf = std::numeric_limits<double>::infinity();
  // 5000000.0 stays positional while 1e16 switches to "1e+16". 0.1 + 0.2 prints the shortest
  // digits that give back the same double, which here is 17 significant digits. NaN and the
  // infinities use the same bare literals the reader accepts.
  const WriteCase cases[] = {
      {"null", Value(), "null"},
      {"true", Value(true), "true"},
      {"whole number", Value(-42), "-42"},
      {"whole float keeps .0", Value(1.0), "1.0"},
      {"large whole float", Value(5000000.0), "5000000.0"},
      {"from 1e16 exponent form", Value(1e16), "1e+16"},
      {"small float", Value(1e-05), "1e-05"},
      {"shortest digits", Value(0.1 + 0.2), "0.30000000000000004"},
      {"negative zero", Value(-0.0), "-0.0"},
      {"NaN", Value(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {"Infinity", Value(inf), "Infinity"},
      {"-Infinity", Value(-inf), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_json(c.value), c.json) << c.label;
}

TEST(JsonWrite, TextEscapesAndNonAsciiKept) {
  EXPECT_EQ(to_json(Value("quote\" back\\ nl\n cr\r tab\t bs\b ff\f")),
            R"("quote\" back\\ nl\n cr\r tab\t bs\b ff\f")");
  EXPECT_EQ(to_json(Value(std::string("nul\0unit\x1f", 9))), R"("nul\u0000unit\u001f")");
  // Non-ASCII bytes and "/" are copied through unescaped.
  EXPECT_EQ(to_json(Value("caf\xc3\xa9 \xe2\x82\xac / ok")), "\"caf\xc3\xa9 \xe2\x82\xac / ok\"");
}

TEST(JsonWrite, ContainersKeepKeyOrder) {
  const Value record(Map{{"phase", Value("review_run")},
                         {"skill", Value("generate-cfd-mesh")},
                         {"status", Value("pass")},
                         {"plots", Value(List{Value("case/plots/a.png"), Value(2), Value(List{})})},
                         {"empty", Value(Map{})}});
  EXPECT_EQ(to_json(record),
            R"({"phase": "review_run", "skill": "generate-cfd-mesh", "status": "pass", )"
            R"("plots": ["case/plots/a.png", 2, []], "empty": {}})");
}

TEST(JsonWrite, ReadsBackToTheSameValue) {
  const Value original(Map{{"b", Value(1.0)},
                           {"a", Value(List{Value(3), Value(2.5e-07), Value(-0.0), Value(1e300)})},
                           {"t", Value("\xc3\xa9\n\"")}});
  // The round trip includes a whole float, a small exponent float, negative zero and a large
  // float. Equality also requires kinds and key order to match.
  EXPECT_EQ(parse_json(to_json(original)), original);
}

}  // namespace
}  // namespace skyloft
