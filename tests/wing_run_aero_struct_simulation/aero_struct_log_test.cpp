// Reading a coupled run's log into its record.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include "log_analysis_fixture.hpp"
#include "skyloft/errors.hpp"
#include "wing_run_aero_struct_simulation/aero_struct_log.hpp"
#include "wing_run_aero_struct_simulation/log_text.hpp"

namespace skyloft::testing {
namespace {

using wing::parse_aero_struct_bytes;

// Reads one top-level field of a parsed record; at() is used so a missing field fails loudly.
const Value& key(const Value& record, std::string_view name) { return record.as_map().at(name); }

// Builds an iteration entry with its keys in the record's order: iter, abs_res, rel_res.
Map iteration(std::int64_t iter, double abs_res, double rel_res) {
  return Map{{"iter", Value(iter)}, {"abs_res", Value(abs_res)}, {"rel_res", Value(rel_res)}};
}

// Builds last_init_res with all six fields in fixed order, so a field the test does not give is an
// empty list rather than absent.
Map init_res(Map given = {}) {
  Map out;
  for (const char* field : {"U0", "U1", "U2", "he", "p", "nuTilda"}) {
    const Value* v = given.find(field);
    out.set(field, v != nullptr ? *v : Value(List{}));
  }
  return out;
}

TEST_F(LogAnalysisTest, WorkedExampleGivesTheWholeRecordInOrder) {
  // Traced: the first primal block's U0 lines are overruled by the last block, which holds only p
  // 0.04. Block 0 ends at the first coupling line with CD 0.03 and CL 0.41, where the W value
  // replaces 0.4. Block 1 gives CD 0.031 and has no CL, and the marker line sets nlbgs_converged.
  const Value record = parse(
      "Running Primal Solver 1\n"
      "U0 initRes: 1.0e+00\n"
      "U0 initRes: 2.5e-03\n"
      "CD: 0.03\n"
      "----\n"
      "CL: 0.4 W: 0.41\n"
      "Function CD std 1.2e-05 satisfied the prescribed tolerance 1e-04\n"
      "NL: NLBGS 1 ; 3.2e-02 1\n"
      "Running Primal Solver 2\n"
      "p initRes: 4.0e-02\n"
      "CD: 0.032 W: 0.031\n"
      "NL: NLBGS 2 ; 1.6e-04 0.005\n"
      "NL: NLBGS Converged\n");
  const Map expected{
      {"has_nan_inf", Value(false)},
      {"n_nlbgs", Value(2)},
      {"nlbgs_converged", Value(true)},
      {"nlbgs_iters", Value(List{Value(iteration(1, 0.032, 1.0)), Value(iteration(2, 0.00016, 0.005))})},
      {"nlbgs_cd", Value(floats({0.03, 0.031}))},
      {"nlbgs_cl", Value(floats({0.41}))},
      {"nlbgs_cm", Value(List{})},
      {"n_primal_runs", Value(2)},
      {"n_cfd_converged", Value(1)},
      {"last_init_res", Value(init_res({{"p", Value(floats({0.04}))}}))},
  };
  EXPECT_EQ(record, Value(expected));
  // The second check pins the field order as well as the contents.
  EXPECT_EQ(record.as_map().keys(), expected.keys());
}

TEST_F(LogAnalysisTest, EmptyLogGivesEmptyRecordWithAllSixFields) {
  const Value record = parse("");
  // Even an empty log gives every field, with last_init_res still holding its six empty lists.
  EXPECT_EQ(record, Value(Map{{"has_nan_inf", Value(false)},
                              {"n_nlbgs", Value(0)},
                              {"nlbgs_converged", Value(false)},
                              {"nlbgs_iters", Value(List{})},
                              {"nlbgs_cd", Value(List{})},
                              {"nlbgs_cl", Value(List{})},
                              {"nlbgs_cm", Value(List{})},
                              {"n_primal_runs", Value(0)},
                              {"n_cfd_converged", Value(0)},
                              {"last_init_res", Value(init_res())}}));
}

// The value a block adds to nlbgs_cd when its only CD line is the one given.
TEST(CoefficientLines, ValueAddedByTheBlocksOnlyCdLine) {
  // The CD label must start the line and carry its colon. A labelled second value on the same line
  // overrules the first, an unlabelled second number is ignored, and the whitespace after the
  // colon may run onto the next line.
  const std::vector<std::pair<std::string, List>> cases = {
      {"CD: 0.03\n", floats({0.03})},
      {"CD:0.03\n", floats({0.03})},
      {"CD: 0.03 W: 0.031\n", floats({0.031})},
      {"CD: 0.03\tW:\t0.031\n", floats({0.031})},
      {"CD: 0.03 0.031\n", floats({0.03})},
      {"CD: 0.03\nCL: 0.4\n", floats({0.03})},  // the optional part stays on its line
      {"CD: 0.03\n----\n", floats({0.03})},
      {"CD: 0.03 W:\n0.5\n", floats({0.03})},
      {"CD:\n0.03\n", floats({0.03})},  // the whitespace after the colon may end the line
      {" CD: 0.03\n", {}},
      {"xCD: 0.03\n", {}},
      {"CD 0.03\n", {}},
  };
  for (const auto& [log, expected] : cases) {
    EXPECT_EQ(key(parse_aero_struct_bytes(log), "nlbgs_cd"), Value(expected)) << log;
  }
}

TEST(CoefficientLines, ConsecutiveCdClCmLinesEachKeepTheirValue) {
  // Each label feeds only its own series, and the coupling line closes the block that holds all
  // three.
  const Value record = parse_aero_struct_bytes("CD: 0.03\nCL: 0.4\nCM: 0.1\nNL: NLBGS 1 ; 1e-3 1e-2\n");
  EXPECT_EQ(key(record, "nlbgs_cd"), Value(floats({0.03})));
  EXPECT_EQ(key(record, "nlbgs_cl"), Value(floats({0.4})));
  EXPECT_EQ(key(record, "nlbgs_cm"), Value(floats({0.1})));
}

TEST(CoefficientLines, BlocksAreCutAtEveryCouplingLineAndTakeTheirLastLine) {
  // Each block adds the last line of each label it contains, so the series can differ in length. A
  // coupling line without both residuals still ends a block but is not counted in n_nlbgs, which
  // is why there are four blocks yet only two iterations.
  const Value record = parse_aero_struct_bytes(
      "NL: NLBGS 1 ; 1e-2 1\n"    // block 0 is empty
      "CD: 0.5\nCD: 0.4\nCL: 0.2\n"
      "NL: NLBGS 2 ; 1e-3 0.1\n"
      "CL: 0.3\n"                  // a block with CL only
      "  NL: NLBGS 3 ;\n"          // a single-number line still cuts
      "CD: 0.35\nCM: -0.1\n");
  EXPECT_EQ(key(record, "nlbgs_cd"), Value(floats({0.4, 0.35})));
  EXPECT_EQ(key(record, "nlbgs_cl"), Value(floats({0.2, 0.3})));
  EXPECT_EQ(key(record, "nlbgs_cm"), Value(floats({-0.1})));
  EXPECT_EQ(key(record, "n_nlbgs"), Value(2));
}

TEST(CoefficientLines, LogWithoutCouplingLinesIsOneBlock) {
  // With no coupling line the whole log is one block. Its last CD is 3, and the second value may
  // carry any label, here x, so CM is 5.
  const Value record = parse_aero_struct_bytes("CD: 1\nCL: 2\nCD: 3\nCM: 4 x: 5\n");
  EXPECT_EQ(key(record, "nlbgs_cd"), Value(floats({3.0})));
  EXPECT_EQ(key(record, "nlbgs_cl"), Value(floats({2.0})));
  EXPECT_EQ(key(record, "nlbgs_cm"), Value(floats({5.0})));
}

TEST(CouplingLines, SingleNumberLineAddsNothingWhateverFollows) {
  // Whatever follows a coupling line with one residual, that number is not taken from the next
  // line; a full coupling line there is read on its own.
  for (const char* raw : {"----", "1.5 2.5", "", "NL: NLBGS 4 ; 1e-5 1e-6"}) {
    const std::string next = raw;
    const Value record = parse_aero_struct_bytes("CD: 0.1\nNL: NLBGS 3 ; 1e-4\n" + next + "\nCD: 0.2\n");
    const List expected_iters =
        next.rfind("NL:", 0) == 0 ? List{Value(iteration(4, 1e-5, 1e-6))} : List{};
    EXPECT_EQ(key(record, "nlbgs_iters"), Value(expected_iters)) << next;
    EXPECT_EQ(key(record, "nlbgs_cd"), Value(floats({0.1, 0.2}))) << next;
  }
}

TEST(CouplingLines, FieldsMayBeSeparatedByHorizontalWhitespaceOnlyAndFollowAPrefix) {
  // Any prefix and trailing text are allowed, and tabs or a no-break space separate fields. A line
  // break between NL: and NLBGS ends the match, and 010 is read as 10.
  const Value record = parse_aero_struct_bytes(
      "[rank 0] NL: NLBGS\t7 ;  2e-3\t4e-2 extra\n"
      "NL:\xc2\xa0NLBGS 8 ; 1e-3 2e-2\n"  // a no-break space is whitespace
      "NL:\nNLBGS 9 ; 1 1\n"
      "NL: NLBGS 010 ; 1e-4 1e-3\n");
  EXPECT_EQ(key(record, "nlbgs_iters"),
            Value(List{Value(iteration(7, 2e-3, 4e-2)), Value(iteration(8, 1e-3, 2e-2)),
                       Value(iteration(10, 1e-4, 1e-3))}));
}

TEST(ConvergenceMarker, OnlyTheExactTextCounts) {
  // Matched anywhere on a line and with trailing text allowed, but only with single spaces and in
  // this exact letter case.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"NL: NLBGS Converged", true},
      {"x NL: NLBGS Converged in 5 iterations", true},
      {"NL:  NLBGS Converged", false},
      {"NL: NLBGS  Converged", false},
      {"NL: NLBGS converged", false},
      {"nl: nlbgs converged", false},
  };
  for (const auto& [log, expected] : cases) {
    EXPECT_EQ(key(parse_aero_struct_bytes(log), "nlbgs_converged"), Value(expected)) << log;
  }
}

TEST(NanInfWord, FoundAsAWholeWordInAnyLetterCase) {
  // Word edges exclude letters of any script, digits and underscore, so -inf and (Inf) count while
  // 1nan, nan_x and INFO do not.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"NaN", true},        {"-inf", true},    {"INF", true},      {"value nan found", true},
      {"(Inf)", true},      {"x\nnan", true},  {"INFO", false},    {"infinity", false},
      {"nan_x", false},     {"1nan", false},   {"\xc3\xa9nan", false},  // a letter before it
      {"inflow", false},    {"na n", false},   {"", false},
  };
  for (const auto& [log, expected] : cases) {
    EXPECT_EQ(key(parse_aero_struct_bytes(log), "has_nan_inf"), Value(expected)) << log;
  }
}

