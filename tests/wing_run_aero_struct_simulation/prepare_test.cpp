/*
 * Checks the prepare phase and its review. Prepare validates the coefficients, resolves the solver
 * name and stores it in the inputs. It then runs one prepare-wing-case command and reads the
 * coefficients back from cst_coeffs.prepare.json in the case directory. review_prepare only tests
 * whether the CFD mesh folder and wingbox.bdf exist under the case directory, and lists the
 * missing ones as full paths in single quotes.
 */
#include <unistd.h>

#include <filesystem>

#include "aero_struct_simulation_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;

class PrepareTest : public AeroStructSimulationTest {};

TEST_F(PrepareTest, ChoosesTheSolverByKeywordAndReadsTheCoefficientsBack) {
  // Written beforehand as the file the prepare command leaves; its list replaces the fixture's
  // null coefficients in the inputs.
  dir.write("cst_coeffs.prepare.json", R"({"cst_coeffs": [0.1, 0.2, -0.1, -0.2]})");
  skill.prepare();

  EXPECT_THAT(host.call_names(),
              ElementsAre("validate_section_cst_coeffs", "resolve_solver_name", "_execute_commands"));
  // The null coefficients go to validation as they are, with the count 4 that the command also
  // gets as --n-cst-coeffs.
  EXPECT_EQ(host.calls_to("validate_section_cst_coeffs")[0].positional,
            (List{Value(), Value(4), Value(2), Value("wing")}));
  const auto resolve = host.calls_to("resolve_solver_name")[0];
  EXPECT_EQ(resolve.positional, (List{Value("auto"), Value(0.3)}));
  EXPECT_EQ(resolve.keywords,
            (Map{{"supersonic_solver_name", Value("DAHisaFoam")}, {"transonic_mach_boundary", Value(0.7)}}));
  // With null coefficients the command carries no --cst-coeffs flag.
  EXPECT_THAT(only_command_list(),
              ElementsAre("python script_workflow_helpers.py prepare-wing-case --airfoil-profiles naca0012 naca0012 "
                          "--n-cst-coeffs 4 --solver-name DARhoSimpleFoam --turbulence-model SpalartAllmaras "
                          "--case-dir ."));
  EXPECT_EQ(host.calls_to("_execute_commands")[0].keywords,
            (Map{{"run_mode", Value("Direct")}, {"detached", Value(false)}, {"phase", Value("prepare")}}));
  // The host's solver name is kept in the inputs as well as used in the command.
  EXPECT_EQ(skill.inputs.at("solver_name"), Value("DARhoSimpleFoam"));
  EXPECT_EQ(skill.inputs.at("cst_coeffs"), Value(List{Value(0.1), Value(0.2), Value(-0.1), Value(-0.2)}));
}

TEST_F(PrepareTest, AMissingPreparedFileFailsAfterTheSolverNameIsStored) {
  skill.inputs.set("cst_coeffs", Value(List{Value(0.1), Value(2), Value(0.00001)}));
  EXPECT_THROW(skill.prepare(), FileError);
  EXPECT_EQ(skill.inputs.at("solver_name"), Value("DARhoSimpleFoam"));
  EXPECT_EQ(skill.inputs.at("cst_coeffs"), Value(List{Value(0.1), Value(2), Value(0.00001)}));
  // Given coefficients are written as floats, 2 as 2.0 and 0.00001 as 1e-05; the inputs keep their
  // original values because the read-back failed.
  EXPECT_TRUE(only_command_list().at(0).ends_with(" --case-dir . --cst-coeffs 0.1 2.0 1e-05"));
}

// One review_prepare case: which of the two entries exist, and the paths expected as missing.
struct PrerequisiteCase {
  const char* name;
  bool mesh;
  bool wingbox;
  std::vector<const char*> missing;  // relative to the case directory, in note order
  friend void PrintTo(const PrerequisiteCase& c, std::ostream* os) { *os << c.name; }
};

class ReviewPrepareTest : public PrepareTest, public ::testing::WithParamInterface<PrerequisiteCase> {};

