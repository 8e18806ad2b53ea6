/*
 * Tests the run phase of the aerodynamic simulation skill. run() must build exactly one command
 * chain and hand it to the host's _execute_commands under phase "run". The chain is an optional
 * warm-start staging line, an mpirun solver line built from inputs, advanced settings and host
 * helper results, then a fixed tail of post-processing lines. The RunTest fixture seeds what a
 * preparation would leave, and its chain() and solver_line() helpers read back what the host
 * recorded. Failure cases check that nothing reaches the host and that a stale run_finished.pid is
 * removed first. review_run cases cover polling: a pending record while the marker is absent, then
 * a log check once it exists.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "aero_simulation_fixture.hpp"
#include "skyloft/errors.hpp"
#include "wing_run_aero_simulation/solver_launch.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The exact text review_run passes as the only argument to the host's _review_pending_run while
// run_finished.pid is absent; it is compared verbatim.
const std::string kPending =
    "Wing aerodynamic simulation is still running in the background. Progress is being written to "
    "log_simulation.txt. Call review_run again later to poll its status.";

// Lines expected after the solver line in every successful chain, in this order. The last one
// creates run_finished.pid, which review_run takes as the sign that the run has ended, so it has
// to stay last.
const std::vector<std::string> kTail = {
    "reconstructPar -withZero >> log_simulation.txt 2>&1",
    "rm -rf processor* >> log_simulation.txt 2>&1",
    "rm -rf VTK >> log_simulation.txt 2>&1",
    "foamToVTK -latestTime -patches '(wing sym)' -fields '(U p T rho nut)' -one-boundary >> log_simulation.txt 2>&1",
    "mv VTK/*/boundary.vtp VTK/ >> log_simulation.txt 2>&1 || true",
    "touch run_finished.pid",
};

class RunTest : public AeroSimulationTest {
 public:
  // Seeds solver_name and cst_coeffs, which run() needs; the NoPrepareStoredTheSolver case below
  // shows that erasing solver_name makes run() throw.
  RunTest() {
    skill.inputs.set("solver_name", Value("DASimpleFoam"));
    skill.inputs.set("cst_coeffs", Value(List{Value(0.1), Value(-0.1)}));
  }

  // Reads the single command list the host received and records a failed expectation if run() sent
  // zero or several. When none arrived it yields an empty chain rather than throwing on at(0).
  std::vector<std::string> chain() const {
    const auto lists = command_lists();
    EXPECT_EQ(lists.size(), 1u);
    return lists.empty() ? std::vector<std::string>{} : texts(lists.at(0));
  }

  // The solver line of the chain, whether or not a warm start comes first.
  std::string solver_line() const {
    for (const std::string& line : chain()) {
      // Matches "mpirun" only at position 0, so a warm-start line, which starts with "python", is
      // skipped; returns empty text if no solver line was sent.
      if (line.rfind("mpirun", 0) == 0) return line;
    }
    return {};
  }
};

// Angle and Reynolds number are set as whole numbers but written as floats (2 becomes 2.0, 5000000
// becomes 5000000.0). Lists become space-separated words after their option name. The solver line
// overwrites log_simulation.txt with ">", while every tail line appends with ">>".
TEST_F(RunTest, TheChainIsTheSolverLineAndTheTail) {
  skill.inputs.set("angle_of_attack", Value(2));
  skill.inputs.set("reynolds_number", Value(5000000));
  skill.run();

  std::vector<std::string> expected = {
      "mpirun -np 4 python script_run_dafoam.py -task=run_model -angle_of_attack=2.0 -fixed_lift_coeff=-1.0 "
      "-mach_number=0.2 -solver_name=DASimpleFoam -turbulence_model=SpalartAllmaras -max_flow_iters=500 "
      "-reynolds_number=5000000.0 -primal_func_std_tol=1e-05 -primal_func_slope_tol=0.001 -reference_area=1.5 "
      "-reference_length=0.75 -n_cst_coeffs=4 -cst_coeffs 0.1 -0.1 -chords 1.0 0.5 -spans 3.0 -sweeps 10.0 "
      "-dihedrals 0.0 -twists -2.0 > log_simulation.txt 2>&1"};
  expected.insert(expected.end(), kTail.begin(), kTail.end());
  EXPECT_EQ(chain(), expected);

  // Order of host calls: reference_geometry once, then six quoted_values calls, one per list
  // option, and _execute_commands last, so every helper result is in hand before anything runs.
  EXPECT_THAT(host.call_names(), ElementsAre("reference_geometry", "quoted_values", "quoted_values", "quoted_values",
                                             "quoted_values", "quoted_values", "quoted_values", "_execute_commands"));
  // reference_geometry gets chords and spans followed by two null positional arguments.
  EXPECT_EQ(host.calls_to("reference_geometry")[0].positional,
            (List{skill.inputs.at("chords"), skill.inputs.at("spans"), Value(), Value()}));
  const auto quoted = host.calls_to("quoted_values");
  // The quoted_values calls must come in the order the list options appear on the solver line:
  // cst_coeffs, chords, spans, sweeps, dihedrals, twists.
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const char* names[] = {"cst_coeffs", "chords", "spans", "sweeps", "dihedrals", "twists"};
    EXPECT_EQ(quoted[i].positional, List{skill.inputs.at(names[i])}) << names[i];
  }
  EXPECT_EQ(host.calls_to("_execute_commands")[0].keywords, (Map{{"phase", Value("run")}}));
}

