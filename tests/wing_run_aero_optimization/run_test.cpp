/*
 * Tests the run phase of the run-aero-optimization skill. It turns inputs, advanced settings and
 * host helper answers into one mpirun driver line plus four tail lines, then hands them to
 * _execute_commands with phase "run". Also tests review_run, which polls for the run_finished.pid
 * marker and then checks the log and result files. run deletes a stale marker file before
 * validating anything. A failed run therefore leaves review_run reporting "running" and hands no
 * commands over.
 */
#include <filesystem>

#include "aero_optimization_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Note passed to _review_pending_run on each poll while no marker file exists.
const std::string kPending =
    "Wing aerodynamic optimization is still running in the background. Progress is being written to "
    "log_optimization.txt. Call review_run again later to poll its status.";

// These lines follow the driver line: rebuild the decomposed case, remove processor folders,
// export boundary VTK files, and last touch the marker review_run waits for.
const std::vector<std::string> kTail = {
    "reconstructPar -withZero >> log_optimization.txt 2>&1",
    "rm -rf processor* >> log_optimization.txt 2>&1",
    "python script_workflow_helpers.py export-optimization-boundary-vtks --case-dir . >> log_optimization.txt 2>&1",
    "touch run_finished.pid",
};

class RunTest : public AeroOptimizationTest {
 public:
  // First line of the only command list, or empty text when no list was handed over.
  std::string driver_line() const {
    const auto lines = only_command_list();
    return lines.empty() ? std::string() : lines.front();
  }
};

TEST_F(RunTest, HandsTheDriverLineAndItsTailToTheHost) {
  // The lower-case optimizer is upper-cased. Whole numbers print as floats (2 becomes 2.0, -1
  // becomes -1.0), while max_opt_iters 99.9 is truncated to 99.
  skill.inputs.set("optimizer", Value("slsqp"));
  skill.inputs.set("angle_of_attack", Value(2));
  skill.inputs.set("volume_constraint", Value(-1));
  skill.inputs.set("max_opt_iters", Value(99.9));
  skill.run();

  // Reference area and length come from the host's reference_geometry answer. Each list option is
  // followed by the words quoted_values returned for it.
  std::vector<std::string> expected = {
      "mpirun -np 4 python script_run_dafoam.py -task=run_driver -optimizer=SLSQP -angle_of_attack=2.0 "
      "-mach_number=0.2 -solver_name=DASimpleFoam -turbulence_model=SpalartAllmaras -max_adj_iters=300 "
      "-pc_fill_level=2 -max_flow_iters=500 -reynolds_number=5000000.0 -lift_constraint=0.5 "
      "-le_radius_constraint=0.7 -thickness_constraint=0.5 -volume_constraint=-1.0 -max_opt_iters=99 "
      "-primal_func_std_tol=1e-05 -primal_func_slope_tol=0.001 -reference_area=1.5 -reference_length=0.75 "
      "-n_cst_coeffs=4 -active_design_vars aoa shape -cst_coeffs 0.1 -0.1 -chords 1.0 0.5 -spans 3.0 -sweeps 10.0 "
      "-dihedrals 0.0 -twists -2.0 > log_optimization.txt 2>&1"};
  expected.insert(expected.end(), kTail.begin(), kTail.end());
  EXPECT_EQ(only_command_list(), expected);

  // reference_geometry receives chords, spans and two nulls. Then quoted_values is asked once per
  // list option, in the order the options appear on the line.
  EXPECT_THAT(host.call_names(), ElementsAre("reference_geometry", "quoted_values", "quoted_values", "quoted_values",
                                             "quoted_values", "quoted_values", "quoted_values", "_execute_commands"));
  EXPECT_EQ(host.calls_to("reference_geometry")[0].positional,
            (List{skill.inputs.at("chords"), skill.inputs.at("spans"), Value(), Value()}));
  const auto quoted = host.calls_to("quoted_values");
  const char* names[] = {"cst_coeffs", "chords", "spans", "sweeps", "dihedrals", "twists"};
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    EXPECT_EQ(quoted[i].positional, List{skill.inputs.at(names[i])}) << names[i];
  }
  EXPECT_EQ(host.calls_to("_execute_commands")[0].keywords, (Map{{"phase", Value("run")}}));
}

