// `skyloft call`: a skill's named operation run from a shell.

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "host_test_support.hpp"
#include "skyloft/json.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::testing {
namespace {

// The skill under test, named as the host's command line names it.
constexpr const char* kSkill = "run-aero-struct-simulation";

// Quotes a word for /bin/sh. Each single quote closes the quoting, adds a double-quoted quote and
// reopens it, so it's becomes 'it'"'"'s'.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
  return out + "'";
}

// Runs skyloft with the arguments from inside `dir`, as a user in a case directory does.
Outcome run_in(const TempCaseDir& dir, const std::vector<std::string>& args) {
  // exec replaces the shell, so the status and output come from skyloft itself.
  std::string line = fmt::format("cd {} && exec {}", quoted(dir.str()), quoted(SKYLOFT_EXE));
  for (const auto& a : args) line.append(" ").append(quoted(a));
  return run_program({"/bin/sh", "-c", line});
}

TEST(SkyloftCall, ParsesTheRunLogOfTheWorkingDirectory) {
  TempCaseDir dir;
  dir.write("log_simulation.txt",
            "Running Primal Solver 1\r\nCD: 0.03\r\nCL: 0.4\r\nNL: NLBGS 1 ; 2e-3 1\r\nNL: NLBGS Converged\r\n");
  const Outcome o = run_in(dir, {"call", kSkill, "parse_aero_struct_log", "--arg", "log_file=\"log_simulation.txt\""});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out,
            "{\"has_nan_inf\": false, \"n_nlbgs\": 1, \"nlbgs_converged\": true, \"nlbgs_iters\": [{\"iter\": 1, "
            "\"abs_res\": 0.002, \"rel_res\": 1.0}], \"nlbgs_cd\": [0.03], \"nlbgs_cl\": [0.4], \"nlbgs_cm\": [], "
            "\"n_primal_runs\": 1, \"n_cfd_converged\": 0, \"last_init_res\": {\"U0\": [], \"U1\": [], \"U2\": [], "
            "\"he\": [], \"p\": [], \"nuTilda\": []}}\n");
}

// Every case runs in the same directory and must exit with status 0. The tolerance pair prints as
// [rtol, atol], with null for the missing rtol.
TEST(SkyloftCall, PrintsPairsAsListsNullsAndNonFiniteLiterals) {
  TempCaseDir dir;
  dir.write("script_run_dafoam_aero_struct.py", "s = NonlinearBlockGS(maxiter=50, atol=1e-8)\n");
  // The _orders_above_tol cases match the base-ten logarithm of value over tol: 1e-5 over 1e-6
  // gives 1.0. A zero value gives null, and non-finite inputs print as JSON-style literals.
  // Argument order on the command line does not matter.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"_parse_nlbgs_tolerances", "--arg", "script_file=\"script_run_dafoam_aero_struct.py\""}, "[null, 1e-08]\n"},
      {{"_orders_above_tol", "--arg", "value=1e-5", "--arg", "tol=1e-6"}, "1.0\n"},
      {{"_orders_above_tol", "--arg", "tol=1e-6", "--arg", "value=0"}, "null\n"},
      {{"_orders_above_tol", "--arg", "value=Infinity", "--arg", "tol=1"}, "Infinity\n"},
      {{"_orders_above_tol", "--arg", "value=1", "--arg", "tol=Infinity"}, "-Infinity\n"},
      {{"_orders_above_tol", "--arg", "value=NaN", "--arg", "tol=1"}, "NaN\n"},
  };
  for (const auto& [args, expected] : cases) {
    std::vector<std::string> full{"call", kSkill};
    full.insert(full.end(), args.begin(), args.end());
    const Outcome o = run_in(dir, full);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, expected) << args[0];
  }
}

