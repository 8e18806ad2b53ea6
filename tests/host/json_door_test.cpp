// Hostile JSON at the command's doors (--input, --inputs, --adv,
// --adv-params): a one-line error and an untouched case directory, never a
// crash; and records that stay valid UTF-8 JSON whatever the case folder is
// called.

#include <gtest/gtest.h>

#include <string>

#include "host_test_support.hpp"
#include "skyloft/json.hpp"
#include "skyloft/utf8.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::testing {
namespace {

using Args = std::vector<std::string>;

// "chords" holds 20000 nested empty lists, far past the 1000-level limit that the expected errors
// name.
std::string deep_chords() { return "{\"chords\": " + std::string(20000, '[') + std::string(20000, ']') + "}"; }

class JsonDoorTest : public ::testing::Test {
 protected:
  // Runs the review_prepare phase of generate-cfd-mesh on the case folder inside the temporary
  // directory, with the extra arguments appended.
  Outcome phase(Args extra) {
    Args args = {"phase", "generate-cfd-mesh", "review_prepare", "--case-dir", case_dir()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_skyloft(args);
  }
  std::string case_dir() const { return dir_.str() + "/case"; }
  std::string file(const std::string& name, const std::string& content) {
    dir_.write(name, content);
    return dir_.str() + "/" + name;
  }
  // This file exists only once a phase has kept its inputs; every rejected document must leave it
  // absent.
  bool inputs_kept() const { return dir_.exists("case/.skyloft/inputs/generate-cfd-mesh.json"); }

  TempCaseDir dir_;
};

TEST_F(JsonDoorTest, BadDocumentsAreOneLineErrorsThatKeepNothing) {
  struct Case {
    Args args;
    std::string part;
  };
  // Each case pairs the arguments with a fragment the error must contain. The nesting cases reach
  // each of the four doors; the others cover a lone surrogate escape and bytes after a NUL that
  // ends the document.
  const Case cases[] = {
      {{"--inputs", file("deep.json", deep_chords())}, "nesting deeper than 1000 levels"},
      {{"--input", "chords=" + std::string(5000, '[') + std::string(5000, ']')}, "nesting deeper than 1000 levels"},
      {{"--adv-params", file("deep-adv.json", "{\"d0\": " + std::string(9000, '[') + std::string(9000, ']') + "}")},
       "nesting deeper than 1000 levels"},
      {{"--adv", "d0=" + std::string(9000, '[') + std::string(9000, ']')}, "nesting deeper than 1000 levels"},
      {{"--input", R"(airfoil_profiles=["\udc00","naca0012"])"},
       "--input airfoil_profiles: invalid \\u escape \\udc00: a lone surrogate is not a character"},
      {{"--inputs", file("surrogate.json", R"({"airfoil_profiles": ["naca\uDFFF", "naca0012"]})")},
       "invalid \\u escape \\udfff"},
      {{"--inputs", file("nul.json", std::string("{}\0junk", 7))}, "extra data after the document (a NUL byte)"},
      {{"--adv-params", file("nul-adv.json", std::string("{}\0junk", 7))}, "extra data after the document"},
  };
  for (const auto& c : cases) {
    const Outcome o = phase(c.args);
    // Status 2 marks a refused argument. The error must be a single line, and standard output must
    // be empty.
    EXPECT_EQ(o.status, 2) << c.part << ": " << o.err;
    EXPECT_NE(o.err.find(c.part), std::string::npos) << o.err;
    EXPECT_EQ(text_lines(o.err).size(), 1u) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(inputs_kept()) << c.part;
  }
}

TEST_F(JsonDoorTest, NumbersOfAnyLengthAndRangeAreTakenAndKept) {
  // 1 followed by 400 zeros, times 10^-300, is 10^400 × 10^-300 = 1e100. 1e309 overflows a double
  // to infinity. Both must be accepted and kept at those values.
  const std::string long_mantissa = "1" + std::string(400, '0') + "e-300";
  const Outcome o = phase({"--input", "chords=[1e309, " + long_mantissa + "]"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Value kept = read_json_file(case_dir() + "/.skyloft/inputs/generate-cfd-mesh.json", Utf8Mode::Strict);
  EXPECT_EQ(kept.as_map().at("inputs").as_map().at("chords"),
            Value(List{Value(std::numeric_limits<double>::infinity()), Value(1e100)}));
  // The case stays usable.
  EXPECT_EQ(phase({}).status, 0);
}

TEST_F(JsonDoorTest, InputsNestedToTheLimitAreKeptAndReadBack) {
  // kMaxJsonDepth opening brackets and as many closing ones sit exactly at the limit, so the
  // document is accepted.
  const std::string deepest = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  ASSERT_EQ(phase({"--input", "local_refine_box=" + deepest}).status, 0);
  // The second run has no arguments, so it reads the kept inputs back; it fails if the kept file
  // nests deeper than the reader accepts.
  const Outcome again = phase({});
  EXPECT_EQ(again.status, 0) << again.err;
}

TEST(JsonRecords, ACaseFolderNameThatIsNotUtf8GivesAValidUtf8Record) {
  TempCaseDir dir;
  // The folder name holds a byte that is not valid UTF-8 on its own; writing a file inside the
  // folder creates it.
  const std::string case_dir = dir.str() + "/u\xE0'x";
  dir.write("u\xE0'x/run_finished.pid");
  const Outcome o = run_skyloft({"phase", "generate-cfd-mesh", "review_run", "--case-dir", case_dir});
  // The review fails with status 1, yet its record on standard output must still be valid UTF-8
  // and parse as JSON.
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(first_invalid_utf8(o.out), std::nullopt) << o.out;
  const Value record = parse_json(o.out);
  const std::string& note = record.as_map().at("note").as_text();
  EXPECT_NE(note.find("u\\udce0'x/constant/polyMesh\", \""), std::string::npos) << note;
}

}  // namespace
}  // namespace skyloft::testing