TEST_P(ReviewPrepareTest, ListsTheMissingMeshesInOrder) {
  if (GetParam().mesh) dir.mkdir("constant/polyMesh");
  if (GetParam().wingbox) dir.write("wingbox.bdf", "CQUAD4");
  const Value record = skill.review_prepare();
  if (GetParam().missing.empty()) {
    EXPECT_EQ(record, Value(Map{{"phase", Value("review_prepare")},
                                {"skill", Value("run-aero-struct-simulation")},
                                {"status", Value("pass")}}));
    return;
  }
  std::string listed;
  for (const char* path : GetParam().missing) {
    // Builds the text the note quotes, such as '<dir>/constant/polyMesh', '<dir>/wingbox.bdf'.
    listed += (listed.empty() ? "'" : ", '") + dir.str() + "/" + path + "'";
  }
  EXPECT_EQ(record, Value(Map{{"phase", Value("review_prepare")},
                              {"skill", Value("run-aero-struct-simulation")},
                              {"status", Value("fail")},
                              {"note", Value("Required mesh or FEA files are missing: [" + listed + "]")}}));
}

// Each case is named after its name field in the test output.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReviewPrepareTest,
    ::testing::Values(PrerequisiteCase{"Neither", false, false, {"constant/polyMesh", "wingbox.bdf"}},
                      PrerequisiteCase{"OnlyTheWingbox", false, true, {"constant/polyMesh"}},
                      PrerequisiteCase{"OnlyTheCfdMesh", true, false, {"wingbox.bdf"}},
                      PrerequisiteCase{"Both", true, true, {}}),
    [](const ::testing::TestParamInfo<PrerequisiteCase>& info) { return std::string(info.param.name); });

// Existence is all that is tested: any kind of entry counts, but a link to
// nothing does not.
TEST_F(PrepareTest, AnyEntryCountsAsPresentButADanglingLinkDoesNot) {
  // A plain file at the mesh path and a directory at the FEA path both pass.
  dir.write("constant/polyMesh");
  dir.mkdir("wingbox.bdf");
  EXPECT_EQ(skill.review_prepare().as_map().at("status"), Value("pass"));

  std::filesystem::remove(dir.path() / "wingbox.bdf");
  // The link takes the directory's place under the same name, so only its target decides.
  ASSERT_EQ(::symlink("absent.bdf", (dir.path() / "wingbox.bdf").c_str()), 0);
  EXPECT_EQ(skill.review_prepare().as_map().at("note"),
            Value("Required mesh or FEA files are missing: ['" + dir.str() + "/wingbox.bdf']"));
  // review_prepare reads the file system only and asks the host nothing.
  EXPECT_TRUE(host.calls.empty());
}

// A case directory whose name is not valid UTF-8 (as the operating system
// may hand it over) is quoted byte for byte: each undecodable byte as its
// escaped stand-in, and nothing after it swallowed.
TEST_F(PrepareTest, UndecodableBytesOfTheCaseDirAreEscapedOneByOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"w\xff\tx", "w\\udcff\\tx"},
      {"w\xe2\x82x", "w\\udce2\\udc82x"},
      {"w\xc3\xa9\xc3", "w\xc3\xa9\\udcc3"},
  };
  for (const auto& [name, quoted] : cases) {
    // This case directory does not exist, so both entries are missing.
    skill.case_dir = dir.str() + "/" + name;
    const std::string base = dir.str() + "/" + quoted;
    EXPECT_EQ(skill.review_prepare().as_map().at("note").as_text(),
              "Required mesh or FEA files are missing: ['" + base + "/constant/polyMesh', '" + base + "/wingbox.bdf']");
  }
}

TEST_F(PrepareTest, ACaseDirEndingInASlashGetsNoDoubleSlash) {
  // The quoted path joins with a single slash, as '<dir>/wingbox.bdf'.
  skill.case_dir = dir.str() + "/";
  dir.mkdir("constant/polyMesh");
  EXPECT_EQ(skill.review_prepare().as_map().at("note"),
            Value("Required mesh or FEA files are missing: ['" + dir.str() + "/wingbox.bdf']"));
}

}  // namespace
}  // namespace skyloft::testing