// No script_file is passed, so the default driver script written here supplies rtol 1e-6 and atol
// 1e-8. Then final_abs_tol_orders is log10(1e-6 / 1e-8) = 2.0, and the CD delta between the last
// two values 0.5 and 0.25 is 0.25.
TEST(SkyloftCall, MetricsFromAParsedRecordWithTheDefaultScript) {
  TempCaseDir dir;
  dir.write("script_run_dafoam_aero_struct.py", "NonlinearBlockGS(rtol=1e-6, atol=1e-8)\n");
  const std::string data =
      "{\"has_nan_inf\": false, \"n_nlbgs\": 1, \"nlbgs_converged\": true, \"nlbgs_iters\": [{\"iter\": 1, "
      "\"abs_res\": 1e-6, \"rel_res\": 1e-7}], \"nlbgs_cd\": [0.5, 0.25], \"nlbgs_cl\": [], \"nlbgs_cm\": [], "
      "\"n_primal_runs\": 1, \"n_cfd_converged\": 0, \"last_init_res\": {\"U0\": [1e-3]}}";
  // The case directory is given with a trailing slash.
  const Outcome o = run_in(dir, {"call", kSkill, "build_aero_struct_metrics", "--arg", "data=" + data, "--case-dir",
                                 dir.str() + "/"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Value m = parse_json(o.out);
  EXPECT_EQ(m.as_map().at("rtol"), Value(1e-6));
  EXPECT_EQ(m.as_map().at("final_abs_tol_orders"), Value(2.0));
  EXPECT_EQ(m.as_map().at("cd_delta_last_two"), Value(0.25));
  EXPECT_FALSE(dir.exists(".skyloft")) << "a call keeps nothing in the case directory";
}

// The system would cut a path at its NUL and open the file before it.
TEST(SkyloftCall, APathHoldingANulOpensNothing) {
  TempCaseDir dir;
  dir.write("worked.txt", "NL: NLBGS Converged\n");
  dir.write("script.py", "NonlinearBlockGS(rtol=1e-6)\n");
  // A NUL in the log path is an error with status 2 that quotes the value with the NUL escaped,
  // and nothing goes to stdout.
  const Outcome log = run_in(dir, {"call", kSkill, "parse_aero_struct_log", "--arg", R"(log_file="worked.txt\u0000junk")"});
  EXPECT_EQ(log.status, 2);
  EXPECT_EQ(log.err, "ValueError: log_file \"worked.txt\\u0000junk\" holds a NUL character, which no path can hold\n");
  EXPECT_EQ(log.out, "");
  // A NUL in the script path is not an error: the tolerance parser returns [null, null] with
  // status 0.
  const Outcome script =
      run_in(dir, {"call", kSkill, "_parse_nlbgs_tolerances", "--arg", R"(script_file="script.py\u0000")"});
  EXPECT_EQ(script.status, 0) << script.err;
  EXPECT_EQ(script.out, "[null, null]\n");
}

// Each case must fail with status 2, a single stderr line starting with the expected text, and
// empty stdout.
TEST(SkyloftCall, ErrorsAreOneLineWithStatusTwo) {
  TempCaseDir dir;
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"parse_aero_struct_log", "--arg", "log_file=\"missing.txt\""}, "FileError: cannot read missing.txt"},
      {{"parse_aero_struct_log", "--arg", "log_file=3"}, "TypeError: log_file must be a text path"},
      {{"parse_aero_struct_log"}, "TypeError: parse_aero_struct_log() missing required argument 'log_file'"},
      {{"parse_aero_struct_log", "--arg", "path=\"x\""}, "TypeError: parse_aero_struct_log() got an unexpected"},
      {{"parse_aero_struct_log", "--arg", "log_file=x"}, "ValueError: the value of --arg log_file is not JSON"},
      {{"parse_aero_struct_log", "--arg", "log_file=\"a\"", "--arg", "log_file=\"b\""}, "ValueError: --arg log_file"},
      {{"no_such_operation"}, "KeyError: skill 'run-aero-struct-simulation' offers no operation 'no_such_operation'"},
  };
  for (const auto& [args, start] : cases) {
    std::vector<std::string> full{"call", kSkill};
    full.insert(full.end(), args.begin(), args.end());
    const Outcome o = run_in(dir, full);
    EXPECT_EQ(o.status, 2) << start;
    // rfind(start, 0) == 0 tests that stderr begins with the expected text, so only the start of
    // each message is fixed.
    EXPECT_EQ(o.err.rfind(start, 0), 0u) << o.err;
    EXPECT_EQ(text_lines(o.err).size(), 1u) << o.err;
    EXPECT_EQ(o.out, "");
  }
  // An unknown skill is named before any operation lookup.
  const Outcome unknown_skill = run_in(dir, {"call", "no-skill", "x"});
  EXPECT_EQ(unknown_skill.status, 2);
  EXPECT_EQ(unknown_skill.err.rfind("KeyError: no skill named 'no-skill'", 0), 0u) << unknown_skill.err;
}

}  // namespace
}  // namespace skyloft::testing