TEST(PrimalRuns, InitialResidualsComeFromTheLastPrimalBlockOnly) {
  // Only residual lines after the last Running Primal Solver line are read, and a repeated field
  // keeps every value in order. The field name must start the line and match exactly, so the
  // malformed value in the earlier block raises nothing.
  const Value record = parse_aero_struct_bytes(
      "U0 initRes: 1\n"
      "Running Primal Solver 1\n"
      "U0 initRes: 2.0\nU1 initRes: bad.1.2\n"  // malformed, but not in the last block
      "Running Primal Solver 2\n"
      "U0 initRes: 3e-2\nhe initRes:4e-3\nnuTilda\tinitRes: 5e-4\nU0 initRes: 1e-2\n"
      " p initRes: 9\n"
      "pX initRes: 9\n");
  EXPECT_EQ(key(record, "n_primal_runs"), Value(2));
  EXPECT_EQ(key(record, "last_init_res"),
            Value(init_res({{"U0", Value(floats({3e-2, 1e-2}))},
                            {"he", Value(floats({4e-3}))},
                            {"nuTilda", Value(floats({5e-4}))}})));
}

TEST(PrimalRuns, WithoutAPrimalLineTheWholeLogIsSearched) {
  // A primal line needs its number, so this log has none and both U2 values from the whole text
  // are kept.
  const Value record = parse_aero_struct_bytes("U2 initRes: 0.5\nRunning Primal Solver x\nU2 initRes: 0.25\n");
  EXPECT_EQ(key(record, "n_primal_runs"), Value(0));
  EXPECT_EQ(key(record, "last_init_res"), Value(init_res({{"U2", Value(floats({0.5, 0.25}))}})));
}

