// The coupled convergence metrics of a parsed log.

#include <gtest/gtest.h>

#include <cmath>

#include "log_analysis_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::testing {
namespace {

class MetricsTest : public LogAnalysisTest {
 public:
  // Baseline record: three CD values, one CL, no CM, two iterations, and residual lists covering
  // several cases, including a zero and an empty list.
  MetricsTest() {
    data = Map{
        {"has_nan_inf", Value(false)},
        {"n_nlbgs", Value(2)},
        {"nlbgs_converged", Value(true)},
        {"nlbgs_iters", Value(List{iteration(1, 1e-3, 1.0), iteration(2, 1e-6, 1e-9)})},
        {"nlbgs_cd", Value(floats({1.0, 0.75, 0.5}))},
        {"nlbgs_cl", Value(floats({0.4}))},
        {"nlbgs_cm", Value(List{})},
        {"n_primal_runs", Value(3)},
        {"n_cfd_converged", Value(2)},
        {"last_init_res", Value(Map{{"U0", Value(floats({1.0, 1e-3}))},
                                    {"p", Value(floats({2.0}))},
                                    {"he", Value(floats({0.0}))},
                                    {"nuTilda", Value(List{})}})},
    };
  }

  static Value iteration(std::int64_t iter, double abs_res, double rel_res) {
    return Value(Map{{"iter", Value(iter)}, {"abs_res", Value(abs_res)}, {"rel_res", Value(rel_res)}});
  }

  // The default tolerances are both given, so the nonexistent script path is never opened.
  Value metrics(const Value& script = Value("/nonexistent/script.py"), const Value& rtol = 1e-8,
                const Value& atol = 1e-8) const {
    return skill.build_aero_struct_metrics(Value(data), script, rtol, atol);
  }

  const Value& of(const Value& record, std::string_view name) const { return record.as_map().at(name); }

