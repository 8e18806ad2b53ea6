/*
 * Drives the aero-structural optimization skill through run and review_run, using a recording host
 * and a scratch case directory from the AeroStructOptimizationTest fixture. A run first asks the
 * host for the reference geometry. It then asks for quoted text of six list inputs, and finally
 * hands one command list to _execute_commands: the mpirun driver line followed by kTail. Bad
 * inputs must stop the run before any command is handed over, but only after the run_finished.pid
 * marker has been removed. review_run reads the marker, the log and the result files to choose
 * between waiting, a failure note and a pass.
 */
#include <functional>

#include "aero_struct_optimization_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Ordered steps after the driver. reconstructPar merges the parallel results before the processor
// directories are deleted, and the marker is touched last, after the exports. Each step appends
// with >> to the log that the driver line truncates with >.
const std::vector<std::string> kTail = {
    "reconstructPar -withZero >> log_optimization.txt 2>&1",
    "rm -rf processor* >> log_optimization.txt 2>&1",
    "python script_workflow_helpers.py export-optimization-boundary-vtks --case-dir . >> log_optimization.txt 2>&1",
    "f5tovtk scenario1_*.f5 >> log_optimization.txt 2>&1",
    "python script_workflow_helpers.py export-optimization-structural-vtks --case-dir . >> log_optimization.txt 2>&1",
    "touch run_finished.pid",
};

class RunTest : public AeroStructOptimizationTest {
 public:
  // Returns an empty string when no command was handed over, so the comparison fails instead of
  // front() reading an empty vector.
  std::string driver_line() const {
    const auto lines = only_command_list();
    return lines.empty() ? std::string() : lines.front();
  }
};

TEST_F(RunTest, HandsTheCoupledDriverAndItsSevenLineChainToTheHost) {
  skill.inputs.set("optimizer", Value("ipopt"));
  skill.inputs.set("lift_constraint", Value(1));
  skill.inputs.set("max_opt_iters", Value(99.9));
  skill.inputs.set("thickness_constraint", Value(-0.5));
  set_adv("primal_min_iters", Value(20.0));
  skill.run();

  // Traced from the inputs: ipopt becomes IPOPT, the integer 1 is written 1.0, 99.9 iterations are
  // cut to 99, 20.0 becomes 20, and a negative thickness bound stays -0.5.
  std::vector<std::string> expected = {
      "mpirun -np 4 python script_run_dafoam_aero_struct.py -task=run_driver -optimizer=IPOPT -lift_constraint=1.0 "
      "-angle_of_attack=3.0 -mach_number=0.2 -solver_name=DASimpleFoam -turbulence_model=SpalartAllmaras "
      "-reynolds_number=5000000.0 -max_adj_iters=300 -pc_fill_level=2 -max_opt_iters=99 -primal_min_iters=20 "
      "-primal_func_std_tol=1e-05 -primal_func_slope_tol=0.001 -n_cst_coeffs=4 -active_design_vars aoa shape "
      "-cst_coeffs 0.1 -0.1 -reference_area=1.5 -reference_length=0.75 -struct_material=aluminum "
      "-struct_panel_thickness=0.003 -struct_safety_factor=1.5 -le_radius_constraint=0.7 -thickness_constraint=-0.5 "
      "-volume_constraint=1.0 -nlbgs_rel_tol=1e-06 -nlbgs_abs_tol=1e-08 -chords 1.0 0.5 -spans 3.0 -sweeps 10.0 "
      "-dihedrals 0.0 -twists -2.0 > log_optimization.txt 2>&1"};
  expected.insert(expected.end(), kTail.begin(), kTail.end());
  EXPECT_EQ(only_command_list(), expected);

  // Geometry first, then one quoted_values call per list input, then execution; active_design_vars
  // is quoted without a host call.
  EXPECT_THAT(host.call_names(), ElementsAre("reference_geometry", "quoted_values", "quoted_values", "quoted_values",
                                             "quoted_values", "quoted_values", "quoted_values", "_execute_commands"));
  const auto quoted = host.calls_to("quoted_values");
  const char* names[] = {"cst_coeffs", "chords", "spans", "sweeps", "dihedrals", "twists"};
  // Each quoted_values call receives its input list unchanged, in the order the options appear on
  // the line.
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    EXPECT_EQ(quoted[i].positional, List{skill.inputs.at(names[i])}) << names[i];
  }
  EXPECT_EQ(host.calls_to("_execute_commands")[0].keywords, (Map{{"phase", Value("run")}}));
}