TEST(ConvergedFunctionLines, AreCountedWithoutReadingTheirNumbers) {
  // No ValueError comes from the malformed numbers on the first line, and the count is 2.
  const Value record = parse_aero_struct_bytes(
      "Function CD std 1.2.3 satisfied the prescribed tolerance e\n"
      "  Function  CD std 1e-5  satisfied the prescribed tolerance 1e-4\n"
      "Function CL std 1e-5 satisfied the prescribed tolerance 1e-4\n");
  EXPECT_EQ(key(record, "n_cfd_converged"), Value(2));
}

TEST(LineEnds, CrLfAndLoneCrReadAsLineFeeds) {
  // The lone-CR and CRLF logs must parse exactly like the LF one. In the third, a CR followed by a
  // dropped byte and then an LF still makes one line end.
  const std::string lf = "CD: 0.03\nCL: 0.4\nNL: NLBGS 1 ; 1e-3 1e-2\nU0 initRes: 0.5\n";
  const Value expected = parse_aero_struct_bytes(lf);
  for (const std::string& log : {std::string("CD: 0.03\r\nCL: 0.4\r\nNL: NLBGS 1 ; 1e-3 1e-2\r\nU0 initRes: 0.5\r\n"),
                                std::string("CD: 0.03\rCL: 0.4\rNL: NLBGS 1 ; 1e-3 1e-2\rU0 initRes: 0.5\r"),
                                std::string("CD: 0.03\r\xff\nCL: 0.4\rNL: NLBGS 1 ; 1e-3 1e-2\r\nU0 initRes: 0.5\n")}) {
    EXPECT_EQ(parse_aero_struct_bytes(log), expected);
  }
  // A lone CR ends the line: the coupling line does not take the next line's number.
  EXPECT_EQ(key(parse_aero_struct_bytes("NL: NLBGS 1 ; 1e-3\r2e-2\n"), "nlbgs_iters"), Value(List{}));
}

