/*
 * Tests the prepare step of the aero-simulation skill and the review_prepare check of its mesh
 * folder. The fixture's host records every call by name with its positional and keyword arguments,
 * and can be told what to return or what to run instead. Prepare validates the section
 * coefficients, resolves the solver name and runs one shell command through _execute_commands. It
 * then reads cst_coeffs back from cst_coeffs.prepare.json into the skill's inputs. The
 * parameterized failure cases pin down what each step leaves in inputs when a later step throws.
 */
#include <filesystem>
#include <functional>

#include "aero_simulation_fixture.hpp"
#include "skyloft/errors.hpp"
#include "wing_run_aero_simulation/case_preparation.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;

// The command prepare builds from the fixture's default inputs and settings when no cst_coeffs
// input is set.
const std::string kCommandHead =
    "python script_workflow_helpers.py prepare-wing-case --airfoil-profiles naca0012 naca2412 --n-cst-coeffs 4 "
    "--solver-name DASimpleFoam --turbulence-model SpalartAllmaras --case-dir .";

class PrepareTest : public AeroSimulationTest {
 public:
  // Prepare reads this file back after the command runs (see FileMissing below), so every test
  // starts with a valid one.
  PrepareTest() { dir.write("cst_coeffs.prepare.json", R"({"cst_coeffs": [0.1, 0.2, -0.1, -0.2], "n": 4})"); }

  // Checks for exactly one command list holding one command and returns its text. The checks are
  // EXPECT, so both counts are reported, and at() then throws if a list is empty.
  std::string only_command() const {
    const auto lists = command_lists();
    EXPECT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists.at(0).size(), 1u);
    return lists.at(0).at(0).as_text();
  }
};

TEST_F(PrepareTest, WithoutCoefficientsTheCommandEndsWithTheCaseDir) {
  skill.prepare();
  EXPECT_EQ(only_command(), kCommandHead);
  // Validation comes first, then the solver choice, then the command.
  EXPECT_THAT(host.call_names(),
              ElementsAre("validate_section_cst_coeffs", "resolve_solver_name", "_execute_commands"));
  const auto run = host.calls_to("_execute_commands").at(0);
  // The command runs in Direct mode, not detached, tagged with phase "prepare".
  EXPECT_EQ(run.keywords,
            (Map{{"run_mode", Value("Direct")}, {"detached", Value(false)}, {"phase", Value("prepare")}}));
}

TEST_F(PrepareTest, CoefficientsFollowTheCaseDirAsFloatingText) {
  skill.inputs.set("cst_coeffs", Value(List{Value(0.1), Value(2), Value(0.00001), Value("0.5")}));
  skill.prepare();
  // Each entry is written as Python float text: 2 becomes 2.0, 0.00001 becomes 1e-05, and the text
  // "0.5" becomes 0.5.
  EXPECT_EQ(only_command(), kCommandHead + " --cst-coeffs 0.1 2.0 1e-05 0.5");
}

TEST_F(PrepareTest, AnEmptyCoefficientListStillGivesTheOption) {
  skill.inputs.set("cst_coeffs", Value(List{}));
  skill.prepare();
  // The option is still written, and the empty join leaves a trailing blank.
  EXPECT_EQ(only_command(), kCommandHead + " --cst-coeffs ");
}

TEST_F(PrepareTest, HostChecksCoefficientsAndChoosesTheSolver) {
  // The float 8.0 reaches the host and the command as the whole number 8.
  set_adv("n_cst_coeffs", Value(8.0));
  set_adv("solver_name", Value("auto"));
  skill.inputs.set("mach_number", Value(0.85));
  skill.inputs.set("chords", Value(List{Value(1.0), Value(0.8), Value(0.4)}));
  host.returns("resolve_solver_name", Value("DARhoSimpleFoam"));
  skill.prepare();

  const auto validate = host.calls_to("validate_section_cst_coeffs").at(0);
  // Positional arguments: the cst_coeffs input (None here, since it is unset), the coefficient
  // count, the number of sections (three chords) and the text "wing".
  EXPECT_EQ(validate.positional, (List{Value(), Value(8), Value(3), Value("wing")}));
  const auto resolve = host.calls_to("resolve_solver_name").at(0);
  // Positional arguments are the solver_name setting, the Mach number, the supersonic solver and
  // the transonic Mach boundary, with no keywords. The chosen name replaces solver_name in inputs
  // and is what the command uses.
  EXPECT_EQ(resolve.positional, (List{Value("auto"), Value(0.85), Value("DAHisaFoam"), Value(0.6)}));
  EXPECT_TRUE(resolve.keywords.empty());
  EXPECT_EQ(skill.inputs.at("solver_name"), Value("DARhoSimpleFoam"));
  EXPECT_NE(only_command().find(" --n-cst-coeffs 8 --solver-name DARhoSimpleFoam "), std::string::npos);
}

