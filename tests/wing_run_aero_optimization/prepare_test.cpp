/*
 * Tests prepare and review_prepare of run-aero-optimization. prepare validates the section CST
 * coefficients, resolves the solver name through the host, and runs one prepare-wing-case command.
 * The coefficients in cst_coeffs.prepare.json then replace the cst_coeffs input. review_prepare
 * checks only that some entry exists at constant/polyMesh and reports its full path when none
 * does.
 */
#include <filesystem>

#include "aero_optimization_fixture.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;

class PrepareTest : public AeroOptimizationTest {};

// cst_coeffs is null, so the validator is passed null, and the coefficients come from the prepare
// file instead; the integer 1 in that file stays an integer.
TEST_F(PrepareTest, PreparesTheCaseWithThePositionalSolverChoice) {
  skill.inputs.set("cst_coeffs", Value());
  dir.write("cst_coeffs.prepare.json", R"({"cst_coeffs": [0.2, -0.2, 1]})");
  skill.prepare();

  EXPECT_THAT(host.call_names(),
              ElementsAre("validate_section_cst_coeffs", "resolve_solver_name", "_execute_commands"));
  EXPECT_EQ(host.calls_to("validate_section_cst_coeffs")[0].positional,
            (List{Value(), Value(4), Value(2), Value("wing")}));
  const auto choice = host.calls_to("resolve_solver_name")[0];
  // The solver choice is passed as four positional values and no keywords.
  EXPECT_EQ(choice.positional, (List{Value("auto"), Value(0.2), Value("DAHisaFoam"), Value(0.7)}));
  EXPECT_TRUE(choice.keywords.empty());
  EXPECT_THAT(only_command_list(),
              ElementsAre("python script_workflow_helpers.py prepare-wing-case --airfoil-profiles naca0012 naca2412 "
                          "--n-cst-coeffs 4 --solver-name DASimpleFoam --turbulence-model SpalartAllmaras --case-dir ."));
  EXPECT_EQ(skill.inputs.at("solver_name"), Value("DASimpleFoam"));
  EXPECT_EQ(skill.inputs.at("cst_coeffs"), Value(List{Value(0.2), Value(-0.2), Value(1)}));
}

// Full path review_prepare reports, built without a trailing slash.
class ReviewPrepareTest : public AeroOptimizationTest {
 public:
  std::string mesh() const { return dir.str() + "/constant/polyMesh"; }
};

// The note lists the missing path in a Python-style list, and the check makes no host calls.
TEST_F(ReviewPrepareTest, AMissingMeshIsListedByItsFullPath) {
  EXPECT_EQ(skill.review_prepare(),
            Value(Map{{"phase", Value("review_prepare")},
                      {"skill", Value("run-aero-optimization")},
                      {"status", Value("fail")},
                      {"note", Value("Required mesh file is missing: ['" + mesh() + "']")}}));
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ReviewPrepareTest, AnyEntryAtTheMeshPathPasses) {
  const Value pass(Map{{"phase", Value("review_prepare")},
                       {"skill", Value("run-aero-optimization")},
                       {"status", Value("pass")}});
  // A plain file at the mesh path passes; after it is replaced by a directory, the review still
  // passes.
  dir.write("constant/polyMesh");  // a file is enough: only existence is tested
  EXPECT_EQ(skill.review_prepare(), pass);
  std::filesystem::remove(mesh());
  dir.mkdir("constant/polyMesh");
  EXPECT_EQ(skill.review_prepare(), pass);
}

// A link to a nonexistent target counts as missing, and a case_dir ending in "/" still yields a
// single separator in the note.
TEST_F(ReviewPrepareTest, ADanglingLinkCountsAsMissingAndATrailingSlashIsNotDoubled) {
  dir.mkdir("constant");
  std::filesystem::create_symlink(dir.path() / "nowhere", mesh());
  skill.case_dir = dir.str() + "/";
  EXPECT_EQ(skill.review_prepare().as_map().at("note"),
            Value("Required mesh file is missing: ['" + mesh() + "']"));
}

}  // namespace
}  // namespace skyloft::testing