  Map data;
};

TEST_F(MetricsTest, RecordHasTheTwentyOneKeysInOrder) {
  const Value m = metrics();
  EXPECT_EQ(m.as_map().keys(),
            (std::vector<std::string>{"has_nan_inf", "nlbgs_converged", "n_nlbgs", "n_primal_runs",
                                      "n_cfd_converged", "rtol", "atol", "final_cd", "final_cl", "final_cm",
                                      "final_abs_residual", "final_rel_residual", "final_abs_tol_orders",
                                      "final_rel_tol_orders", "cd_delta_last_two", "cl_delta_last_two",
                                      "cm_delta_last_two", "force_std", "worst_force_std",
                                      "last_primal_residual_drop_orders", "nlbgs_iters"}));
  EXPECT_EQ(of(m, "has_nan_inf"), Value(false));
  EXPECT_EQ(of(m, "n_primal_runs"), Value(3));
  EXPECT_EQ(of(m, "final_abs_residual"), Value(1e-6));
  EXPECT_EQ(of(m, "final_rel_residual"), Value(1e-9));
  // Orders are log10(residual / tolerance): 1e-6 against 1e-8 gives 2, and 1e-9 against 1e-8 gives
  // -1.
  EXPECT_EQ(of(m, "final_abs_tol_orders"), Value(2.0));
  EXPECT_EQ(of(m, "final_rel_tol_orders"), Value(-1.0));
  EXPECT_EQ(of(m, "nlbgs_iters"), data.at("nlbgs_iters"));
}

TEST_F(MetricsTest, CoefficientSeriesGiveFinalDeltaAndOscillation) {
  const Value m = metrics();
  // CD 1.0, 0.75, 0.5 gives final 0.5, a last-two delta of 0.25 and a CD oscillation of 0.25,
  // which is also the worst.
  EXPECT_EQ(of(m, "final_cd"), Value(0.5));
  EXPECT_EQ(of(m, "cd_delta_last_two"), Value(0.25));
  EXPECT_EQ(of(m, "final_cl"), Value(0.4));  // one item: final value, no delta, no oscillation
  EXPECT_EQ(of(m, "cl_delta_last_two"), Value());
  EXPECT_EQ(of(m, "final_cm"), Value());
  EXPECT_EQ(of(m, "cm_delta_last_two"), Value());
  EXPECT_EQ(of(m, "force_std"), Value(Map{{"CD", Value(0.25)}, {"CL", Value()}, {"CM", Value()}}));
  EXPECT_EQ(of(m, "worst_force_std"), Value(0.25));
}

TEST_F(MetricsTest, ZeroOscillationTakesPartInTheWorst) {
  // Two equal values give an oscillation of 0.0, and it is still taken as the worst rather than
  // treated as absent. With one value every entry is null and so is the worst.
  data.set("nlbgs_cd", Value(floats({0.5, 0.5})));
  const Value m = metrics();
  EXPECT_EQ(of(m, "cd_delta_last_two"), Value(0.0));
  EXPECT_EQ(of(m, "worst_force_std"), Value(0.0));
  data.set("nlbgs_cd", Value(floats({0.5})));
  EXPECT_EQ(of(metrics(), "force_std"), Value(Map{{"CD", Value()}, {"CL", Value()}, {"CM", Value()}}));
  EXPECT_EQ(of(metrics(), "worst_force_std"), Value());
  data.set("nlbgs_cl", Value(List{Value(3), Value(1)}));  // whole numbers stay whole
  // Integers 3 and 1 give the integer delta 2, not 2.0.
  EXPECT_EQ(of(metrics(), "cl_delta_last_two"), Value(2));
}

TEST_F(MetricsTest, ResidualDropUsesTheLastInitialResidualOnly) {
  const Value drops = of(metrics(), "last_primal_residual_drop_orders");
  // Keys follow the order of last_init_res. The value is -log10 of the last residual: U0 ending at
  // 1e-3 gives 3, p at 2.0 gives -log10 2, and a zero or an empty list gives null.
  EXPECT_EQ(drops.as_map().keys(), (std::vector<std::string>{"U0", "p", "he", "nuTilda"}));
  EXPECT_EQ(drops.as_map().at("U0"), Value(3.0));
  EXPECT_EQ(drops.as_map().at("p"), Value(-std::log10(2.0)));
  EXPECT_EQ(drops.as_map().at("he"), Value());
  EXPECT_EQ(drops.as_map().at("nuTilda"), Value());
}

TEST_F(MetricsTest, NoCouplingIterationGivesNullResiduals) {
  // With no iterations, or a null iteration list, the four residual fields are null rather than an
  // error.
  data.set("nlbgs_iters", Value(List{}));
  const Value m = metrics();
  for (const char* k : {"final_abs_residual", "final_rel_residual", "final_abs_tol_orders", "final_rel_tol_orders"}) {
    EXPECT_EQ(of(m, k), Value()) << k;
  }
  EXPECT_EQ(of(m, "nlbgs_iters"), Value(List{}));
  data.set("nlbgs_iters", Value());
  EXPECT_EQ(of(metrics(), "final_abs_residual"), Value());
}

TEST_F(MetricsTest, TolerancesAtOrBelowZeroOrNullGiveNullOrders) {
  for (const Value& tol : {Value(0.0), Value(-1e-8)}) {
    // A tolerance of zero or below gives null orders.
    const Value m = metrics(Value("/nonexistent.py"), tol, tol);
    EXPECT_EQ(of(m, "final_abs_tol_orders"), Value());
    EXPECT_EQ(of(m, "final_rel_tol_orders"), Value());
  }
  // Null tolerances with a script that does not exist report null tolerances without an error.
  const Value m = metrics(Value("/nonexistent.py"), Value(), Value());
  EXPECT_EQ(of(m, "rtol"), Value());
  EXPECT_EQ(of(m, "atol"), Value());
  EXPECT_EQ(of(m, "final_abs_tol_orders"), Value());
}

TEST_F(MetricsTest, OnlyTheMissingToleranceIsReadFromTheScript) {
  // Only the missing tolerance is taken from the script. A script without atol leaves it null.
  const Value script = file("solver.py", "NonlinearBlockGS(rtol=1e-4, atol=1e-10)");
  const Value m = metrics(script, Value(1e-8), Value());
  EXPECT_EQ(of(m, "rtol"), Value(1e-8));
  EXPECT_EQ(of(m, "atol"), Value(1e-10));
  const Value both_missing = metrics(script, Value(), Value());
  EXPECT_EQ(of(both_missing, "rtol"), Value(1e-4));
  EXPECT_EQ(of(both_missing, "atol"), Value(1e-10));
  const Value no_atol = metrics(file("solver.py", "NonlinearBlockGS(rtol=1e-4)"), Value(1e-8), Value());
  EXPECT_EQ(of(no_atol, "atol"), Value());
}

TEST_F(MetricsTest, BothTolerancesGivenNeverOpenTheScript) {
  // The script would raise if it were read.
  const Value broken = file("solver.py", "NonlinearBlockGS(rtol=1.2.3)");
  // Given tolerances are reported as passed (the integer 2 stays an integer), and 1e-6 against 1
  // gives -6 orders. A text tolerance is a TypeError, and one missing tolerance opens the broken
  // script, which raises ValueError.
  const Value m = metrics(broken, Value(2), Value(1));
  EXPECT_EQ(of(m, "rtol"), Value(2)) << "reported exactly as passed";
  EXPECT_EQ(of(m, "atol"), Value(1));
  EXPECT_EQ(of(m, "final_abs_tol_orders"), Value(-6.0));
  EXPECT_THROW(metrics(broken, Value(2), Value("1e-8")), TypeError) << "a text tolerance cannot be compared";
  EXPECT_THROW(metrics(broken, Value(2), Value()), ValueError);
  EXPECT_NO_THROW(metrics(Value(), Value(1e-8), Value(1e-8)));
}

TEST_F(MetricsTest, DefaultScriptIsTheCoupledSolverScriptInTheWorkingDirectory) {
  file("script_run_dafoam_aero_struct.py", "NonlinearBlockGS(rtol=3e-6, atol=4e-9)");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // Called without script or tolerances, the operation reads both from the coupled solver script
  // in the current directory.
  const Value m = skill.call_operation("build_aero_struct_metrics", CallArgs{List{Value(data)}, Map{}});
  std::filesystem::current_path(previous);
  EXPECT_EQ(of(m, "rtol"), Value(3e-6));
  EXPECT_EQ(of(m, "atol"), Value(4e-9));
}

TEST_F(MetricsTest, ErrorsOfTheCall) {
  // A number script is rejected even when neither tolerance is needed, and a null script is
  // rejected once one is.
  EXPECT_THROW(metrics(Value(3)), TypeError) << "a script that is neither text nor null, even with both tolerances";
  EXPECT_THROW(metrics(Value(), Value(), Value(1e-8)), TypeError) << "a null script when one is needed";
  EXPECT_THROW(skill.build_aero_struct_metrics(Value(List{}), Value(), 1e-8, 1e-8), TypeError);

  // The error argument serves only for its type through decltype, and data is restored after each
  // case.
  const auto fails_with = [&](const char* key, Value value, auto error) {
    Map saved = data;
    data.set(key, std::move(value));
    EXPECT_THROW(metrics(), decltype(error)) << key;
    data = saved;
  };
  fails_with("nlbgs_cd", Value(), TypeError(""));
  fails_with("last_init_res", Value(), TypeError(""));
  // A series of two or more items must hold only numbers, and a boolean is rejected here too.
  fails_with("nlbgs_cl", Value(List{Value(0.1), Value("x")}), TypeError(""));
  fails_with("nlbgs_cm", Value(List{Value(true), Value(0.1)}), TypeError(""));
  // An iteration entry without its iter or rel_res key raises KeyError.
  fails_with("nlbgs_iters", Value(List{Value(Map{{"abs_res", Value(1e-3)}})}), KeyError(""));
  fails_with("last_init_res", Value(Map{{"U0", Value(List{Value("1e-3")})}}), TypeError(""));
  // Removing any one top-level field raises a KeyError whose message names that field.
  for (const char* key : {"has_nan_inf", "n_nlbgs", "nlbgs_converged", "nlbgs_iters", "nlbgs_cd", "nlbgs_cl",
                          "nlbgs_cm", "n_primal_runs", "n_cfd_converged", "last_init_res"}) {
    Map saved = data;
    data.erase(key);
    try {
      metrics();
      ADD_FAILURE() << key;
    } catch (const KeyError& error) {
      EXPECT_NE(std::string(error.what()).find(key), std::string::npos) << error.what();
    }
    data = saved;
  }
  // One item needs no arithmetic, whatever it is.
  data.set("nlbgs_cl", Value(List{Value("x")}));
  EXPECT_EQ(of(metrics(), "final_cl"), Value("x"));
}

TEST_F(MetricsTest, KeyOrderIsFixedWhateverTheOrderOfTheData) {
  Map reversed;
  const auto keys = data.keys();
  // Rebuilds the record with its keys in reverse order, and the result must be identical.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) reversed.set(*it, data.at(*it));
  const Value a = metrics();
  data = reversed;
  EXPECT_EQ(metrics(), a);
}

}  // namespace
}  // namespace skyloft::testing