// With empty lists each option word stays, followed by the next option after one space. The
// defaults show here as volume_constraint 1.0 and max_opt_iters 100.
TEST_F(RunTest, EmptyListsLeaveTheirOptionWordsAlone) {
  set_adv("active_design_vars", Value(List{}));
  host.returns("quoted_values", Value(List{}));
  skill.run();
  EXPECT_EQ(driver_line(),
            "mpirun -np 4 python script_run_dafoam.py -task=run_driver -optimizer=SLSQP -angle_of_attack=2.0 "
            "-mach_number=0.2 -solver_name=DASimpleFoam -turbulence_model=SpalartAllmaras -max_adj_iters=300 "
            "-pc_fill_level=2 -max_flow_iters=500 -reynolds_number=5000000.0 -lift_constraint=0.5 "
            "-le_radius_constraint=0.7 -thickness_constraint=0.5 -volume_constraint=1.0 -max_opt_iters=100 "
            "-primal_func_std_tol=1e-05 -primal_func_slope_tol=0.001 -reference_area=1.5 -reference_length=0.75 "
            "-n_cst_coeffs=4 -active_design_vars -cst_coeffs -chords -spans -sweeps -dihedrals -twists > "
            "log_optimization.txt 2>&1");
}

// Each text becomes one shell-quoted word: the optimizer after upper-casing, names with spaces,
// and design-variable entries. A null reference area prints as None and the number 3 prints bare.
TEST_F(RunTest, TextsBecomeOneShellWordEach) {
  skill.inputs.set("optimizer", Value("ipopt; rm -rf ~"));
  skill.inputs.set("solver_name", Value("DA Foam"));
  set_adv("active_design_vars", Value(List{Value("aoa"), Value("twist angle"), Value(3), Value("x$(id)")}));
  set_adv("turbulence_model", Value("k-omega SST"));
  host.returns("reference_geometry", Value(List{Value(), Value("1 m")}));
  skill.run();
  const std::string line = driver_line();
  EXPECT_THAT(line, HasSubstr(" -optimizer='IPOPT; RM -RF ~' "));
  EXPECT_THAT(line, HasSubstr(" -solver_name='DA Foam' -turbulence_model='k-omega SST' "));
  EXPECT_THAT(line, HasSubstr(" -reference_area=None -reference_length='1 m' "));
  EXPECT_THAT(line, HasSubstr(" -active_design_vars aoa 'twist angle' 3 'x$(id)' -cst_coeffs "));
}

struct OptimizerCase {
  const char* name;
  Value optimizer;
  const char* word;
  friend void PrintTo(const OptimizerCase& c, std::ostream* os) { *os << c.name; }
};

class OptimizerWordTest : public RunTest, public ::testing::WithParamInterface<OptimizerCase> {};

// The optimizer is turned into text and upper-cased. "straße" becomes STRASSE by full case
// mapping, a null becomes NONE, a number keeps its digits, and empty text is quoted as ''.
TEST_P(OptimizerWordTest, IsTheUpperCasedTextForm) {
  skill.inputs.set("optimizer", GetParam().optimizer);
  skill.run();
  EXPECT_THAT(driver_line(), HasSubstr(std::string(" -task=run_driver ") + GetParam().word + " -angle_of_attack="));
}

INSTANTIATE_TEST_SUITE_P(
    Values, OptimizerWordTest,
    ::testing::Values(OptimizerCase{"Lower", Value("ipopt"), "-optimizer=IPOPT"},
                      OptimizerCase{"Mixed", Value("Snopt"), "-optimizer=SNOPT"},
                      OptimizerCase{"Unknown", Value("cobyla"), "-optimizer=COBYLA"},
                      OptimizerCase{"NonAscii", Value("straße"), "-optimizer=STRASSE"},
                      OptimizerCase{"Number", Value(1.5), "-optimizer=1.5"},
                      OptimizerCase{"Null", Value(), "-optimizer=NONE"},
                      OptimizerCase{"Empty", Value(""), "-optimizer=''"}),
    [](const ::testing::TestParamInfo<OptimizerCase>& info) { return std::string(info.param.name); });

