// The coupling tolerances of the solver script and orders above a tolerance.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "log_analysis_fixture.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"

namespace skyloft::testing {
namespace {

// Builds an expected result: a two-item list of the relative tolerance, then the absolute one,
// with null where none was found.
Value pair(Value rtol, Value atol) { return Value(List{std::move(rtol), std::move(atol)}); }

TEST_F(LogAnalysisTest, ToleranceTableOfScriptTexts) {
  // Rules traced by the table: the last literal of a keyword wins, so rtol=1e-3 then rtol=2e-4
  // gives 0.0002. A call holding a non-literal argument such as int(5) yields nothing, though a
  // later call can still supply a value. Separate calls each supply their own keyword, the call
  // name is matched case-sensitively, and an integer is given as a float, so err_rtol=5 gives 5.0.
  const std::vector<std::pair<std::string, Value>> cases = {
      {"NonlinearBlockGS(maxiter=50, atol=1e-8, rtol=1e-6)", pair(1e-06, 1e-08)},
      {"NonlinearBlockGS(rtol = 1.0E-06)", pair(1e-06, Value())},
      {"solver = om.NonlinearBlockGS(\n    maxiter=30,\n    rtol=1e-6,\n    atol=1e-9,\n)\n", pair(1e-06, 1e-09)},
      {"NonlinearBlockGS(rtol=1e-3, rtol=2e-4)", pair(0.0002, Value())},
      {"NonlinearBlockGS(maxiter=int(5), rtol=1e-6)", pair(Value(), Value())},
      {"NonlinearBlockGS(maxiter=int(5), rtol=1e-6)\nx = 1\nNonlinearBlockGS(rtol=3e-5)", pair(3e-05, Value())},
      {"NonlinearBlockGS(atol=1e-8)\nNonlinearBlockGS(rtol=1e-5)", pair(1e-05, 1e-08)},
      {"NonlinearBlockGS(rtol=tol_r, atol=tol_a)", pair(Value(), Value())},
      {"NonlinearBlockGS(err_rtol=5)", pair(5.0, Value())},
      {"nonlinearblockgs(rtol=1e-6)", pair(Value(), Value())},
      {"", pair(Value(), Value())},
      {"NonlinearBlockGS(rtol=1e-6)\r\nNonlinearBlockGS(\xff" "atol=2e-7)", pair(1e-06, 2e-07)},
  };
  for (const auto& [text, expected] : cases) {
    // The last entry's literal is split after \xff so the hex escape does not take the a of atol
    // as a digit; the CRLF line end and the undecodable byte still leave both values readable.
    EXPECT_EQ(skill._parse_nlbgs_tolerances(file("script.py", text)), expected) << text;
  }
}

// A missing path and a directory both give two nulls instead of an error.
TEST_F(LogAnalysisTest, ToleranceScriptThatIsNoRegularFileGivesTwoNulls) {
  dir.mkdir("folder.py");
  EXPECT_EQ(skill._parse_nlbgs_tolerances(Value(dir.str() + "/missing.py")), pair(Value(), Value()));
  EXPECT_EQ(skill._parse_nlbgs_tolerances(Value(dir.str() + "/folder.py")), pair(Value(), Value()));
}

// The system reads a path up to its first NUL, so a path holding one would
// name the file before it: each operation that opens a path treats it as
// naming no file, even when the text before the NUL names one.
TEST_F(LogAnalysisTest, PathsHoldingANulNameNoFile) {
  using namespace std::string_literals;
  const std::string script = file("script.py", "NonlinearBlockGS(rtol=1e-6, atol=1e-9)").as_text();
  const std::string log = file("worked.txt", "NL: NLBGS Converged\n").as_text();
  for (const std::string& tail : {"\0junk"s, "\0"s}) {
    // The tolerance parser gives two nulls for a path holding a NUL, while the log parser raises
    // ValueError quoting the path as JSON.
    EXPECT_EQ(skill._parse_nlbgs_tolerances(Value(script + tail)), pair(Value(), Value())) << tail.size();

    try {
      skill.parse_aero_struct_log(Value(log + tail));
      ADD_FAILURE() << "read " << log;
    } catch (const ValueError& e) {
      EXPECT_EQ(std::string(e.what()),
                "log_file " + to_json(Value(log + tail)) + " holds a NUL character, which no path can hold");
    }

    const Value data = skill.parse_aero_struct_log(Value(log));
    // A NUL in the script path given to build_aero_struct_metrics only nulls the two tolerances;
    // the metrics are still built from the readable log.
    const Value metrics = skill.build_aero_struct_metrics(data, Value(script + tail), Value(), Value());
    EXPECT_EQ(metrics.as_map().at("rtol"), Value());
    EXPECT_EQ(metrics.as_map().at("atol"), Value());
  }
}

TEST_F(LogAnalysisTest, ToleranceScriptErrors) {
  // The path must be text, so null and a list are TypeError; a literal that does not read as a
  // number is ValueError.
  EXPECT_THROW(skill._parse_nlbgs_tolerances(Value()), TypeError);
  EXPECT_THROW(skill._parse_nlbgs_tolerances(Value(List{})), TypeError);
  EXPECT_THROW(skill._parse_nlbgs_tolerances(file("bad.py", "NonlinearBlockGS(rtol=1.2.3)")), ValueError);
  EXPECT_THROW(skill._parse_nlbgs_tolerances(file("bad.py", "NonlinearBlockGS(atol=e)")), ValueError);
}

TEST_F(LogAnalysisTest, OrdersAboveToleranceTable) {
  const double inf = std::numeric_limits<double>::infinity();
  // The result is log10(value / tol): 1e-05 over 1e-06 gives 1.0 and 100 over 1 gives 2.0. A null
  // or non-positive operand gives null.
  const std::vector<std::tuple<Value, Value, Value>> cases = {
      {1e-05, 1e-06, 1.0},
      {1e-06, 1e-06, 0.0},
      {1e-07, 1e-06, -1.0},
      {100, 1, 2.0},
      {0.0, 1e-06, Value()},
      {1e-05, 0.0, Value()},
      {-1.0, 1e-06, Value()},
      {1e-05, -1.0, Value()},
      {1e-05, Value(), Value()},
      {Value(), 1e-06, Value()},
      {Value(), Value("x"), Value()},  // null first: nothing is compared
      {-1.0, Value("x"), Value()},     // a residual at or below zero: the tolerance is not compared
      // A quotient out of the double range is measured by the logarithms' difference.
      {1e-300, 1e+300, -600.0},
      {1e+300, 1e-300, 600.0},
      {inf, 1e-6, inf},
      {1e-6, inf, -inf},
  };
  for (const auto& [value, tol, expected] : cases) {
    EXPECT_EQ(skill._orders_above_tol(value, tol), expected) << to_json(value) << " " << to_json(tol);
  }
  // inf over inf has no order, so the result is NaN, which EXPECT_EQ could not match.
  EXPECT_TRUE(std::isnan(skill._orders_above_tol(inf, inf).as_float()));
}

TEST_F(LogAnalysisTest, OrdersAboveToleranceRejectsWhatIsNoNumber) {
  // Only numbers are taken: numeric text, a truth value and a list are each TypeError.
  EXPECT_THROW(skill._orders_above_tol(Value("1e-5"), Value(1e-6)), TypeError);
  EXPECT_THROW(skill._orders_above_tol(Value(1e-5), Value("1e-6")), TypeError);
  EXPECT_THROW(skill._orders_above_tol(Value(true), Value(1e-6)), TypeError);
  EXPECT_THROW(skill._orders_above_tol(Value(1e-5), Value(List{})), TypeError);
}

}  // namespace
}  // namespace skyloft::testing