TEST(UndecodableBytes, AreDroppedBeforeMatching) {
  // Dropping the bad bytes rejoins C and D, the digits of 0.03, the letters of NLBGS and of nan,
  // so every line matches as if the bytes were never there.
  const Value record = parse_aero_struct_bytes("C\xff" "D: 0.0\xc3" "3\nNL: NLB\xed\xa0\x80GS 1 ; 1e-3 \x80" "1e-2\nn\xe2\x82" "an\n");
  EXPECT_EQ(key(record, "nlbgs_cd"), Value(floats({0.03})));
  EXPECT_EQ(key(record, "nlbgs_iters"), Value(List{Value(iteration(1, 1e-3, 1e-2))}));
  EXPECT_EQ(key(record, "has_nan_inf"), Value(true));
}

TEST(NumberTexts, DigitsOfOtherScriptsReadByTheirValue) {
  // Arabic-Indic and fullwidth digits are decimal digits.
  const Value record = parse_aero_struct_bytes(
      "NL: NLBGS \xd9\xa1\xd9\xa2 ; \xd9\xa1.\xd9\xa5" "e-3 \xef\xbc\x92\nCD: \xef\xbc\x90.\xef\xbc\x95\n");
  // The expected iteration 12, residuals 1.5e-3 and 2.0 and CD 0.5 show the non-ASCII digits read
  // by their numeric value.
  EXPECT_EQ(key(record, "nlbgs_iters"), Value(List{Value(iteration(12, 1.5e-3, 2.0))}));
  EXPECT_EQ(key(record, "nlbgs_cd"), Value(floats({0.5})));
}

