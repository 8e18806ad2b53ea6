/*
 * Tests the run phase of the wing aero-structural simulation skill against the fixture's recording
 * host and scratch case directory. Each test sets skill inputs or advanced settings, calls run,
 * then compares the one command list the host received with an expected shell chain. That chain is
 * a solver line built from a template, optionally preceded by a warm-start staging line, and
 * followed by a fixed tail. Parameterised cases check that a bad value aborts run before any
 * command reaches the host. A last test drives review_run through its running, fail and pass
 * answers using the marker file and the run log.
 */
#include <filesystem>
#include <functional>

#include "aero_struct_simulation_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Expected solver line for the constructor's inputs, with the numbers already normalised: integer
// 3 is written as 3.0, 5000000 as 5000000.0, the setting 20.0 as 20, and the string "1e-8" as
// 1e-08. The -np 4 comes from the fixture's default core count. The {warm} slot sits between the
// coefficient count and the coefficient list.
const std::string kSolverLine =
    "mpirun -np 4 python script_run_dafoam_aero_struct.py -task=run_model -angle_of_attack=3.0 "
    "-fixed_lift_coeff=-1.0 -mach_number=0.3 -solver_name=DARhoSimpleFoam -turbulence_model=SpalartAllmaras "
    "-reynolds_number=5000000.0 -primal_min_iters=20 -primal_func_std_tol=1e-05 -primal_func_slope_tol=0.001 "
    "-n_cst_coeffs=4 {warm}-cst_coeffs 0.1 -0.1 -reference_area=1.5 -reference_length=0.75 "
    "-struct_material=aluminum -struct_panel_thickness=0.01 -struct_safety_factor=1.5 -le_radius_constraint=0.7 "
    "-thickness_constraint=0.5 -volume_constraint=1.0 -nlbgs_rel_tol=1e-06 -nlbgs_abs_tol=1e-08 -chords 1.0 0.5 "
    "-spans 3.0 -sweeps 10.0 -dihedrals 0.0 -twists -2.0 > log_simulation.txt 2>&1";

// Seven commands that follow the solver line, in order, so a run without warm start yields eight
// lines; the last one creates the marker that review_run waits for.
const std::vector<std::string> kTail = {
    "reconstructPar -withZero >> log_simulation.txt 2>&1",
    "rm -rf processor* >> log_simulation.txt 2>&1",
    "rm -rf VTK >> log_simulation.txt 2>&1",
    "foamToVTK -latestTime -patches '(wing sym)' -fields '(U p T rho nut)' -one-boundary >> log_simulation.txt 2>&1",
    "mv VTK/*/boundary.vtp VTK/ >> log_simulation.txt 2>&1 || true",
    "f5tovtk scenario1_*.f5 >> log_simulation.txt 2>&1",
    "touch run_finished.pid",
};

std::string solver_line(const std::string& warm_word) {
  std::string line = kSolverLine;
  // Six is the length of "{warm}". A non-empty warm word carries its own trailing space, so
  // passing "" leaves exactly one space between -n_cst_coeffs=4 and -cst_coeffs.
  line.replace(line.find("{warm}"), 6, warm_word);
  return line;
}

class RunTest : public AeroStructSimulationTest {
 public:
  RunTest() {
    // As prepare leaves them; the numbers in the forms the conversions must normalise.
    skill.inputs.set("solver_name", Value("DARhoSimpleFoam"));
    // The list values are read back later through skill.inputs.at, which is why the host-call
    // checks can compare against them directly.
    skill.inputs.set("cst_coeffs", Value(List{Value(0.1), Value(-0.1)}));
    skill.inputs.set("angle_of_attack", Value(3));
    skill.inputs.set("reynolds_number", Value(5000000));
    set_adv("primal_min_iters", Value(20.0));
    set_adv("nlbgs_abs_tol", Value("1e-8"));
  }

  // Returns the first command starting with mpirun, or an empty string if no such line was sent,
  // which makes the substring checks that follow fail rather than crash.
  std::string solver() const {
    for (const std::string& line : only_command_list()) {
      if (line.starts_with("mpirun")) return line;
    }
    return {};
  }
};

