/*
 * Tests the text helpers that build command lines and notes. list_notation writes values the way
 * the notes show lists, with the quoting and escapes Python uses; floating_text, whole_text and
 * plain_text turn single values into text; shell_word and command_text make one shell word out of
 * any value; word_list, join_words and the log endings put the command together. A round trip
 * through a real shell via popen checks that each command_text result is seen as exactly one
 * unchanged word.
 */
#include "wing_generate_cfd_mesh/command_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "temp_case_dir.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"

namespace skyloft::wing {
namespace {

Value texts(std::initializer_list<const char*> items) {
  List list;
  for (const char* item : items) list.emplace_back(item);
  return Value(list);
}

struct NotationCase {
  const char* label;
  Value value;
  std::string expected;
};

class ListNotationTest : public ::testing::TestWithParam<NotationCase> {};

TEST_P(ListNotationTest, WritesTheListAsANoteShowsIt) {
  EXPECT_EQ(list_notation(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ListNotationTest,
    ::testing::Values(
        NotationCase{"paths", texts({"/w1/constant/polyMesh", "/w1/VTK/boundary.vtp"}),
                     "['/w1/constant/polyMesh', '/w1/VTK/boundary.vtp']"},
        NotationCase{"empty", Value(List{}), "[]"},
        NotationCase{"single_quote_takes_double_quotes", texts({"a'b"}), R"(["a'b"])"},
        NotationCase{"both_quotes_escape_the_single_one", texts({"a'b\"c"}), R"(['a\'b"c'])"},
        NotationCase{"double_quote_alone_stays", texts({"a\"b"}), R"(['a"b'])"},
        NotationCase{"backslash_doubled", texts({"a\\b"}), R"(['a\\b'])"},
        NotationCase{"backslash_in_double_quoted_text", texts({"a'\\"}), R"(["a'\\"])"},
        NotationCase{"tab_newline_return", texts({"a\tb\nc\rd"}), R"(['a\tb\nc\rd'])"},
        NotationCase{"other_controls_as_hex", texts({"\x01\x1f\x7f"}), R"(['\x01\x1f\x7f'])"},
        NotationCase{"nul_character", Value(List{Value(std::string("a\0b", 3))}), R"(['a\x00b'])"},
        NotationCase{"printable_non_ascii_unchanged", texts({"Flügel", "翼", "\U0001F680"}),
                     "['Flügel', '翼', '\U0001F680']"},
        NotationCase{"no_break_space_zs", texts({"a\u00a0b"}), R"(['a\xa0b'])"},
        NotationCase{"soft_hyphen_cf", texts({"\u00ad"}), R"(['\xad'])"},
        NotationCase{"zero_width_space_cf", texts({"\u200b"}), R"(['\u200b'])"},
        NotationCase{"line_separator_zl", texts({"\u2028"}), R"(['\u2028'])"},
        NotationCase{"paragraph_separator_zp", texts({"\u2029"}), R"(['\u2029'])"},
        NotationCase{"ideographic_space_zs", texts({"\u3000"}), R"(['\u3000'])"},
        NotationCase{"private_use_co", texts({"\ue000"}), R"(['\ue000'])"},
        NotationCase{"unassigned_cn", texts({"\u0378"}), R"(['\u0378'])"},
        NotationCase{"supplementary_private_use", texts({"\U000F0000"}), R"(['\U000f0000'])"},
        NotationCase{"c1_control", texts({"\u0085"}), R"(['\x85'])"},
        NotationCase{"plain_blank_unchanged", texts({"a b"}), "['a b']"},
        NotationCase{"ill_formed_byte_as_surrogate_escape", texts({"u\xE0'x"}), R"(["u\udce0'x"])"},
        NotationCase{"cut_sequence_byte_by_byte", texts({"\xe2\x82!\x80"}), R"(['\udce2\udc82!\udc80'])"},
        NotationCase{"encoded_surrogate_and_overlong", texts({"\xed\xa0\x80\xc0\xaf"}),
                     R"(['\udced\udca0\udc80\udcc0\udcaf'])"},
        NotationCase{"kept_lone_surrogates", texts({"\xed\xa0\x80x\x80\xed\xbf\xbf"}), R"(['\ud800x\udc80\udfff'])"},
        NotationCase{"numbers", Value(List{Value(1), Value(-2), Value(2.5), Value(1.0), Value(1e-05), Value(1e16)}),
                     "[1, -2, 2.5, 1.0, 1e-05, 1e+16]"},
        NotationCase{"none_and_truth_values", Value(List{Value(), Value(true), Value(false)}), "[None, True, False]"},
        NotationCase{"nested", Value(List{Value(List{Value(1.0), Value("a")}), Value(List{})}), "[[1.0, 'a'], []]"},
        NotationCase{"mapping_item",
                     Value(List{Value(Map{{"k", Value("v")}, {"it's", Value()}, {"n", Value(List{Value(2)})}})}),
                     R"([{'k': 'v', "it's": None, 'n': [2]}])"},
        NotationCase{"mapping_itself", Value(Map{{"a", Value(1)}}), "{'a': 1}"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ListNotation, TheDeepestDocumentValueIsWritten) {
  // A list nested to the deepest level that parse_json accepts is written back without failing.
  const Value deep = parse_json(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'));
  EXPECT_EQ(list_notation(deep), std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'));
}

struct FloatCase {
  double value;
  const char* expected;
};

TEST(FloatingText, FewestDigitsInPositionalOrExponentForm) {
  // The rows expect the fewest digits that still read back as the same double (0.1 + 0.2 needs
  // seventeen). The exponent form appears at 1e16 and above and below 0.0001, so
  // 9999999999999998.0 and 0.0001 stay positional. Whole values keep .0, and infinities and NaN
  // print as inf and nan.
  const FloatCase cases[] = {
      {5000000.0, "5000000.0"},
      {50.0, "50.0"},
      {0.1, "0.1"},
      {0.25, "0.25"},
      {0.0001, "0.0001"},
      {1e-05, "1e-05"},
      {2.5e-07, "2.5e-07"},
      {1e16, "1e+16"},
      {9999999999999998.0, "9999999999999998.0"},
      {1.5e300, "1.5e+300"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-3.5, "-3.5"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(floating_text(c.value), c.expected) << c.expected;
}

TEST(FloatingText, WholeNumberAfterFloatingConversionKeepsPointZero) {
  // to_floating turns the whole number 50 into a floating value, so it prints as 50.0 rather than
  // 50.
  EXPECT_EQ(floating_text(to_floating(Value(50), "test")), "50.0");
}

TEST(WholeText, PlainDecimalDigits) {
  EXPECT_EQ(whole_text(200000), "200000");
  EXPECT_EQ(whole_text(-7), "-7");
  EXPECT_EQ(whole_text(0), "0");
  // to_whole truncates 7.9 to 7 before printing.
  EXPECT_EQ(whole_text(to_whole(Value(7.9), "test")), "7");
}

// Texts come out without quotes, while a list uses list notation.
TEST(PlainText, ValuesAsNotesShowThem) {
  EXPECT_EQ(plain_text(Value()), "None");
  EXPECT_EQ(plain_text(Value(true)), "True");
  EXPECT_EQ(plain_text(Value(false)), "False");
  EXPECT_EQ(plain_text(Value(42)), "42");
  EXPECT_EQ(plain_text(Value(1e16)), "1e+16");
  EXPECT_EQ(plain_text(Value("two words; $x")), "two words; $x");
  EXPECT_EQ(plain_text(texts({"a", "b"})), "['a', 'b']");
}

TEST(ShellWord, SafeTextsStayUnchanged) {
  // Words made only of letters, digits and @%+=:,./_- are returned unchanged.
  for (const char* word : {"naca0012", "-d0=1e-05", "a@b%c+d=e:f,g.h/i_j-k", "VTK/boundary.vtp"}) {
    EXPECT_EQ(shell_word(word), word);
  }
}

TEST(ShellWord, EverythingElseIsOneSingleQuotedWord) {
  // Anything else is wrapped in single quotes. An embedded single quote becomes '"'"', which
  // closes the quote, adds a double-quoted quote and reopens it; the empty text becomes ''.
  EXPECT_EQ(shell_word("naca0012; rm -rf ~"), "'naca0012; rm -rf ~'");
  EXPECT_EQ(shell_word("$(touch x)"), "'$(touch x)'");
  EXPECT_EQ(shell_word("a b"), "'a b'");
  EXPECT_EQ(shell_word(""), "''");
  EXPECT_EQ(shell_word("'"), R"(''"'"'')");
  EXPECT_EQ(shell_word("it's"), R"('it'"'"'s')");
}

TEST(CommandText, AsIsValuesOnACommandLine) {
  // As these rows show, the result is shell_word applied to the plain_text form, which is why the
  // list ends up quoted twice over.
  EXPECT_EQ(command_text(Value()), "None");
  EXPECT_EQ(command_text(Value(true)), "True");
  EXPECT_EQ(command_text(Value(-3)), "-3");
  EXPECT_EQ(command_text(Value(2.5e-07)), "2.5e-07");
  EXPECT_EQ(command_text(Value("sharp")), "sharp");
  EXPECT_EQ(command_text(Value("blunt cut")), "'blunt cut'");
  // A list is written in list notation, which then has to be quoted.
  EXPECT_EQ(command_text(texts({"y", "z"})), R"('['"'"'y'"'"', '"'"'z'"'"']')");
}

// Runs `sh -c` on `set -- WORD` in `dir` and returns "<count>|<first word>".
std::string shell_sees(const std::filesystem::path& dir, const std::string& word) {
  // set -- splits the word into positional parameters just as the shell would on a command line,
  // and the two printf calls report how many there are and what the first one is.
  const std::string script = "cd " + shell_word(dir.string()) + " && set -- " + word +
                             " && printf '%s|' \"$#\" && printf '%s' \"$1\"";
  // popen runs the script through /bin/sh, with cwd set by the cd.
  FILE* pipe = ::popen(script.c_str(), "r");
  // A popen failure yields a text that no expectation matches, so the test fails instead of
  // crashing.
  if (pipe == nullptr) return "<popen failed>";
  std::string out;
  std::array<char, 256> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

TEST(CommandText, TheShellSeesExactlyOneWordAndRunsNothing) {
  skyloft::testing::TempCaseDir dir;
  dir.write("existing_file");  // an unquoted * would expand to it
  // Left unquoted, each payload would split, expand or run something, and the empty text must
  // still count as one word.
  const char* payloads[] = {
      "naca0012", "$(touch pwned)", "`touch pwned`", "x; touch pwned", "x && touch pwned", "x | touch pwned",
      "> pwned",  "a b",            "",              "'",              "it's",           "\"",
      "\\",       "*",              "~",             "$HOME",          "a\tb",           "a\nb",
      "naca 0012 ; touch pwned #",
  };
  for (const char* payload : payloads) {
    // 1| followed by the payload means that one word arrived with its bytes unchanged.
    EXPECT_EQ(shell_sees(dir.path(), command_text(Value(payload))), std::string("1|") + payload) << payload;
  }
  // No file named pwned means that no embedded command ran.
  EXPECT_FALSE(dir.exists("pwned"));
}

TEST(WordList, TakesTheHostWordsAsTheyAre) {
  // Host words are kept exactly, quotes included, and nothing is quoted again.
  EXPECT_EQ(word_list(texts({"a", "'b c'"})), (std::vector<std::string>{"a", "'b c'"}));
  EXPECT_TRUE(word_list(Value(List{})).empty());
}

TEST(WordList, EveryWordMustBeAText) {
  EXPECT_THROW(word_list(Value(List{Value("a"), Value(1.0)})), TypeError);
  EXPECT_THROW(word_list(Value()), TypeError);
  // A text is not taken as a list of characters here, unlike the length count in prepare.
  EXPECT_THROW(word_list(Value("ab")), TypeError);
}

TEST(JoinWords, OneBlankBetweenPresentWords) {
  // Absent words are skipped without leaving double blanks, and no words give an empty text.
  EXPECT_EQ(join_words(std::vector<std::optional<std::string>>{"a", std::nullopt, "b", std::nullopt}), "a b");
  EXPECT_EQ(join_words(std::vector<std::string>{"python", "x.py", "-n=1"}), "python x.py -n=1");
  EXPECT_EQ(join_words(std::vector<std::string>{}), "");
}

TEST(LogEndings, FreshAndAppending) {
  // Both endings start with a blank so they can be added straight to a command; > starts the log
  // afresh and >> adds to it.
  EXPECT_EQ(log_fresh("log_mesh.txt"), " > log_mesh.txt 2>&1");
  EXPECT_EQ(log_append("log_mesh.txt"), " >> log_mesh.txt 2>&1");
}

}  // namespace
}  // namespace skyloft::wing