TEST(NumberTexts, MalformedNumbersThatTheRecordTakesAreValueErrors) {
  // Every number here is one the record keeps: a residual, an overruling labelled value, the last
  // block's residual, and an iteration count too large for std::int64_t.
  for (const char* log : {"NL: NLBGS 1 ; 1.2.3 1e-2\n", "NL: NLBGS 1 ; 1e-3 .\n", "CD: 0.03 W: e\n",
                                "CL: -\n", "Running Primal Solver 1\nnuTilda initRes: 1e\n",
                                "NL: NLBGS 99999999999999999999 ; 1 1\n"}) {
    EXPECT_THROW(parse_aero_struct_bytes(log), ValueError) << log;
  }
}

TEST(NumberTexts, MalformedNumbersThatTheRecordDoesNotTakeAreNoError) {
  // An earlier CD line of the block, a first number overruled by the second,
  // and residuals of an earlier flow solution are never read.
  const Value record = parse_aero_struct_bytes(
      "CD: 1.2.3\nCD: 0.5\nCL: .. W: 0.25\nU0 initRes: e\nRunning Primal Solver 3\n");
  EXPECT_EQ(key(record, "nlbgs_cd"), Value(floats({0.5})));
  EXPECT_EQ(key(record, "nlbgs_cl"), Value(floats({0.25})));
  // Signs, a leading or trailing point and exponents are accepted, and float overflow and
  // underflow give infinity and 0.0 instead of an error.
  const Value signs = parse_aero_struct_bytes("CD: +1.5e+2\nCL: -.5\nCM: 5.\nNL: NLBGS 1 ; 1e999 1e-999\n");
  EXPECT_EQ(key(signs, "nlbgs_cd"), Value(floats({150.0})));
  EXPECT_EQ(key(signs, "nlbgs_cl"), Value(floats({-0.5})));
  EXPECT_EQ(key(signs, "nlbgs_cm"), Value(floats({5.0})));
  EXPECT_EQ(key(signs, "nlbgs_iters"),
            Value(List{Value(iteration(1, std::numeric_limits<double>::infinity(), 0.0))}));
}

// The scan looks at sixteen positions at a time; every kind of line must be
// found wherever it falls against those chunks and against the end of text.
TEST(Scanning, FindsEveryKindOfLineAtEveryOffset) {
  const std::string body =
      "NL: NLBGS 1 ; 1e-3 1e-2\nCD: 0.5\nCL: 0.25 W: 0.5\nCM: 1\nRunning Primal Solver 4\n"
      "Function CD std 1e-5 satisfied the prescribed tolerance 1e-4\np initRes: 0.5\nNL: NLBGS Converged\nInf";
  const Value reference = parse_aero_struct_bytes(body);
  EXPECT_EQ(key(reference, "n_nlbgs"), Value(1));
  EXPECT_EQ(key(reference, "n_primal_runs"), Value(1));
  EXPECT_EQ(key(reference, "n_cfd_converged"), Value(1));
  EXPECT_EQ(key(reference, "has_nan_inf"), Value(true));
  EXPECT_EQ(key(reference, "nlbgs_converged"), Value(true));
  // Pads of 1 to 39 bytes move the body across every offset of two sixteen-byte chunks; the
  // trailing Inf has no line end and so tests the end of text.
  for (std::size_t pad = 1; pad < 40; ++pad) {
    EXPECT_EQ(parse_aero_struct_bytes(std::string(pad, '=') + "\n" + body), reference) << pad;
  }
}

// A run of whitespace or digits of any length is matched through, with no
// engine limit standing in for a result.
TEST(Scanning, LongRunsAreMatchedWithoutALimit) {
  // Twelve million spaces between each label and its value.
  const std::string spaces(12'000'000, ' ');
  const Value record =
      parse_aero_struct_bytes("Running Primal Solver" + spaces + "5\nCD:" + spaces + "0.5\nnuTilda" + spaces + "initRes: 2\n");
  EXPECT_EQ(key(record, "n_primal_runs"), Value(1));
  EXPECT_EQ(key(record, "nlbgs_cd"), Value(floats({0.5})));
  EXPECT_EQ(key(record, "last_init_res"), Value(init_res({{"nuTilda", Value(floats({2.0}))}})));
}