// spoil breaks one input, advanced setting or host answer before run is called.
struct FailureCase {
  const char* name;
  std::function<void(AeroOptimizationTest&)> spoil;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class RunFailureTest : public RunTest, public ::testing::WithParamInterface<FailureCase> {};

// A stale marker and log exist first. The marker must be gone even though run throws, which shows
// deletion precedes validation. With no marker, the next review_run reports running.
TEST_P(RunFailureTest, RemovesTheMarkerFirstAndHandsNothingOver) {
  dir.write("run_finished.pid");
  dir.write("log_optimization.txt");
  GetParam().spoil(*this);
  EXPECT_ANY_THROW(skill.run());
  EXPECT_FALSE(dir.exists("run_finished.pid"));
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
}

// Cases: a missing input, a null list, text where a count is needed, a truth value for a number,
// three reference values instead of two, and a quoted word that is no text.
INSTANTIATE_TEST_SUITE_P(
    Values, RunFailureTest,
    ::testing::Values(
        FailureCase{"MissingSolverName", [](AeroOptimizationTest& t) { t.skill.inputs.erase("solver_name"); }},
        FailureCase{"NullDesignVariables", [](AeroOptimizationTest& t) { t.set_adv("active_design_vars", Value()); }},
        FailureCase{"TextAdjointIterations", [](AeroOptimizationTest& t) { t.set_adv("max_adj_iters", Value("many")); }},
        FailureCase{"TruthValueConstraint",
                    [](AeroOptimizationTest& t) { t.skill.inputs.set("lift_constraint", Value(true)); }},
        FailureCase{"ThreeReferenceValues",
                    [](AeroOptimizationTest& t) {
                      t.host.returns("reference_geometry", Value(List{Value(1.0), Value(1.0), Value(1.0)}));
                    }},
        FailureCase{"WordThatIsNoText",
                    [](AeroOptimizationTest& t) { t.host.returns("quoted_values", Value(List{Value(1.0)})); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Each fault is cleared before the next is set, so every throw has one cause. A null list is a
// TypeError, a one-item reference answer a ValueError, and a missing input a KeyError.
TEST_F(RunTest, ErrorKindsNameTheFault) {
  set_adv("active_design_vars", Value());
  EXPECT_THROW(skill.run(), TypeError);
  set_adv("active_design_vars", Value(List{}));
  host.returns("reference_geometry", Value(List{Value(1.0)}));
  EXPECT_THROW(skill.run(), ValueError);
  host.returns("reference_geometry", Value(List{Value(1.0), Value(1.0)}));
  skill.inputs.erase("solver_name");
  EXPECT_THROW(skill.run(), KeyError);
}

// Only a regular marker file is deleted. A folder of that name stays, and the run still hands over
// the driver line and four tail lines.
TEST_F(RunTest, AFolderNamedLikeTheMarkerStays) {
  dir.mkdir("run_finished.pid");
  skill.run();
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "run_finished.pid"));
  EXPECT_EQ(only_command_list().size(), 5u);
}

class ReviewRunTest : public AeroOptimizationTest {
 public:
  // Writes the marker, the log and the three results review_run requires for a pass.
  void finish() const {
    dir.write("run_finished.pid");
    dir.write("log_optimization.txt");
    dir.write("OptView.hst");
    dir.write("VTK/boundary_baseline.vtp");
    dir.write("VTK/boundary_optimized.vtp");
  }
  Value fail(const std::string& note) const {
    return Value(Map{{"phase", Value("review_run")},
                     {"skill", Value("run-aero-optimization")},
                     {"status", Value("fail")},
                     {"note", Value(note)}});
  }
  // Paths named in fail notes are the case folder joined with "/" and the relative name.
  std::string path(const std::string& relative) const { return dir.str() + "/" + relative; }
};

// A folder named like the marker does not end the wait. Each poll calls _review_pending_run with
// kPending.
TEST_F(ReviewRunTest, IsPendingUntilTheMarkerIsARegularFile) {
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
  dir.mkdir("run_finished.pid");
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
  const auto pending = host.calls_to("_review_pending_run");
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].positional, List{Value(kPending)});
}

// A finished run yields only phase, skill and status, with no note.
TEST_F(ReviewRunTest, PassesWithTheLogAndTheThreeResults) {
  finish();
  EXPECT_EQ(skill.review_run(), Value(Map{{"phase", Value("review_run")},
                                          {"skill", Value("run-aero-optimization")},
                                          {"status", Value("pass")}}));
}

// The log is checked first and a folder does not count. Its fail note names only the log, though
// the three results are also absent.
TEST_F(ReviewRunTest, AMissingLogHidesMissingResults) {
  dir.write("run_finished.pid");
  dir.mkdir("log_optimization.txt");  // a folder is no log
  EXPECT_EQ(skill.review_run(), fail("Aerodynamic optimization log file is missing: log_optimization.txt"));
}

// Missing results are listed in checking order with full paths, Python-list style. Any entry at
// the path, even a folder, counts as present.
TEST_F(ReviewRunTest, ListsTheMissingResultsInCheckingOrder) {
  dir.write("run_finished.pid");
  dir.write("log_optimization.txt");
  EXPECT_EQ(skill.review_run(),
            fail("Aerodynamic optimization did not produce the required files: ['" + path("OptView.hst") + "', '" +
                 path("VTK/boundary_baseline.vtp") + "', '" + path("VTK/boundary_optimized.vtp") +
                 "']. Check log_optimization.txt for details."));
  dir.mkdir("OptView.hst");  // any entry counts
  EXPECT_EQ(skill.review_run(),
            fail("Aerodynamic optimization did not produce the required files: ['" + path("VTK/boundary_baseline.vtp") +
                 "', '" + path("VTK/boundary_optimized.vtp") + "']. Check log_optimization.txt for details."));
}

}  // namespace
}  // namespace skyloft::testing
