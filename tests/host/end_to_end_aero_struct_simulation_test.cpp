// A coupled wing study from a shell: `skyloft run` of generate-cfd-mesh,
// generate-fea-mesh, then `skyloft run` of run-aero-struct-simulation on one case
// directory, with the stand-in toolchain.

#include <gtest/gtest.h>

#include "default_wing_plot_lines.hpp"
#include "end_to_end_support.hpp"
#include "skyloft_host/http_client.hpp"

namespace skyloft::testing {
namespace {

using namespace std::chrono_literals;

// The analysis lines for the default wing and the default coupling tolerances.
List aero_struct_analysis_lines() {
  // The five plot lines log to log_plot_aero_struct.txt. The metrics line that follows passes the
  // coupling tolerances that the review reports back as rtol and atol.
  List lines = default_wing_plot_lines("log_plot_aero_struct.txt");
  lines.emplace_back(
      "python script_workflow_helpers.py write-aero-struct-analysis --log-file log_simulation.txt --output-file "
      "aero_struct_analysis_metrics.json --script-file script_run_dafoam_aero_struct.py --nlbgs-rel-tol 1e-06 "
      "--nlbgs-abs-tol 1e-08");
  return lines;
}

TEST_F(EndToEnd, MeshesThenCoupledSimulationWithTheStandIn) {
  expect_all_pass(run("generate-cfd-mesh"), "generate-cfd-mesh");
  expect_all_pass(run("generate-fea-mesh"), "generate-fea-mesh");

  // The coupled run prints three records, and the last of them is the review checked below.
  const Outcome coupled = run("run-aero-struct-simulation");
  const auto records = expect_all_pass(coupled, "run-aero-struct-simulation");
  ASSERT_EQ(records.size(), 3u);

  // The coupled log held every kind of line the metrics are made of.
  const Map& review = records.back().as_map();
  EXPECT_EQ(review.at("has_nan_inf"), Value(false));
  EXPECT_EQ(review.at("nlbgs_converged"), Value(true));
  EXPECT_GT(review.at("n_nlbgs").as_int(), 1);
  // There is one entry in nlbgs_iters per coupled iteration, and one primal run per iteration.
  EXPECT_EQ(review.at("nlbgs_iters").as_list().size(), static_cast<std::size_t>(review.at("n_nlbgs").as_int()));
  EXPECT_EQ(review.at("n_primal_runs"), review.at("n_nlbgs"));
  EXPECT_GT(review.at("n_cfd_converged").as_int(), 0);
  EXPECT_EQ(review.at("rtol"), Value(1e-06));
  EXPECT_EQ(review.at("atol"), Value(1e-08));
  for (const char* key : {"final_cd", "final_cl", "final_cm", "final_abs_tol_orders", "final_rel_tol_orders",
                          "cd_delta_last_two", "cl_delta_last_two", "worst_force_std"}) {
    EXPECT_TRUE(review.at(key).is_number()) << key;
  }
  EXPECT_TRUE(review.at("last_primal_residual_drop_orders").as_map().at("p").is_number());
  // The addresses use the ports of the fixture's gallery and viewer servers.
  EXPECT_EQ(review.at("html_url"), Value("http://127.0.0.1:" + std::to_string(gallery) + "/aero_struct.html"));
  EXPECT_EQ(review.at("trame_url"), Value("http://127.0.0.1:" + std::to_string(viewer) + "/"));

  // The audit log holds the coupled skill's exact command lists after the two meshes' four.
  const auto logged = json_lines(read_file(dir.str() + "/.skyloft/commands.jsonl"));
  ASSERT_EQ(logged.size(), 7u);
  // The lambda returns each "commands" Value by copy.
  const auto commands = [&](std::size_t i) { return logged[i].as_map().at("commands"); };
  EXPECT_EQ(logged[4].as_map().at("skill"), Value("run-aero-struct-simulation"));
  EXPECT_EQ(commands(4),
            Value(texts({"python script_workflow_helpers.py prepare-wing-case --airfoil-profiles naca0012 naca0012 "
                         "--n-cst-coeffs 8 --solver-name DASimpleFoam --turbulence-model SpalartAllmaras "
                         "--case-dir ."})));
  // The copy is held in a named variable so that the list reference below stays valid. A reference
  // taken from the temporary would dangle.
  const Value chain_value = commands(5);
  const List& chain = chain_value.as_list();
  ASSERT_EQ(chain.size(), 8u);
  // The solver line is checked by its prefix and a later fragment because the cst coefficients
  // between them are not fixed here.
  const std::string solver = chain[0].as_text();
  EXPECT_TRUE(solver.starts_with("mpirun -np 1 python script_run_dafoam_aero_struct.py -task=run_model "
                                 "-angle_of_attack=3.0 -fixed_lift_coeff=-1.0 -mach_number=0.2 "
                                 "-solver_name=DASimpleFoam -turbulence_model=SpalartAllmaras "
                                 "-reynolds_number=5000000.0 -primal_min_iters=100 -primal_func_std_tol=1e-05 "
                                 "-primal_func_slope_tol=1e-05 -n_cst_coeffs=8 -cst_coeffs "))
      << solver;
  EXPECT_NE(solver.find(" -struct_material=aluminum -struct_panel_thickness=0.01 -struct_safety_factor=1.5 "
                        "-le_radius_constraint=0.7 -thickness_constraint=0.5 -volume_constraint=1.0 "
                        "-nlbgs_rel_tol=1e-06 -nlbgs_abs_tol=1e-08 -chords 1.0 1.0 -spans 3.0 -sweeps 0.0 "
                        "-dihedrals 0.0 -twists 0.0 > log_simulation.txt 2>&1"),
            std::string::npos)
      << solver;
  // The seven lines after the solver are compared exactly, and only the mv line may fail without
  // ending the chain.
  EXPECT_EQ(List(chain.begin() + 1, chain.end()),
            texts({"reconstructPar -withZero >> log_simulation.txt 2>&1",
                   "rm -rf processor* >> log_simulation.txt 2>&1", "rm -rf VTK >> log_simulation.txt 2>&1",
                   "foamToVTK -latestTime -patches '(wing sym)' -fields '(U p T rho nut)' -one-boundary >> "
                   "log_simulation.txt 2>&1",
                   "mv VTK/*/boundary.vtp VTK/ >> log_simulation.txt 2>&1 || true",
                   "f5tovtk scenario1_*.f5 >> log_simulation.txt 2>&1", "touch run_finished.pid"}));
  // The analysis list is exactly the one built by aero_struct_analysis_lines.
  EXPECT_EQ(commands(6), Value(aero_struct_analysis_lines()));

  // The gallery serves the page and its figures; the viewer lists the
  // structural result beside the flow surface.
  const auto page = host::http_get(gallery, "/aero_struct.html", 2000ms);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  const auto figure = host::http_get(gallery, "/plots/general_function_cd.png", 2000ms);
  ASSERT_TRUE(figure);
  EXPECT_EQ(figure->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const auto viewer_page = host::http_get(viewer, "/", 2000ms);
  ASSERT_TRUE(viewer_page);
  // The viewer lists both the flow surface and the structural result.
  EXPECT_NE(viewer_page->body.find("VTK/boundary.vtp"), std::string::npos);
  EXPECT_NE(viewer_page->body.find("scenario1_000.vtk"), std::string::npos);
}

// Without the wingbox mesh the coupled skill stops at its first review.
TEST_F(EndToEnd, WithoutTheWingboxThePrerequisiteReviewFails) {
  expect_all_pass(run("generate-cfd-mesh"), "generate-cfd-mesh");
  const Outcome coupled = run("run-aero-struct-simulation");
  // Exit status 1 with a single record, whose note gives the full path of the missing wingbox.bdf.
  EXPECT_EQ(coupled.status, 1) << coupled.err;
  const auto records = json_lines(coupled.out);
  ASSERT_EQ(records.size(), 1u) << coupled.out;
  EXPECT_EQ(records[0].as_map().at("note"),
            Value("Required mesh or FEA files are missing: ['" + dir.str() + "/wingbox.bdf']"));
}

}  // namespace
}  // namespace skyloft::testing
