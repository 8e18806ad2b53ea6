// The optimizations from a shell: `skyloft run run-aero-optimization` after
// generate-cfd-mesh, and `skyloft run run-aero-struct-optimization` after
// the CFD and FEA meshes, each on one case directory, with the stand-in
// toolchain.

#include <chrono>

#include "skyloft_host/http_client.hpp"
#include "end_to_end_support.hpp"

namespace skyloft::testing {
namespace {

using namespace std::chrono_literals;

// Adds no members; it only groups these tests under their own name while reusing the EndToEnd
// setup.
class OptimizationStudy : public EndToEnd {};

TEST_F(OptimizationStudy, MeshThenAerodynamicOptimization) {
  expect_all_pass(run("generate-cfd-mesh"), "generate-cfd-mesh");
  const auto records = expect_all_pass(run("run-aero-optimization"), "run-aero-optimization");
  ASSERT_EQ(records.size(), 3u);
  const Map& review = records.back().as_map();
  // The review's key count is fixed, so adding or dropping a key fails this check.
  EXPECT_EQ(review.size(), 25u);
  EXPECT_EQ(review.at("optimizer"), Value("SLSQP"));
  EXPECT_GT(review.at("major_iterations").as_int(), 0);
  EXPECT_EQ(review.at("html_url"), Value(gallery_address("optimization.html")));
  EXPECT_EQ(review.at("trame_url"), Value(viewer_address()));

  const auto logged = logged_commands();
  // Five lists: the mesh skill's two, then the optimization's prepare, chain and analysis, with
  // the chain at index 3.
  ASSERT_EQ(logged.size(), 5u);
  const List& chain = logged[3].as_map().at("commands").as_list();
  ASSERT_EQ(chain.size(), 5u);
  // rfind(prefix, 0) equal to 0 means the line starts with the prefix.
  EXPECT_EQ(chain[0].as_text().rfind("mpirun -np 1 python script_run_dafoam.py -task=run_driver -optimizer=SLSQP "
                                     "-angle_of_attack=2.0 -mach_number=0.2 -solver_name=DASimpleFoam ",
                                     0),
            0u)
      << chain[0].as_text();
  EXPECT_NE(chain[0].as_text().find(" -n_cst_coeffs=8 -active_design_vars aoa twist shape -cst_coeffs "),
            std::string::npos);
  EXPECT_EQ(chain[3], Value("python script_workflow_helpers.py export-optimization-boundary-vtks --case-dir . >> "
                            "log_optimization.txt 2>&1"));
  const List& analysis = logged[4].as_map().at("commands").as_list();
  ASSERT_EQ(analysis.size(), 7u);
  // The final analysis line writes the metrics that the review reports.
  EXPECT_EQ(analysis[6], Value("python script_workflow_helpers.py write-optimization-analysis --log-file "
                               "opt_SLSQP.txt --hist-file OptView.hst --scaling-report-file "
                               "reports/script_run_dafoam/driver_scaling_report.html --n-cst-coeffs 8 --n-sections 2 "
                               "--output-file optimization_analysis_metrics.json"));

  const auto page = host::http_get(gallery, "/optimization.html", 2000ms);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  const auto viewer_page = host::http_get(viewer, "/", 2000ms);
  ASSERT_TRUE(viewer_page);
  // The viewer lists the optimized boundary exported by the chain's fourth line.
  EXPECT_NE(viewer_page->body.find("VTK/boundary_optimized.vtp"), std::string::npos);
}

TEST_F(OptimizationStudy, MeshesThenAeroStructuralOptimization) {
  expect_all_pass(run("generate-cfd-mesh"), "generate-cfd-mesh");
  expect_all_pass(run("generate-fea-mesh"), "generate-fea-mesh");

  const auto records = expect_all_pass(run("run-aero-struct-optimization"), "run-aero-struct-optimization");
  ASSERT_EQ(records.size(), 3u);
  const Map& review = records.back().as_map();
  EXPECT_EQ(review.size(), 25u);
  EXPECT_EQ(review.at("html_url"), Value(gallery_address("aero_struct_optimization.html")));

  const auto logged = logged_commands();
  // Seven lists: four from the two mesh skills, then three from the optimization, with the chain
  // at index 5.
  ASSERT_EQ(logged.size(), 7u);
  const List& chain = logged[5].as_map().at("commands").as_list();
  ASSERT_EQ(chain.size(), 7u);
  EXPECT_EQ(chain[0].as_text().rfind("mpirun -np 1 python script_run_dafoam_aero_struct.py -task=run_driver "
                                     "-optimizer=SLSQP -lift_constraint=0.5 -angle_of_attack=3.0 ",
                                     0),
            0u)
      << chain[0].as_text();
  EXPECT_NE(chain[0].as_text().find(" -struct_material=aluminum -struct_panel_thickness=0.003 "
                                    "-struct_safety_factor=1.5 "),
            std::string::npos);
  EXPECT_EQ(chain[4], Value("f5tovtk scenario1_*.f5 >> log_optimization.txt 2>&1"));
  // The chain leaves both structure files in the case directory, and neither is empty.
  for (const char* structure : {"structure_baseline.vtk", "structure_optimized.vtk"}) {
    EXPECT_FALSE(read_file(dir.str() + "/" + structure).empty()) << structure;
  }
  const auto viewer_page = host::http_get(viewer, "/", 2000ms);
  ASSERT_TRUE(viewer_page);
  // The optimized structure is listed in the viewer.
  EXPECT_NE(viewer_page->body.find("structure_optimized.vtk"), std::string::npos);
}

}  // namespace
}  // namespace skyloft::testing
