// The wingbox mesh from a shell: `skyloft run generate-fea-mesh` on a case
// that generate-cfd-mesh meshed, with the stand-in toolchain, and the flow
// and geometry inputs passed on through it to the aero-structural skills.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "end_to_end_support.hpp"
#include "skyloft_host/http_client.hpp"

namespace skyloft::testing {
namespace {

using namespace std::chrono_literals;

std::string fea_mesh_line(const std::string& n_ribs, const std::string& wingbox_span) {
  return "python script_generate_fea_mesh.py -n_ribs=" + n_ribs + " -n_spars=2 -total_elements_target=3000 " +
         "-wingbox_span=" + wingbox_span + " -wingbox_chord_start=0.2 -wingbox_chord_end=0.8 > log_fea_mesh.txt 2>&1";
}

// The command lists that generate-fea-mesh handed to the host, in order.
std::vector<Value> fea_command_lists(const std::string& case_dir) {
  std::vector<Value> out;
  for (const Value& entry : json_lines(read_file(case_dir + "/.skyloft/commands.jsonl"))) {
    if (entry.as_map().at("skill") == Value("generate-fea-mesh")) out.push_back(entry);
  }
  return out;
}

// The inputs the host kept for a skill in the case directory.
Map kept_inputs(const std::string& case_dir, const std::string& skill) {
  return parse_json(read_file(case_dir + "/.skyloft/inputs/" + skill + ".json")).as_map();
}

const List kRelayed = texts({"mach_number", "reynolds_number", "airfoil_profiles", "chords", "sweeps", "dihedrals",
                             "spans", "twists"});

TEST_F(EndToEnd, WingboxMeshAfterTheCfdMeshWithTheStandIn) {
  expect_all_pass(run("generate-cfd-mesh", {"--input", "mach_number=0.5", "--input", "chords=[1.2, 0.8]"}),
                  "generate-cfd-mesh");
  const Outcome fea = run("generate-fea-mesh");
  expect_all_pass(fea, "generate-fea-mesh");

  const std::string folder = dir.path().filename().string();
  EXPECT_EQ(json_lines(fea.out).back(),
            Value(Map{{"phase", Value("review_analyze")},
                      {"skill", Value("generate-fea-mesh")},
                      {"status", Value("pass")},
                      {"n_ribs", Value(10)},
                      {"n_spars", Value(2)},
                      {"plots", Value(List{Value(folder + "/plots/wingbox_mesh_view_3d.png")})},
                      {"html_url", Value("http://127.0.0.1:" + std::to_string(gallery) + "/fea_mesh.html")},
                      {"trame_url", Value("http://127.0.0.1:" + std::to_string(viewer) + "/")}}));

  const auto logged = fea_command_lists(dir.str());
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].as_map().at("phase"), Value("run"));
  EXPECT_EQ(logged[0].as_map().at("commands"), Value(texts({fea_mesh_line("10", "0.95"), "touch run_finished.pid"})));
  EXPECT_EQ(logged[1].as_map().at("phase"), Value("analyze"));
  EXPECT_EQ(logged[1].as_map().at("commands"),
            Value(texts({"python script_plot_results.py -mode wing_plot_wingbox_mesh -case_dir . -camera_scale 0.9 > "
                         "log_fea_mesh_plot.txt 2>&1",
                         "python script_workflow_helpers.py write-fea-mesh-analysis --analysis-file "
                         "fea_mesh_analysis.json"})));

  // Both pages stay served; the viewer shows the CFD boundary and the wingbox.
  for (const char* path : {"/fea_mesh.html", "/mesh.html"}) {
    const auto answer = host::http_get(gallery, path, 2000ms);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path;
  }
  const auto figure = host::http_get(gallery, "/plots/wingbox_mesh_view_3d.png", 2000ms);
  ASSERT_TRUE(figure);
  EXPECT_EQ(figure->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const auto viewer_page = host::http_get(viewer, "/", 2000ms);
  ASSERT_TRUE(viewer_page);
  EXPECT_NE(viewer_page->body.find("VTK/boundary.vtp"), std::string::npos);
  EXPECT_NE(viewer_page->body.find("wingbox.bdf"), std::string::npos);

  // The CFD mesh inputs reached this skill, and reach the aero-structural
  // simulation through it: two prerequisite links.  Whatever that phase
  // answers, the host keeps the inputs it resolved for it.
  const Map fea_inputs = kept_inputs(dir.str(), "generate-fea-mesh").at("inputs").as_map();
  EXPECT_EQ(fea_inputs.at("mach_number"), Value(0.5));
  EXPECT_EQ(fea_inputs.at("chords"), Value(List{Value(1.2), Value(0.8)}));
  EXPECT_EQ(kept_inputs(dir.str(), "generate-fea-mesh").at("inherited"), Value(kRelayed));
  run_skyloft({"phase", "run-aero-struct-simulation", "review_prepare", "--case-dir", dir.str()});
  const Map coupled = kept_inputs(dir.str(), "run-aero-struct-simulation");
  EXPECT_EQ(coupled.at("inputs").as_map().at("mach_number"), Value(0.5));
  EXPECT_EQ(coupled.at("inputs").as_map().at("chords"), Value(List{Value(1.2), Value(0.8)}));
  EXPECT_EQ(coupled.at("inputs").as_map().at("twists"), Value(List{Value(0.0)}));
  for (const Value& name : kRelayed) {
    const List& inherited = coupled.at("inherited").as_list();
    EXPECT_NE(std::find(inherited.begin(), inherited.end(), name), inherited.end()) << name.as_text();
  }

  // A second run with other wingbox values replaces the first one's marker
  // and mesh, and reports its own counts.
  const Outcome again = run("generate-fea-mesh", {"--input", "n_ribs=6.0", "--input", "wingbox_span=1"});
  expect_all_pass(again, "generate-fea-mesh");
  EXPECT_EQ(json_lines(again.out).back().as_map().at("n_ribs"), Value(6));
  const auto relogged = fea_command_lists(dir.str());
  ASSERT_EQ(relogged.size(), 4u);
  EXPECT_EQ(relogged[2].as_map().at("commands"), Value(texts({fea_mesh_line("6", "1.0"), "touch run_finished.pid"})));
  EXPECT_NE(read_file(dir.str() + "/wingbox.bdf").find("n_ribs=6"), std::string::npos);
}

TEST_F(EndToEnd, WingboxMeshWithoutTheCfdMeshStopsAtItsFirstReview) {
  const Outcome o = run("generate-fea-mesh");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(json_lines(o.out),
            std::vector<Value>{Value(Map{{"phase", Value("review_prepare")},
                                         {"skill", Value("generate-fea-mesh")},
                                         {"status", Value("fail")},
                                         {"note", Value("Required STL surface file is missing: " + dir.str() +
                                                        "/wing.stl. Run generate-cfd-mesh first.")}})});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "wingbox.bdf"));
}

}  // namespace
}  // namespace skyloft::testing
