// The coupling tolerances of the solver script and orders above a tolerance.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "log_analysis_fixture.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"

namespace skyloft::testing {
namespace {

Value pair(Value rtol, Value atol) { return Value(List{std::move(rtol), std::move(atol)}); }

TEST_F(LogAnalysisTest, ToleranceTableOfScriptTexts) {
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
    EXPECT_EQ(skill._parse_nlbgs_tolerances(file("script.py", text)), expected) << text;
  }
}

TEST_F(LogAnalysisTest, ToleranceScriptThatIsNoRegularFileGivesTwoNulls) {
  dir.mkdir("folder.py");
  EXPECT_EQ(skill._parse_nlbgs_tolerances(Value(dir.str() + "/missing.py")), pair(Value(), Value()));
  EXPECT_EQ(skill._parse_nlbgs_tolerances(Value(dir.str() + "/folder.py")), pair(Value(), Value()));
}

TEST_F(LogAnalysisTest, ToleranceScriptErrors) {
  EXPECT_THROW(skill._parse_nlbgs_tolerances(Value()), TypeError);
  EXPECT_THROW(skill._parse_nlbgs_tolerances(Value(List{})), TypeError);
  EXPECT_THROW(skill._parse_nlbgs_tolerances(file("bad.py", "NonlinearBlockGS(rtol=1.2.3)")), ValueError);
  EXPECT_THROW(skill._parse_nlbgs_tolerances(file("bad.py", "NonlinearBlockGS(atol=e)")), ValueError);
}

TEST_F(LogAnalysisTest, OrdersAboveToleranceTable) {
  const double inf = std::numeric_limits<double>::infinity();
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
  EXPECT_TRUE(std::isnan(skill._orders_above_tol(inf, inf).as_float()));
}

TEST_F(LogAnalysisTest, OrdersAboveToleranceRejectsWhatIsNoNumber) {
  EXPECT_THROW(skill._orders_above_tol(Value("1e-5"), Value(1e-6)), TypeError);
  EXPECT_THROW(skill._orders_above_tol(Value(1e-5), Value("1e-6")), TypeError);
  EXPECT_THROW(skill._orders_above_tol(Value(true), Value(1e-6)), TypeError);
  EXPECT_THROW(skill._orders_above_tol(Value(1e-5), Value(List{})), TypeError);
}

}  // namespace
}  // namespace skyloft::testing
