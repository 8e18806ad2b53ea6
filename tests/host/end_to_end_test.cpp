// A wing study from a shell: `skyloft run` of generate-cfd-mesh and then of
// run-aero-simulation on one case directory, with the stand-in toolchain.

#include <gtest/gtest.h>

#include "default_wing_plot_lines.hpp"
#include "end_to_end_support.hpp"
#include "skyloft/float_text.hpp"
#include "skyloft_host/host_functions.hpp"
#include "skyloft_host/http_client.hpp"

namespace skyloft::testing {
namespace {

using namespace std::chrono_literals;

// The analysis lines of run-aero-simulation for the default wing.
List aero_analysis_lines() {
  // The expected analysis list is the default wing's plotting lines for log_plot_cfd.txt, with the
  // metrics writer for log_simulation.txt added as the last line.
  List lines = default_wing_plot_lines("log_plot_cfd.txt");
  lines.emplace_back(
      "python script_workflow_helpers.py write-cfd-analysis --log-file log_simulation.txt --output-file "
      "cfd_analysis_metrics.json");
  return lines;
}

// The mesh skill runs first because the simulation uses its mesh. The audit log then holds five
// entries: mesh run and analyze, then simulation prepare, run and analyze; the mesh skill logs no
// prepare.
TEST_F(EndToEnd, MeshThenAerodynamicSimulationWithTheStandIn) {
  expect_all_pass(run("generate-cfd-mesh"), "generate-cfd-mesh");
  const Outcome aero = run("run-aero-simulation");
  expect_all_pass(aero, "run-aero-simulation");

  // The last record is the analyze review, which carries the gallery page and viewer addresses on
  // this test's own ports.
  const Value last = json_lines(aero.out).back();
  const std::string page = "http://127.0.0.1:" + std::to_string(gallery) + "/cfd.html";
  EXPECT_EQ(last.as_map().at("html_url"), Value(page));
  EXPECT_EQ(last.as_map().at("trame_url"), Value("http://127.0.0.1:" + std::to_string(viewer) + "/"));

  // The audit log holds the exact command lists, in the order they ran.
  const auto logged = json_lines(read_file(dir.str() + "/.skyloft/commands.jsonl"));
  // ASSERT stops the test here, so the lambdas below never index past the end of `logged`.
  ASSERT_EQ(logged.size(), 5u);
  const auto commands = [&](std::size_t i) { return logged[i].as_map().at("commands"); };
  const auto phase = [&](std::size_t i) { return logged[i].as_map().at("phase"); };
  EXPECT_EQ(phase(0), Value("run"));
  // The mesh generator starts log_mesh.txt with '>' and every later step appends with '>>'. The
  // final `touch run_finished.pid` marks the end of the run.
  EXPECT_EQ(commands(0),
            Value(texts({"python script_generate_mesh.py -airfoil_profiles naca0012 naca0012 -chords 1.0 1.0 -spans "
                         "3.0 -sweeps 0.0 -dihedrals 0.0 -twists 0.0 -surf_mesh_cells=4000 -blunt_te=0.002 "
                         "-trailing_edge_shape=round -tip_cluster=0.05 -le_cluster=0.002 -te_cluster=0.005 "
                         "-farfield_scale=20.0 -n_layers=50 -d0=0.0003 -y_plus=50.0 -mach_number=0.2 "
                         "-reynolds_number=5000000.0 -hyperbolic_sweeps=50 -neighbor_rings=2 -sym_axis=y "
                         "-sym_decay=0.5 > log_mesh.txt 2>&1",
                         "createPatch -overwrite >> log_mesh.txt 2>&1", "renumberMesh -overwrite >> log_mesh.txt 2>&1",
                         "rm -rf VTK >> log_mesh.txt 2>&1",
                         "foamToVTK -latestTime -patches '(wing sym)' -one-boundary >> log_mesh.txt 2>&1",
                         "mv VTK/*/boundary.vtp VTK/ >> log_mesh.txt 2>&1 || true", "touch run_finished.pid"})));
  EXPECT_EQ(phase(1), Value("analyze"));
  // Through `|| exit 200`, a failed checkMesh ends the analysis with exit status 200 before the
  // plotting runs.
  EXPECT_EQ(commands(1),
            Value(texts({"checkMesh >> log_mesh.txt 2>&1 || exit 200",
                         "python script_plot_results.py -mode wing_plot_mesh -case_dir . -mesh_file VTK/boundary.vtp "
                         "-geometry_file wing.stl -camera_scale 0.9 > log_mesh_plot.txt 2>&1",
                         "python script_workflow_helpers.py write-mesh-analysis --log-file log_mesh.txt "
                         "--metrics-file mesh_analysis_metrics.json --analysis-file mesh_analysis.json"})));
  EXPECT_EQ(phase(2), Value("prepare"));
  EXPECT_EQ(commands(2),
            Value(texts({"python script_workflow_helpers.py prepare-wing-case --airfoil-profiles naca0012 naca0012 "
                         "--n-cst-coeffs 8 --solver-name DASimpleFoam --turbulence-model SpalartAllmaras "
                         "--case-dir ."})));
  EXPECT_EQ(phase(3), Value("run"));
  // The returned Value is kept in a named variable because `as_list` hands out a reference into
  // it, which would dangle on a temporary.
  const Value chain_value = commands(3);
  const List& chain = chain_value.as_list();
  ASSERT_EQ(chain.size(), 7u);
  // `rfind(prefix, 0) == 0` tests that the text starts with the prefix. The options between this
  // start and the geometry tail are left unchecked.
  EXPECT_EQ(chain[0].as_text().rfind("mpirun -np 1 python script_run_dafoam.py -task=run_model -angle_of_attack=2.0 "
                                     "-fixed_lift_coeff=-1.0 -mach_number=0.2 -solver_name=DASimpleFoam ",
                                     0),
            0u)
      << chain[0].as_text();
  // The geometry options and the redirect to log_simulation.txt must form the end of the first
  // command.
  EXPECT_NE(chain[0].as_text().find(" -chords 1.0 1.0 -spans 3.0 -sweeps 0.0 -dihedrals 0.0 -twists 0.0 > "
                                    "log_simulation.txt 2>&1"),
            std::string::npos);
  // The six steps after the solver are compared exactly, in order.
  EXPECT_EQ(List(chain.begin() + 1, chain.end()),
            texts({"reconstructPar -withZero >> log_simulation.txt 2>&1",
                   "rm -rf processor* >> log_simulation.txt 2>&1", "rm -rf VTK >> log_simulation.txt 2>&1",
                   "foamToVTK -latestTime -patches '(wing sym)' -fields '(U p T rho nut)' -one-boundary >> "
                   "log_simulation.txt 2>&1",
                   "mv VTK/*/boundary.vtp VTK/ >> log_simulation.txt 2>&1 || true", "touch run_finished.pid"}));
  EXPECT_EQ(phase(4), Value("analyze"));
  EXPECT_EQ(commands(4), Value(aero_analysis_lines()));

  // The gallery answers over HTTP on its port, for both skills' pages.
  for (const char* path : {"/cfd.html", "/mesh.html"}) {
    // The answer is checked for presence before use, since the request can fail within its 2000 ms
    // limit.
    const auto answer = host::http_get(gallery, path, 2000ms);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path;
  }
  const auto figure = host::http_get(gallery, "/plots/wing_pressure_profile_eta050.png", 2000ms);
  ASSERT_TRUE(figure);
  EXPECT_EQ(figure->status, 200);
  // The figure must begin with the eight-byte PNG file signature, so the gallery served the image
  // and not an error page.
  EXPECT_EQ(figure->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const auto viewer_page = host::http_get(viewer, "/", 2000ms);
  ASSERT_TRUE(viewer_page);
  // The viewer page names the boundary file that the run moved into VTK/.
  EXPECT_NE(viewer_page->body.find("VTK/boundary.vtp"), std::string::npos);
}

}  // namespace
}  // namespace skyloft::testing