// One value of the initialize_from advanced setting and the text expected on the warm-start lines;
// text is null where the value must count as unset.
struct WarmStartCase {
  const char* name;
  Value initialize_from;
  const char* text;  // null: no warm start
  friend void PrintTo(const WarmStartCase& c, std::ostream* os) { *os << c.name; }
};

class WarmStartTest : public RunTest, public ::testing::WithParamInterface<WarmStartCase> {};

// Without a warm start the chain is the solver line plus the six tail lines (7). With one, a
// staging line comes first (8), and the solver line gains -initialize_from right after
// -n_cst_coeffs.
TEST_P(WarmStartTest, IsDecidedByWhetherTheSettingIsSet) {
  set_adv("initialize_from", GetParam().initialize_from);
  skill.run();
  const auto lines = chain();
  if (GetParam().text == nullptr) {
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("mpirun -np 4 ", 0), 0u);
    EXPECT_THAT(lines[0], Not(HasSubstr("-initialize_from")));
    return;
  }
  const std::string text = GetParam().text;
  ASSERT_EQ(lines.size(), 8u);
  // The staging line ends in "|| exit $?", so a failed staging ends the chain with its own status
  // before the solver starts.
  EXPECT_EQ(lines[0], "python script_workflow_helpers.py stage-warm-start --initialize-from " + text +
                          " --case-dir . > log_warmstart.txt 2>&1 || exit $?");
  EXPECT_THAT(lines[1], HasSubstr(" -n_cst_coeffs=4 -initialize_from=" + text + " -cst_coeffs "));
}

// Null, false, zero (whole or float) and empty text, list or map all count as unset, while the
// texts "0" and "false" are kept as written. A float keeps its decimal (3.0), and text with a
// blank or shell characters is single-quoted so the shell reads it as one word.
INSTANTIATE_TEST_SUITE_P(
    Values, WarmStartTest,
    ::testing::Values(WarmStartCase{"Null", Value(), nullptr}, WarmStartCase{"False", Value(false), nullptr},
                      WarmStartCase{"ZeroWhole", Value(0), nullptr}, WarmStartCase{"ZeroFloat", Value(0.0), nullptr},
                      WarmStartCase{"EmptyText", Value(""), nullptr},
                      WarmStartCase{"EmptyList", Value(List{}), nullptr},
                      WarmStartCase{"EmptyMap", Value(Map{}), nullptr}, WarmStartCase{"TextZero", Value("0"), "0"},
                      WarmStartCase{"TextFalse", Value("false"), "false"}, WarmStartCase{"Whole", Value(3), "3"},
                      WarmStartCase{"Float", Value(3.0), "3.0"},
                      WarmStartCase{"Path", Value("../base_case"), "../base_case"},
                      WarmStartCase{"PathWithBlank", Value("base case"), "'base case'"},
                      WarmStartCase{"ShellCharacters", Value("x; rm -rf /"), "'x; rm -rf /'"}),
    [](const ::testing::TestParamInfo<WarmStartCase>& info) { return std::string(info.param.name); });