// A text has one entry per character (as the mesh skill counts sections),
// not one per byte.
TEST_F(PrepareTest, ATextOfChordsCountsOneSectionPerCharacter) {
  // An invalid byte counts as one character too: "\xff\xc3\xa9" gives 2, and the empty text gives
  // 0 sections.
  const std::pair<std::string, std::int64_t> cases[] = {
      {"\xc3\xa9\xc3\xa9", 2}, {"ab", 2}, {"\xf0\x9f\x98\x80", 1}, {"", 0}, {"\xff\xc3\xa9", 2}};
  for (const auto& [chords, sections] : cases) {
    // Clears recorded calls so that at(0) below finds this round's validation call.
    host.clear();
    skill.inputs.set("chords", Value(chords));
    skill.prepare();
    EXPECT_EQ(host.calls_to("validate_section_cst_coeffs").at(0).positional.at(2), Value(sections)) << chords;
  }
}

TEST_F(PrepareTest, TheAeroStructuralSkillsPassTheSolverChoiceByKeyword) {
  // With Keywords, only the solver name and the Mach number (0.2 from the fixture) stay
  // positional, and the last two arguments move to keywords.
  wing::prepare_solver_case(skill, wing::SolverChoiceArguments::Keywords);
  const auto resolve = host.calls_to("resolve_solver_name").at(0);
  EXPECT_EQ(resolve.positional, (List{Value("DASimpleFoam"), Value(0.2)}));
  EXPECT_EQ(resolve.keywords,
            (Map{{"supersonic_solver_name", Value("DAHisaFoam")}, {"transonic_mach_boundary", Value(0.6)}}));
}

TEST_F(PrepareTest, TextsWithBlanksOrShellCharactersAreSingleWords) {
  skill.inputs.set("airfoil_profiles", Value(List{Value("naca 0012"), Value("x;touch pwned"), Value("it's")}));
  set_adv("turbulence_model", Value("k omega"));
  host.returns("resolve_solver_name", Value("$(reboot)"));
  skill.prepare();
  // A text holding a blank or a shell character is single-quoted. An embedded quote becomes '"'"',
  // which closes the quote, adds a double-quoted quote and reopens. Plain words stay bare, and the
  // host's answer is quoted the same way.
  EXPECT_EQ(only_command(),
            "python script_workflow_helpers.py prepare-wing-case --airfoil-profiles 'naca 0012' 'x;touch pwned' "
            "'it'\"'\"'s' --n-cst-coeffs 4 --solver-name '$(reboot)' --turbulence-model 'k omega' --case-dir .");
}

TEST_F(PrepareTest, ReadBackReplacesTheCoefficientsWithoutConverting) {
  // Only the cst_coeffs member is read. Other members are ignored, and the whole numbers 1 and -2
  // stay whole.
  dir.write("cst_coeffs.prepare.json", R"({"other": "ignored", "cst_coeffs": [1, 0.5, -2, 3e-6]})");
  skill.inputs.set("cst_coeffs", Value(List{Value(9.0)}));
  skill.prepare();
  EXPECT_EQ(skill.inputs.at("cst_coeffs"), Value(List{Value(1), Value(0.5), Value(-2), Value(3e-6)}));
}

TEST_F(PrepareTest, ASecondPrepareStartsFromTheCoefficientsReadBack) {
  skill.prepare();
  skill.prepare();
  const auto lists = command_lists();
  ASSERT_EQ(lists.size(), 2u);
  // The second run uses the values read back by the first, both in the command and as the first
  // argument to validation.
  EXPECT_EQ(lists[1][0].as_text(), kCommandHead + " --cst-coeffs 0.1 0.2 -0.1 -0.2");
  EXPECT_EQ(host.calls_to("validate_section_cst_coeffs")[1].positional.at(0),
            Value(List{Value(0.1), Value(0.2), Value(-0.1), Value(-0.2)}));
}

