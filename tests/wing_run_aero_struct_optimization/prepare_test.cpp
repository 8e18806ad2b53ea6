/*
 * Tests the prepare and review_prepare phases of the aero-structural optimization skill. prepare()
 * validates the coefficients, asks the host to resolve the solver, and runs prepare-wing-case with
 * the current coefficients. It then takes cst_coeffs back from cst_coeffs.prepare.json.
 * review_prepare fails unless both constant/polyMesh and wingbox.bdf exist.
 */
#include <filesystem>

#include "aero_struct_optimization_fixture.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;

class PrepareTest : public AeroStructOptimizationTest {};

// resolve_solver_name gets "auto" and Mach 0.2, with the supersonic solver and transonic boundary
// as keywords. The command still carries the old coefficients 0.1 -0.1; only afterwards are the
// inputs replaced by 0.3 -0.3 from the JSON file.
TEST_F(PrepareTest, ChoosesTheSolverByKeywords) {
  dir.write("cst_coeffs.prepare.json", R"({"cst_coeffs": [0.3, -0.3]})");
  skill.prepare();
  EXPECT_THAT(host.call_names(),
              ElementsAre("validate_section_cst_coeffs", "resolve_solver_name", "_execute_commands"));
  const auto choice = host.calls_to("resolve_solver_name")[0];
  EXPECT_EQ(choice.positional, (List{Value("auto"), Value(0.2)}));
  EXPECT_EQ(choice.keywords,
            (Map{{"supersonic_solver_name", Value("DAHisaFoam")}, {"transonic_mach_boundary", Value(0.7)}}));
  EXPECT_THAT(only_command_list(),
              ElementsAre("python script_workflow_helpers.py prepare-wing-case --airfoil-profiles naca0012 naca2412 "
                          "--n-cst-coeffs 4 --solver-name DASimpleFoam --turbulence-model SpalartAllmaras --case-dir . "
                          "--cst-coeffs 0.1 -0.1"));
  EXPECT_EQ(skill.inputs.at("cst_coeffs"), Value(List{Value(0.3), Value(-0.3)}));
}

class ReviewPrepareTest : public AeroStructOptimizationTest {
 public:
  // The missing paths appear in the note as a bracketed list of single-quoted full paths.
  Value fail(const std::string& missing) const {
    return Value(Map{{"phase", Value("review_prepare")},
                     {"skill", Value("run-aero-struct-optimization")},
                     {"status", Value("fail")},
                     {"note", Value("Required mesh or FEA files are missing: " + missing)}});
  }
};

// The CFD mesh is listed before the wingbox. Making wingbox.bdf a directory after removing the
// mesh shows that a directory satisfies the check.
TEST_F(ReviewPrepareTest, ListsBothMeshesWhenMissingTheCfdMeshFirst) {
  const std::string mesh = dir.str() + "/constant/polyMesh";
  const std::string wingbox = dir.str() + "/wingbox.bdf";
  EXPECT_EQ(skill.review_prepare(), fail("['" + mesh + "', '" + wingbox + "']"));
  dir.mkdir("constant/polyMesh");
  EXPECT_EQ(skill.review_prepare(), fail("['" + wingbox + "']"));
  std::filesystem::remove(mesh);
  dir.mkdir("wingbox.bdf");
  EXPECT_EQ(skill.review_prepare(), fail("['" + mesh + "']"));
}

// A file at the mesh path and a directory at the wingbox path both pass, so only existence is
// checked.
TEST_F(ReviewPrepareTest, AnyEntryOfEitherNamePasses) {
  dir.write("constant/polyMesh");
  dir.mkdir("wingbox.bdf");
  EXPECT_EQ(skill.review_prepare(), Value(Map{{"phase", Value("review_prepare")},
                                              {"skill", Value("run-aero-struct-optimization")},
                                              {"status", Value("pass")}}));
}

}  // namespace
}  // namespace skyloft::testing