// Text values are written as given and quoted only when they hold blanks or shell characters:
// "0.8" and "750" stay bare, while "DA Foam" becomes 'DA Foam'. The reference pair is written as
// the host returned it, so whole 2 stays 2 rather than 2.0, and a float core count of 4.0 is
// written as 4.
TEST_F(RunTest, ValuesAreWrittenInTheirCommandText) {
  skill.inputs.set("n_cpu_cores", Value(4.0));
  skill.inputs.set("mach_number", Value("0.8"));
  skill.inputs.set("solver_name", Value("DA Foam"));
  set_adv("turbulence_model", Value("k omega;SST"));
  set_adv("max_flow_iters", Value("750"));
  host.returns("reference_geometry", Value(List{Value(2), Value("1 m")}));
  skill.run();
  const std::string line = solver_line();
  EXPECT_EQ(line.rfind("mpirun -np 4 python ", 0), 0u);
  EXPECT_THAT(line, HasSubstr(" -mach_number=0.8 -solver_name='DA Foam' -turbulence_model='k omega;SST' "
                              "-max_flow_iters=750 "));
  EXPECT_THAT(line, HasSubstr(" -reference_area=2 -reference_length='1 m' "));
}

// A null reference value is written as the word None and the run goes ahead.
TEST_F(RunTest, ANullReferenceValueIsWrittenNone) {
  host.returns("reference_geometry", Value(List{Value(), Value(0.5)}));
  skill.run();
  EXPECT_THAT(solver_line(), HasSubstr(" -reference_area=None -reference_length=0.5 "));
}

// The core count is passed into -np unchecked: text "4", zero and a negative number all appear as
// given. host.clear() runs before each case because chain() expects exactly one recorded command
// list.
TEST_F(RunTest, TheCoreCountIsWrittenAsItComes) {
  const std::vector<std::pair<Value, std::string>> cases = {
      {Value("4"), "mpirun -np 4"}, {Value(0), "mpirun -np 0"}, {Value(-2), "mpirun -np -2"}};
  for (const auto& [cores, head] : cases) {
    host.clear();
    skill.inputs.set("n_cpu_cores", cores);
    skill.run();
    const std::string line = solver_line();
    EXPECT_EQ(line.substr(0, line.find(" python")), head);
  }
}

// An empty list still writes its option name with no words after it, so "-dihedrals -twists" end
// up back to back.
TEST_F(RunTest, AListWithoutWordsLeavesItsOptionWordAlone) {
  skill.inputs.set("twists", Value(List{}));
  skill.inputs.set("dihedrals", Value(List{}));
  skill.run();
  EXPECT_THAT(solver_line(), HasSubstr(" -sweeps 10.0 -dihedrals -twists > log_simulation.txt 2>&1"));
}

// The callback checks that the marker is already gone when reference_geometry is called, that is,
// before any other host work. So when the run then throws, review_run reports running rather than
// reading the old marker as a finished run.
TEST_F(RunTest, AStaleMarkerIsRemovedEvenWhenTheRunThenFails) {
  dir.write("run_finished.pid");
  host.on("reference_geometry", [this](const CallArgs&) -> Value {
    EXPECT_FALSE(dir.exists("run_finished.pid"));
    throw ValueError("no reference geometry");
  });
  EXPECT_THROW(skill.run(), ValueError);
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
}

// A named change to the fixture that must make run() throw.
struct RunFailure {
  const char* name;
  std::function<void(RunTest&)> arrange;
  friend void PrintTo(const RunFailure& c, std::ostream* os) { *os << c.name; }
};

class RunFailureTest : public RunTest, public ::testing::WithParamInterface<RunFailure> {};

// No partial chain reaches the host, and the stale marker stays removed.
TEST_P(RunFailureTest, StartsNoChain) {
  // Written before arrange, so every cause also checks that the stale marker is removed even
  // though the run fails.
  dir.write("run_finished.pid");
  GetParam().arrange(*this);
  EXPECT_THROW(skill.run(), Error);
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
  EXPECT_FALSE(dir.exists("run_finished.pid"));
}

// The causes cover missing inputs and advanced settings, a reference_geometry result that is not a
// two-element list, a non-floating tolerance, a null angle, and quoted_values results that are not
// a sequence of text. Each must throw something catchable as Error.
INSTANTIATE_TEST_SUITE_P(
    Causes, RunFailureTest,
    ::testing::Values(
        RunFailure{"NoPrepareStoredTheSolver", [](RunTest& t) { t.skill.inputs.erase("solver_name"); }},
        RunFailure{"ReferenceAreaMissing", [](RunTest& t) { t.skill.adv_params.erase("reference_area"); }},
        RunFailure{"ReferenceGeometryNotAPair",
                   [](RunTest& t) {
                     // Three elements instead of the area and length pair.
                     t.host.returns("reference_geometry", Value(List{Value(1.0), Value(1.0), Value(1.0)}));
                   }},
        RunFailure{"WarmStartSettingMissing", [](RunTest& t) { t.skill.adv_params.erase("initialize_from"); }},
        RunFailure{"ToleranceNotFloating", [](RunTest& t) { t.set_adv("primal_func_std_tol", Value("tight")); }},
        RunFailure{"AngleNull", [](RunTest& t) { t.skill.inputs.set("angle_of_attack", Value()); }},
        RunFailure{"TurbulenceModelMissing", [](RunTest& t) { t.skill.adv_params.erase("turbulence_model"); }},
        RunFailure{"WordNotText", [](RunTest& t) { t.host.returns("quoted_values", Value(List{Value(1.0)})); }},
        RunFailure{"WordsNotASequence", [](RunTest& t) { t.host.returns("quoted_values", Value(0.1)); }}),
    [](const ::testing::TestParamInfo<RunFailure>& info) { return std::string(info.param.name); });