TEST_F(RunTest, WithoutWarmStartTheChainHasEightLines) {
  skill.run();
  std::vector<std::string> expected = {solver_line("")};
  expected.insert(expected.end(), kTail.begin(), kTail.end());
  EXPECT_EQ(only_command_list(), expected);

  // Order matters here: geometry is resolved once, then one quoting call for each of the six list
  // inputs, and the command chain is executed only after all of them.
  EXPECT_THAT(host.call_names(), ElementsAre("reference_geometry", "quoted_values", "quoted_values", "quoted_values",
                                             "quoted_values", "quoted_values", "quoted_values", "_execute_commands"));
  // The geometry call takes chords and spans followed by two null positionals.
  EXPECT_EQ(host.calls_to("reference_geometry")[0].positional,
            (List{skill.inputs.at("chords"), skill.inputs.at("spans"), Value(), Value()}));
  const auto quoted = host.calls_to("quoted_values");
  const char* lists[] = {"cst_coeffs", "chords", "spans", "sweeps", "dihedrals", "twists"};
  // The i-th quoting call must receive exactly the i-th name in lists as its single argument.
  for (std::size_t i = 0; i < quoted.size(); ++i) EXPECT_EQ(quoted[i].positional, List{skill.inputs.at(lists[i])});
  EXPECT_EQ(host.calls_to("_execute_commands")[0].keywords, (Map{{"phase", Value("run")}}));
}

TEST_F(RunTest, AWarmStartComesFirstAndNamesItsSourceToTheDriver) {
  set_adv("initialize_from", Value("../base case"));
  skill.run();
  // The path contains a space and is single-quoted both here and in the solver option. The || exit
  // $? makes a failed staging step end the chain with that step's status.
  std::vector<std::string> expected = {
      "python script_workflow_helpers.py stage-warm-start --initialize-from '../base case' --case-dir . > "
      "log_warmstart.txt 2>&1 || exit $?",
      solver_line("-initialize_from='../base case' ")};
  expected.insert(expected.end(), kTail.begin(), kTail.end());
  EXPECT_EQ(only_command_list(), expected);
}

TEST_F(RunTest, OnlyATruthyWarmStartSettingAddsTheStep) {
  // Each falsy value: null, false, zero, 0.0, the empty string and the empty list; none of them
  // adds a staging line or an option.
  for (const Value& unset : {Value(), Value(false), Value(0), Value(0.0), Value(""), Value(List{})}) {
    host.clear();
    set_adv("initialize_from", unset);
    skill.run();
    const auto lines = only_command_list();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_THAT(lines[0], Not(HasSubstr("initialize_from")));
  }
  host.clear();
  // Any truthy value counts, not just a path: 3 yields nine lines with the solver at index 1, and
  // the value is written unquoted.
  set_adv("initialize_from", Value(3));
  skill.run();
  const auto lines = only_command_list();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_THAT(lines[1], HasSubstr(" -n_cst_coeffs=4 -initialize_from=3 -cst_coeffs 0.1 "));
}

TEST_F(RunTest, StructuralValuesAreWrittenByTheirConversions) {
  skill.inputs.set("struct_material", Value("titanium alloy"));
  skill.inputs.set("struct_panel_thickness", Value("0.02"));
  skill.inputs.set("le_radius_constraint", Value(-1));
  // 1.9 cores becomes -np 1, so the count is truncated rather than rounded.
  skill.inputs.set("n_cpu_cores", Value(1.9));
  skill.run();
  const std::string line = solver();
  EXPECT_TRUE(line.starts_with("mpirun -np 1 python ")) << line;
  // A material with a space gets quoted, the string "0.02" passes through as 0.02, and the integer
  // -1 is written as -1.0.
  EXPECT_THAT(line, HasSubstr(" -struct_material='titanium alloy' -struct_panel_thickness=0.02 "
                              "-struct_safety_factor=1.5 -le_radius_constraint=-1.0 "));
}

TEST_F(RunTest, AListWithoutWordsLeavesItsOptionWordAlone) {
  skill.inputs.set("cst_coeffs", Value(List{}));
  skill.inputs.set("twists", Value(List{}));
  skill.run();
  // An empty list still emits its option word, followed directly by the next option.
  EXPECT_THAT(solver(), HasSubstr(" -n_cst_coeffs=4 -cst_coeffs -reference_area=1.5 "));
  EXPECT_TRUE(solver().ends_with(" -dihedrals 0.0 -twists > log_simulation.txt 2>&1"));
}