TEST_F(LogAnalysisTest, PathsAreTakenFromTheWorkingDirectory) {
  file("log_simulation.txt", "CD: 0.25\n");
  const auto previous = std::filesystem::current_path();
  // The relative name below is resolved against the current directory. EXPECT_NO_THROW does not
  // abort the test, so the previous directory is always restored before the check.
  std::filesystem::current_path(dir.path());
  Value record;
  EXPECT_NO_THROW(record = skill.parse_aero_struct_log(Value("log_simulation.txt")));
  std::filesystem::current_path(previous);
  EXPECT_EQ(key(record, "nlbgs_cd"), Value(floats({0.25})));
}

TEST_F(LogAnalysisTest, BadPathsRaise) {
  // A null or number path is a TypeError, while a missing file or a directory is a FileError whose
  // message names the path.
  EXPECT_THROW(skill.parse_aero_struct_log(Value()), TypeError);
  EXPECT_THROW(skill.parse_aero_struct_log(Value(3)), TypeError);
  EXPECT_THROW(skill.parse_aero_struct_log(Value(dir.str() + "/missing.txt")), FileError);
  EXPECT_THROW(skill.parse_aero_struct_log(Value(dir.str())), FileError);
  try {
    skill.parse_aero_struct_log(Value(dir.str() + "/missing.txt"));
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("missing.txt"), std::string::npos) << error.what();
  }
}

TEST(LogText, DecodingDropsBadBytesAndTranslatesLineEndsInPlace) {
  // Each case maps raw bytes to the expected text. A truncated sequence at the end is dropped
  // while the valid one before it stays, and the last case crosses a sixteen-byte chunk with a
  // dropped byte and a final CR.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\r\nb\rc\n", "a\nb\nc\n"},
      {"\r\r\n\n", "\n\n\n"},
      {"\r\xff\n", "\n"},  // CR, a dropped byte, LF: still one line end
      {"caf\xc3\xa9 \xc3", "caf\xc3\xa9 "},
      {"\xed\xa0\x80x\xf4\x90\x80\x80y", "xy"},  // a surrogate and a code point beyond U+10FFFF
      {std::string(20, 'a') + "\xff" + std::string(20, 'b') + "\r", std::string(20, 'a') + std::string(20, 'b') + "\n"},
  };
  // Bindings by value give each case a mutable copy, which normalize_log_text rewrites in place
  // before the string is cut to the returned length.
  for (auto [bytes, expected] : cases) {
    bytes.resize(wing::normalize_log_text(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, expected);
  }
}

}  // namespace
}  // namespace skyloft::testing

namespace skyloft::testing {
namespace {

// A pipe has no size to go by: the text is read to its end all the same.
TEST_F(LogAnalysisTest, LogWithoutAKnownSizeIsReadToItsEnd) {
  // A FIFO reports no size, so the parser can only stop at end of input.
  const std::string fifo = dir.str() + "/log.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string log;
  for (int i = 1; i <= 5000; ++i) log += "CD: " + std::to_string(i) + "\nNL: NLBGS " + std::to_string(i) + " ; 1 2\n";
  // The writer blocks in fopen until the parser opens the FIFO for reading, and join waits for it
  // to finish.
  std::thread writer([&] {
    std::FILE* out = std::fopen(fifo.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(log.data(), 1, log.size(), out);
    std::fclose(out);
  });
  Value record;
  EXPECT_NO_THROW(record = skill.parse_aero_struct_log(Value(fifo)));
  writer.join();
  ASSERT_TRUE(record.is_map());
  EXPECT_EQ(record.as_map().at("n_nlbgs"), Value(5000));
  EXPECT_EQ(record.as_map().at("nlbgs_cd").as_list().back(), Value(5000.0));
  // More than 64 KiB, which is the default pipe capacity on Linux, so the text cannot sit in the
  // pipe all at once.
  EXPECT_GT(log.size(), 64u * 1024u);
}

}  // namespace
}  // namespace skyloft::testing