// A directory named run_finished.pid is neither removed by run() nor taken for the marker.
// review_run still reports running even though log_simulation.txt exists.
TEST_F(RunTest, AFolderNamedLikeTheMarkerIsLeftAloneAndNotTakenForIt) {
  dir.mkdir("run_finished.pid");
  dir.write("log_simulation.txt");
  skill.run();
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "run_finished.pid"));
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
}

// Without the marker, review_run returns the host's _review_pending_run record unchanged,
// including its extra member, after exactly one call with kPending.
TEST_F(RunTest, ReviewRunAnswersWithThePendingRecordWhileTheMarkerIsAbsent) {
  const Value pending(Map{{"status", Value("running")}, {"extra", Value(1)}});
  host.returns("_review_pending_run", pending);
  EXPECT_EQ(skill.review_run(), pending);
  ASSERT_EQ(host.calls_to("_review_pending_run").size(), 1u);
  EXPECT_EQ(host.calls_to("_review_pending_run")[0].positional, List{Value(kPending)});
}

// Once the marker exists, the log must be a regular file. A missing log and a directory of that
// name both fail with the same note, and any file passes whatever it contains, even "solver
// crashed"; _review_pending_run is not called.
TEST_F(RunTest, ReviewRunChecksTheRunLogOnceTheMarkerExists) {
  dir.write("run_finished.pid");
  const Value fail(Map{{"phase", Value("review_run")},
                       {"skill", Value("run-aero-simulation")},
                       {"status", Value("fail")},
                       {"note", Value("Aerodynamic simulation log file is missing: log_simulation.txt")}});
  EXPECT_EQ(skill.review_run(), fail);

  dir.mkdir("log_simulation.txt");
  EXPECT_EQ(skill.review_run(), fail);

  std::filesystem::remove(dir.path() / "log_simulation.txt");
  dir.write("log_simulation.txt", "solver crashed");
  EXPECT_EQ(
      skill.review_run(),
      Value(Map{{"phase", Value("review_run")}, {"skill", Value("run-aero-simulation")}, {"status", Value("pass")}}));
  EXPECT_TRUE(host.calls_to("_review_pending_run").empty());
}

// The optimizations' run reviews test their result files once the run log
// exists; the frame asks for that note only then, and passes without one.
TEST_F(RunTest, TheRunLogReviewTestsFurtherResultsOnlyOnceTheLogExists) {
  // Counts how often review_run_log calls the extra check.
  int asked = 0;
  std::optional<std::string> note = "Aerodynamic optimization did not produce the required files: ['OptView.hst']";
  const auto review = [&] {
    // The arguments are the skill, the pending text, the log name, the missing-log note, and a
    // callback that returns a failure note or nothing.
    return wing::review_run_log(skill, "still running", "log_optimization.txt", "log is missing", [&] {
      ++asked;
      return note;
    });
  };
  dir.write("run_finished.pid");
  // Marker present but log absent: the missing-log note is returned and the callback is not asked.
  EXPECT_EQ(review().as_map().at("note"), Value("log is missing"));
  EXPECT_EQ(asked, 0);

  dir.write("log_optimization.txt");
  // With the log present, a note from the callback becomes a fail with that note; once the note is
  // reset, the same review passes.
  EXPECT_EQ(review(), Value(Map{{"phase", Value("review_run")},
                                {"skill", Value("run-aero-simulation")},
                                {"status", Value("fail")},
                                {"note", Value(*note)}}));
  note.reset();
  EXPECT_EQ(review(), Value(Map{{"phase", Value("review_run")},
                                {"skill", Value("run-aero-simulation")},
                                {"status", Value("pass")}}));
  // Asked twice, once for each review made after the log existed.
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace skyloft::testing