// name labels the generated test and its printout; arrange breaks one value on the fixture;
// message must appear in the thrown error's text.
struct RunFailure {
  const char* name;
  std::function<void(RunTest&)> arrange;
  const char* message;  // part of the error's text: which value stopped the run
  friend void PrintTo(const RunFailure& c, std::ostream* os) { *os << c.name; }
};

class RunFailureTest : public RunTest, public ::testing::WithParamInterface<RunFailure> {};

// No partial chain reaches the host, and the stale marker stays removed.
TEST_P(RunFailureTest, StartsNoChain) {
  // A stale marker from an earlier run; a failing run must not leave it behind.
  dir.write("run_finished.pid");
  GetParam().arrange(*this);
  try {
    skill.run();
    ADD_FAILURE() << "run did not fail";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
  }
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
  EXPECT_FALSE(dir.exists("run_finished.pid"));
  // With no marker present, review_run still reports running after the failed run.
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RunFailureTest,
    ::testing::Values(
        RunFailure{"MinimumIterationsMissing", [](RunTest& t) { t.skill.adv_params.erase("primal_min_iters"); },
                   "primal_min_iters"},
        RunFailure{"RelativeToleranceNotANumber", [](RunTest& t) { t.set_adv("nlbgs_rel_tol", Value("tight")); },
                   "nlbgs_rel_tol"},
        RunFailure{"AbsoluteToleranceNull", [](RunTest& t) { t.set_adv("nlbgs_abs_tol", Value()); }, "nlbgs_abs_tol"},
        RunFailure{"MaterialMissing", [](RunTest& t) { t.skill.inputs.erase("struct_material"); }, "struct_material"},
        RunFailure{"VolumeConstraintNull", [](RunTest& t) { t.skill.inputs.set("volume_constraint", Value()); },
                   "volume_constraint"},
        // Settings are read before any input: both wrong, the setting is named.
        RunFailure{"SettingsBeforeInputs",
                   [](RunTest& t) {
                     t.skill.inputs.erase("struct_material");
                     t.set_adv("nlbgs_abs_tol", Value("loose"));
                   },
                   "nlbgs_abs_tol"},
        RunFailure{"ReferenceGeometryNotAPair",
                   [](RunTest& t) { t.host.returns("reference_geometry", Value(List{Value(1.0)})); },
                   "reference_geometry"}),
    [](const ::testing::TestParamInfo<RunFailure>& info) { return std::string(info.param.name); });

// Polling is driven only by files in the case directory: the marker, then the log.
TEST_F(RunTest, ReviewRunWaitsForTheMarkerThenChecksTheRunLog) {
  dir.write("log_simulation.txt");
  EXPECT_EQ(skill.review_run(),
            Value(Map{{"phase", Value("review_run")},
                      {"status", Value("running")},
                      {"note", Value("Wing aero-structural simulation is still running in the background. Progress is "
                                     "being written to log_simulation.txt. Call review_run again later to poll its "
                                     "status.")}}));

  // A directory named like the marker still reads as running, and run leaves that directory in
  // place.
  dir.mkdir("run_finished.pid");
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
  skill.run();
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "run_finished.pid"));

  std::filesystem::remove(dir.path() / "run_finished.pid");
  std::filesystem::remove(dir.path() / "log_simulation.txt");
  dir.write("run_finished.pid");
  EXPECT_EQ(skill.review_run(),
            Value(Map{{"phase", Value("review_run")},
                      {"skill", Value("run-aero-struct-simulation")},
                      {"status", Value("fail")},
                      {"note", Value("Aero-structural simulation log file is missing: log_simulation.txt")}}));

  // The log passes here even though its text reports a crash, so in this case the log's presence
  // alone decides the result.
  dir.write("log_simulation.txt", "solver crashed");
  EXPECT_EQ(skill.review_run(), Value(Map{{"phase", Value("review_run")},
                                          {"skill", Value("run-aero-struct-simulation")},
                                          {"status", Value("pass")}}));
}

}  // namespace
}  // namespace skyloft::testing