TEST_F(RunTest, EveryEmptyListLeavesItsOptionWordAlone) {
  // With every quoted list empty, each list option is left as its bare flag; the other values are
  // the defaults (SLSQP, 0.5, 100, 0.5).
  set_adv("active_design_vars", Value(List{}));
  host.returns("quoted_values", Value(List{}));
  skill.run();
  EXPECT_EQ(driver_line(),
            "mpirun -np 4 python script_run_dafoam_aero_struct.py -task=run_driver -optimizer=SLSQP "
            "-lift_constraint=0.5 -angle_of_attack=3.0 -mach_number=0.2 -solver_name=DASimpleFoam "
            "-turbulence_model=SpalartAllmaras -reynolds_number=5000000.0 -max_adj_iters=300 -pc_fill_level=2 "
            "-max_opt_iters=100 -primal_min_iters=20 -primal_func_std_tol=1e-05 -primal_func_slope_tol=0.001 "
            "-n_cst_coeffs=4 -active_design_vars -cst_coeffs -reference_area=1.5 -reference_length=0.75 "
            "-struct_material=aluminum -struct_panel_thickness=0.003 -struct_safety_factor=1.5 "
            "-le_radius_constraint=0.7 -thickness_constraint=0.5 -volume_constraint=1.0 -nlbgs_rel_tol=1e-06 "
            "-nlbgs_abs_tol=1e-08 -chords -spans -sweeps -dihedrals -twists > log_optimization.txt 2>&1");
}

TEST_F(RunTest, TextsOnTheLineRunNothing) {
  // A value with shell metacharacters or a space is single-quoted into one word, while a plain
  // word such as twist stays bare.
  skill.inputs.set("struct_material", Value("steel; rm -rf ~"));
  set_adv("active_design_vars", Value(List{Value("twist"), Value("a b")}));
  skill.run();
  const std::string line = driver_line();
  EXPECT_THAT(line, HasSubstr(" -struct_material='steel; rm -rf ~' -struct_panel_thickness=0.003 "));
  EXPECT_THAT(line, HasSubstr(" -active_design_vars twist 'a b' -cst_coeffs "));
}

TEST_F(RunTest, NullsAreWrittenNone) {
  skill.inputs.set("struct_material", Value());
  skill.inputs.set("solver_name", Value());
  // A null input or a null geometry item is written as None, so its flag keeps its place.
  host.returns("reference_geometry", Value(List{Value(), Value(0.75)}));
  skill.run();
  const std::string line = driver_line();
  EXPECT_THAT(line, HasSubstr(" -solver_name=None "));
  EXPECT_THAT(line, HasSubstr(" -reference_area=None -reference_length=0.75 -struct_material=None "));
}

TEST_F(RunTest, ABadValueEndsTheRunAfterTheMarkerIsGone) {
  const std::vector<std::pair<std::string, std::function<void()>>> spoils = {
      {"null lift_constraint", [this] { skill.inputs.set("lift_constraint", Value()); }},
      {"text nlbgs_rel_tol", [this] { set_adv("nlbgs_rel_tol", Value("tight")); }},
      {"missing primal_min_iters", [this] { skill.adv_params.erase("primal_min_iters"); }},
      {"missing struct_safety_factor", [this] { skill.inputs.erase("struct_safety_factor"); }},
      {"one reference value", [this] { host.returns("reference_geometry", Value(List{Value(1.0)})); }},
  };
  for (const auto& [name, spoil] : spoils) {
    // Clears the previous case's recorded calls, so the emptiness check sees only this run.
    host.clear();
    dir.write("run_finished.pid");
    spoil();
    EXPECT_ANY_THROW(skill.run()) << name;
    EXPECT_FALSE(dir.exists("run_finished.pid")) << name;
    EXPECT_TRUE(host.calls_to("_execute_commands").empty()) << name;
    // Undo for the next case.
    skill.inputs.set("lift_constraint", Value(0.5));
    skill.inputs.set("struct_safety_factor", Value(1.5));
    set_adv("nlbgs_rel_tol", Value(1e-6));
    set_adv("primal_min_iters", Value(20));
    host.returns("reference_geometry", Value(List{Value(1.5), Value(0.75)}));
  }
}

class ReviewRunTest : public AeroStructOptimizationTest {};

TEST_F(ReviewRunTest, SpeaksOfTheAeroStructuralOptimization) {
  // Without the marker the run counts as still going, and the waiting message goes to the host.
  skill.review_run();
  EXPECT_EQ(host.calls_to("_review_pending_run").at(0).positional,
            List{Value("Wing aero-structural optimization is still running in the background. Progress is being "
                       "written to log_optimization.txt. Call review_run again later to poll its status.")});

  // With the marker present, the log is checked before the result files, and missing files are
  // listed by absolute path.
  dir.write("run_finished.pid");
  const auto note = [&]() { return skill.review_run().as_map().at("note"); };
  EXPECT_EQ(note(), Value("Aero-structural optimization log file is missing: log_optimization.txt"));
  dir.write("log_optimization.txt");
  dir.write("OptView.hst");
  dir.write("VTK/boundary_baseline.vtp");
  EXPECT_EQ(note(), Value("Aero-structural optimization did not produce the required files: ['" + dir.str() +
                          "/VTK/boundary_optimized.vtp']. Check log_optimization.txt for details."));
  dir.write("VTK/boundary_optimized.vtp");
  // The structural results are the viewer's, not the run review's.
  EXPECT_EQ(skill.review_run(), Value(Map{{"phase", Value("review_run")},
                                          {"skill", Value("run-aero-struct-optimization")},
                                          {"status", Value("pass")}}));
}

}  // namespace
}  // namespace skyloft::testing