// What a failure in each step leaves behind: before the solver choice,
// `inputs` is untouched; after it, `solver_name` is stored and `cst_coeffs`
// keeps what it held; a command runs only from step 6 on.
struct PrepareFailure {
  const char* name;
  // Runs before the snapshot of inputs, so its own changes count as the starting state.
  std::function<void(PrepareTest&)> arrange;
  // Whether solver_name must afterwards equal "DASimpleFoam" on top of the snapshot.
  bool solver_name_stored;
  // Whether _execute_commands must have been recorded exactly once.
  bool command_ran;
  const char* message = nullptr;  // part of the error's text, where it must say what was wrong
  // Lets gtest print a case by its name alone.
  friend void PrintTo(const PrepareFailure& c, std::ostream* os) { *os << c.name; }
};

class PrepareFailureTest : public PrepareTest, public ::testing::WithParamInterface<PrepareFailure> {};

TEST_P(PrepareFailureTest, LeavesTheStateOfItsStep) {
  const PrepareFailure& failure = GetParam();
  // A non-default value, so any write of coefficients back into inputs would show up as a
  // difference.
  skill.inputs.set("cst_coeffs", Value(List{Value(0.3)}));
  failure.arrange(*this);
  const Map before = skill.inputs;

  try {
    skill.prepare();
    ADD_FAILURE() << "prepare did not fail";
  } catch (const Error& e) {
    if (failure.message != nullptr) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(failure.message));
    }
  }

  Map expected = before;
  if (failure.solver_name_stored) expected.set("solver_name", Value("DASimpleFoam"));
  EXPECT_EQ(skill.inputs, expected);
  // CommandFails expects one recorded call, so a call that throws is still counted.
  EXPECT_EQ(host.calls_to("_execute_commands").size(), failure.command_ran ? 1u : 0u);
}

// Installed as a host handler, so the named call throws instead of returning.
Value raise_value_error(const CallArgs&) { throw ValueError("rejected"); }

// Cases are listed in step order. Every case up to MachBoundaryMissing leaves inputs untouched,
// every case from CoefficientNotFloating on has stored the solver name, and every case from
// CommandFails on has run the command. The final lambda names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Steps, PrepareFailureTest,
    ::testing::Values(
        PrepareFailure{"NCstCoeffsMissing", [](PrepareTest& t) { t.skill.adv_params.erase("n_cst_coeffs"); }, false,
                       false},
        PrepareFailure{"NCstCoeffsNotWhole", [](PrepareTest& t) { t.set_adv("n_cst_coeffs", Value("four")); }, false,
                       false},
        PrepareFailure{"CoefficientsRejected",
                       [](PrepareTest& t) { t.host.on("validate_section_cst_coeffs", raise_value_error); }, false,
                       false},
        PrepareFailure{"ChordsMissing", [](PrepareTest& t) { t.skill.inputs.erase("chords"); }, false, false},
        PrepareFailure{"ChordsWithoutLength", [](PrepareTest& t) { t.skill.inputs.set("chords", Value(2.0)); }, false,
                       false, "input 'chords' has no length"},
        PrepareFailure{"SolverChoiceFails", [](PrepareTest& t) { t.host.on("resolve_solver_name", raise_value_error); },
                       false, false},
        PrepareFailure{"MachBoundaryMissing",
                       [](PrepareTest& t) { t.skill.adv_params.erase("transonic_mach_boundary"); }, false, false},
        PrepareFailure{"CoefficientNotFloating",
                       [](PrepareTest& t) { t.skill.inputs.set("cst_coeffs", Value(List{Value("x")})); }, true, false},
        PrepareFailure{"CoefficientsNotAList", [](PrepareTest& t) { t.skill.inputs.set("cst_coeffs", Value(0.5)); },
                       true, false, "input 'cst_coeffs' must be a list, not float"},
        PrepareFailure{"ProfilesMissing", [](PrepareTest& t) { t.skill.inputs.erase("airfoil_profiles"); }, true,
                       false},
        PrepareFailure{"ProfilesNotAList",
                       [](PrepareTest& t) { t.skill.inputs.set("airfoil_profiles", Value("naca0012")); }, true, false,
                       "input 'airfoil_profiles' must be a list, not str"},
        PrepareFailure{"TurbulenceModelMissing", [](PrepareTest& t) { t.skill.adv_params.erase("turbulence_model"); },
                       true, false},
        PrepareFailure{"CommandFails", [](PrepareTest& t) { t.host.on("_execute_commands", raise_value_error); }, true,
                       true},
        PrepareFailure{"FileMissing",
                       [](PrepareTest& t) { std::filesystem::remove(t.dir.path() / "cst_coeffs.prepare.json"); }, true,
                       true},
        PrepareFailure{"FileIsADirectory",
                       [](PrepareTest& t) {
                         // Swaps the file for a folder of the same name.
                         std::filesystem::remove(t.dir.path() / "cst_coeffs.prepare.json");
                         t.dir.mkdir("cst_coeffs.prepare.json");
                       },
                       true, true},
        PrepareFailure{
            "FileNotUtf8",
            [](PrepareTest& t) { t.dir.write("cst_coeffs.prepare.json", "{\"x\": \"\xff\", \"cst_coeffs\": []}"); },
            true, true},
        PrepareFailure{"FileNotJson",
                       [](PrepareTest& t) { t.dir.write("cst_coeffs.prepare.json", "{\"cst_coeffs\": ["); }, true,
                       true},
        PrepareFailure{"TopLevelNotObject",
                       [](PrepareTest& t) { t.dir.write("cst_coeffs.prepare.json", "[0.1, 0.2]"); }, true, true},
        PrepareFailure{"MemberMissing", [](PrepareTest& t) { t.dir.write("cst_coeffs.prepare.json", "{}"); }, true,
                       true, "cst_coeffs.prepare.json has no member 'cst_coeffs'"},
        PrepareFailure{"MemberNull",
                       [](PrepareTest& t) { t.dir.write("cst_coeffs.prepare.json", R"({"cst_coeffs": null})"); }, true,
                       true},
        PrepareFailure{"MemberNumber",
                       [](PrepareTest& t) { t.dir.write("cst_coeffs.prepare.json", R"({"cst_coeffs": 3})"); }, true,
                       true}),
    [](const ::testing::TestParamInfo<PrepareFailure>& info) { return std::string(info.param.name); });

class ReviewPrepareTest : public AeroSimulationTest {};

TEST_F(ReviewPrepareTest, AnEmptyMeshDirectoryPasses) {
  dir.mkdir("constant/polyMesh");
  // The record carries the phase, the skill name and the status, with no note on a pass.
  EXPECT_EQ(skill.review_prepare(), Value(Map{{"phase", Value("review_prepare")},
                                              {"skill", Value("run-aero-simulation")},
                                              {"status", Value("pass")}}));
}

TEST_F(ReviewPrepareTest, ALinkToADirectoryPasses) {
  dir.mkdir("elsewhere");
  dir.mkdir("constant");
  // The link is followed, so a linked directory counts as the mesh folder.
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "constant/polyMesh");
  EXPECT_EQ(skill.review_prepare().as_map().at("status"), Value("pass"));
}

TEST_F(ReviewPrepareTest, AFileInPlaceOfTheDirectoryFails) {
  dir.write("constant/polyMesh", "not a mesh");
  // The record takes the skill's current name. The note gives case_dir joined with
  // "constant/polyMesh".
  skill.name = "renamed";
  EXPECT_EQ(skill.review_prepare(),
            Value(Map{{"phase", Value("review_prepare")},
                      {"skill", Value("renamed")},
                      {"status", Value("fail")},
                      {"note", Value("Required mesh directory is missing: " + dir.str() + "/constant/polyMesh")}}));
}

TEST_F(ReviewPrepareTest, TheNoteNamesTheJoinedPathWithoutADoubledSeparator) {
  for (const char* case_dir : {"/nonexistent/runs/c1", "/nonexistent/runs/c1/"}) {
    // A trailing slash on case_dir does not double the separator, and a relative case_dir stays
    // relative in the note.
    skill.case_dir = case_dir;
    EXPECT_EQ(skill.review_prepare().as_map().at("note"),
              Value("Required mesh directory is missing: /nonexistent/runs/c1/constant/polyMesh"));
  }
  skill.case_dir = "relative/c2";
  EXPECT_EQ(skill.review_prepare().as_map().at("note"),
            Value("Required mesh directory is missing: relative/c2/constant/polyMesh"));
}

}  // namespace
}  // namespace skyloft::testing
