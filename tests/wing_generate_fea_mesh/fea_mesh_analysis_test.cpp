/*
 * Checks the FEA mesh skill's analyze phase and the review of its results, using the FeaMeshTest
 * fixture's recording host and case directory. analyze runs two fixed shell lines in the
 * foreground, then launches the gallery with the wingbox figure and the trame viewer with a
 * surface file plus wingbox.bdf. review_analyze fails with a note, asking no viewer, when the
 * summary or figure is missing or the summary lacks either mesh file. Otherwise it asks the
 * gallery, then the viewer, and reads the rib and spar counts. Wrongly shaped summaries raise
 * TypeError and unparsable ones JSONDecodeError.
 */
#include <gtest/gtest.h>

#include "fea_mesh_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::wing::test {
namespace {

// outputs lists both mesh files review_analyze requires, plus the log.
const char* const kSummary = R"({"outputs": ["wingbox.bdf", "wingbox.dat", "log_fea_mesh.txt"], "n_nodes": 412})";
const char* const kFigure = "plots/wingbox_mesh_view_3d.png";

class FeaAnalyzeTest : public FeaMeshTest {
 protected:
  FeaAnalyzeTest() { skill.inputs = Map{}; }  // analyze reads no input

  // Returns the file list handed to the trame viewer, recording a failure unless it was launched
  // exactly once.
  List viewer_files() const {
    const auto calls = host.calls_to("_launch_trame_view");
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? List{} : calls[0].positional.at(0).as_list();
  }
};

TEST_F(FeaAnalyzeTest, TwoFixedLinesThenGalleryAndViewer) {
  dir.write("VTK/boundary.vtp");
  skill.analyze();
  EXPECT_EQ(host_calls(),
            (std::vector<std::string>{"_execute_commands", "_launch_html_gallery", "_launch_trame_view"}));
  // The second line writes fea_mesh_analysis.json, the summary review_analyze reads. Plot output
  // goes to log_fea_mesh_plot.txt, the same name the gallery gets as its plot log.
  const auto run = host.calls_to("_execute_commands").at(0);
  EXPECT_EQ(run.positional,
            (List{Value(List{Value("python script_plot_results.py -mode wing_plot_wingbox_mesh -case_dir . "
                                   "-camera_scale 0.9 > log_fea_mesh_plot.txt 2>&1"),
                             Value("python script_workflow_helpers.py write-fea-mesh-analysis --analysis-file "
                                   "fea_mesh_analysis.json")})}));
  EXPECT_EQ(run.keywords,
            (Map{{"run_mode", Value("Direct")}, {"detached", Value(false)}, {"phase", Value("analyze")}}));
  const auto gallery = host.calls_to("_launch_html_gallery").at(0);
  EXPECT_EQ(gallery.positional, (List{Value("fea_mesh.html"), Value(List{Value(kFigure)})}));
  EXPECT_EQ(gallery.keywords, (Map{{"port", Value(8001)},
                                   {"plot_log_filename", Value("log_fea_mesh_plot.txt")},
                                   {"server_log_filename", Value("log_html.txt")}}));
  const auto viewer = host.calls_to("_launch_trame_view").at(0);
  EXPECT_EQ(viewer.positional, (List{Value(List{Value("VTK/boundary.vtp"), Value("wingbox.bdf")})}));
  EXPECT_EQ(viewer.keywords, (Map{{"port", Value(8002)}, {"server_log_filename", Value("log_trame.txt")}}));
}

TEST_F(FeaAnalyzeTest, WithoutTheBoundaryFileTheViewerShowsTheTriSurface) {
  skill.analyze();
  // Without VTK/boundary.vtp, the viewer gets constant/triSurface/wing.stl, even though that file
  // does not exist here.
  EXPECT_EQ(viewer_files(), (List{Value("constant/triSurface/wing.stl"), Value("wingbox.bdf")}));
}

TEST_F(FeaAnalyzeTest, ABoundaryDirectoryDoesNotCount) {
  // A directory at the boundary path is not a file, so the tri-surface is chosen.
  dir.mkdir("VTK/boundary.vtp");
  dir.write("constant/triSurface/wing.stl");
  skill.analyze();
  EXPECT_EQ(viewer_files(), (List{Value("constant/triSurface/wing.stl"), Value("wingbox.bdf")}));
}

TEST_F(FeaAnalyzeTest, TheSurfaceIsChosenOnceTheGalleryHasStarted) {
  // The boundary file appears only during the gallery launch. The viewer receiving it shows that
  // the surface is chosen after that call, not before.
  host.on("_launch_html_gallery", [this](const CallArgs&) -> Value {
    dir.write("VTK/boundary.vtp");
    return Value(List{Value(true), Value("http://127.0.0.1:8001/fea_mesh.html")});
  });
  skill.analyze();
  EXPECT_EQ(viewer_files(), (List{Value("VTK/boundary.vtp"), Value("wingbox.bdf")}));
}

TEST_F(FeaAnalyzeTest, AHostFailureStopsBeforeTheServers) {
  // A throwing shell run propagates out of analyze, and neither server is launched.
  host.on("_execute_commands", [](const CallArgs&) -> Value { throw Error("shell failed"); });
  EXPECT_THROW(skill.analyze(), Error);
  EXPECT_EQ(host_calls(), std::vector<std::string>{"_execute_commands"});
}

class FeaReviewAnalyzeTest : public FeaMeshTest {
 protected:
  void write_case(const std::string& summary = kSummary) {
    dir.write("fea_mesh_analysis.json", summary);
    dir.write(kFigure, "png");
  }

  // A failed review must equal the fail record and make no host call at all.
  void expect_fail(const std::string& note) {
    EXPECT_EQ(skill.review_analyze(), fail_with("review_analyze", note));
    EXPECT_TRUE(host_calls().empty());  // neither viewer is asked
  }
};

// n_ribs 10 and n_spars 2 are the counts the fixture leaves in the inputs. plots joins the figure
// to the case folder, and both addresses come from the recording host's unset answers.
TEST_F(FeaReviewAnalyzeTest, PassRecordHasEightKeysInOrder) {
  write_case();
  const Value expected(Map{
      {"phase", Value("review_analyze")},
      {"skill", Value("generate-fea-mesh")},
      {"status", Value("pass")},
      {"n_ribs", Value(10)},
      {"n_spars", Value(2)},
      {"plots", Value(List{Value(folder() + "/" + kFigure)})},
      {"html_url", Value("http://127.0.0.1:8001/fea_mesh.html")},
      {"trame_url", Value("http://127.0.0.1:8002/")},
  });
  EXPECT_EQ(skill.review_analyze(), expected);
  EXPECT_EQ(host_calls(), (std::vector<std::string>{"_review_html_gallery", "_review_trame_view"}));
  const auto gallery = host.calls_to("_review_html_gallery").at(0);
  EXPECT_EQ(gallery.positional, (List{Value("fea_mesh.html")}));
  EXPECT_EQ(gallery.keywords, (Map{{"port", Value(8001)}}));
  const auto viewer = host.calls_to("_review_trame_view").at(0);
  EXPECT_TRUE(viewer.positional.empty());
  EXPECT_EQ(viewer.keywords, (Map{{"port", Value(8002)}}));
}

TEST_F(FeaReviewAnalyzeTest, CountsAreReportedAsWholeNumbers) {
  write_case();
  // A float 10.0 and the text "3" are both reported as integers.
  skill.inputs.set("n_ribs", Value(10.0));
  skill.inputs.set("n_spars", Value("3"));
  const Map record = skill.review_analyze().as_map();
  EXPECT_EQ(record.at("n_ribs"), Value(10));
  EXPECT_EQ(record.at("n_spars"), Value(3));
}

TEST_F(FeaReviewAnalyzeTest, TrailingSlashCaseDirNamesTheFigureFromPlots) {
  // With a trailing slash, the figure is reported as its case-relative path alone.
  skill.case_dir = dir.str() + "/";
  write_case();
  EXPECT_EQ(skill.review_analyze().as_map().at("plots"), Value(List{Value(kFigure)}));
}

TEST_F(FeaReviewAnalyzeTest, MissingSummaryFails) {
  dir.write(kFigure);
  expect_fail("fea_mesh_analysis.json was not found after the analyze phase.");
  // A directory with the summary's name counts as missing, just like no entry.
  dir.mkdir("fea_mesh_analysis.json");
  expect_fail("fea_mesh_analysis.json was not found after the analyze phase.");
}

TEST_F(FeaReviewAnalyzeTest, MissingFigureFailsWithoutPlots) {
  dir.write("fea_mesh_analysis.json", kSummary);
  const std::string note =
      "Expected wingbox mesh plot was not found after the analyze phase. Check log_fea_mesh_plot.txt for details.";
  expect_fail(note);
  dir.mkdir(kFigure);
  expect_fail(note);
}

// The note prints a list in bracket form with quoted items and a text as it stands.
struct OutputsCase {
  const char* label;
  const char* summary;
  const char* found;  // nullptr: the check passes
};

class FeaOutputsTest : public FeaReviewAnalyzeTest, public ::testing::WithParamInterface<OutputsCase> {};

TEST_P(FeaOutputsTest, BothMeshFilesMustBeListed) {
  write_case(GetParam().summary);
  if (GetParam().found == nullptr) {
    EXPECT_EQ(skill.review_analyze().as_map().at("status"), Value("pass"));
  } else {
    expect_fail(std::string("FEA mesh analysis is missing required outputs. Found: ") + GetParam().found);
  }
}

// Order, repeats, extra entries and an object's keys all pass, but entries must match the bare
// names exactly. With a repeated key the last one counts, NaN elsewhere is allowed, and a summary
// whose first entry holds undecodable bytes still passes.
INSTANTIATE_TEST_SUITE_P(
    Summaries, FeaOutputsTest,
    ::testing::Values(
        OutputsCase{"any_order_repeats_and_extras",
                    R"({"outputs": ["x", "wingbox.dat", 7, null, "wingbox.bdf", "wingbox.dat"]})", nullptr},
        OutputsCase{"object_tested_by_keys", R"({"outputs": {"wingbox.bdf": 1, "wingbox.dat": null}})", nullptr},
        OutputsCase{"one_missing", R"({"outputs": ["wingbox.bdf"]})", "['wingbox.bdf']"},
        OutputsCase{"absent_key", R"({"n_nodes": 3})", "[]"},
        OutputsCase{"case_relative_paths_only", R"({"outputs": ["./wingbox.bdf", "wingbox.dat"]})",
                    "['./wingbox.bdf', 'wingbox.dat']"},
        OutputsCase{"a_text_not_a_list", R"({"outputs": "wingbox.bdf wingbox.dat"})", "wingbox.bdf wingbox.dat"},
        OutputsCase{"last_repeated_key_counts",
                    R"({"outputs": ["wingbox.bdf", "wingbox.dat"], "outputs": ["wingbox.dat"]})", "['wingbox.dat']"},
        OutputsCase{"undecodable_bytes_dropped", "{\"outputs\": [\"wingbox.\xff\x62\x64\x66\", \"wingbox.dat\"]}",
                    nullptr},
        OutputsCase{"non_finite_numbers_accepted", R"({"outputs": ["wingbox.bdf", "wingbox.dat"], "x": NaN})",
                    nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FeaReviewAnalyzeTest, SummariesThatCannotBeReadAreErrors) {
  // Valid JSON of the wrong shape raises TypeError: a null or a number as outputs, a nested list
  // inside it, or a top-level list. Truncated text, or bytes before the opening brace, raise
  // JSONDecodeError. In either case no viewer is asked.
  const struct {
    const char* summary;
    bool decode_error;
  } cases[] = {
      {R"({"outputs": null})", false},
      {R"({"outputs": 2})", false},
      {R"({"outputs": ["wingbox.bdf", ["wingbox.dat"]]})", false},
      {R"(["wingbox.bdf", "wingbox.dat"])", false},
      {"{\"outputs\": [", true},
      {"\xEF\xBB\xBF{\"outputs\": [\"wingbox.bdf\", \"wingbox.dat\"]}", true},
  };
  for (const auto& c : cases) {
    write_case(c.summary);
    if (c.decode_error) {
      EXPECT_THROW(skill.review_analyze(), JSONDecodeError) << c.summary;
    } else {
      EXPECT_THROW(skill.review_analyze(), TypeError) << c.summary;
    }
    EXPECT_TRUE(host_calls().empty()) << c.summary;
  }
}

TEST_F(FeaReviewAnalyzeTest, ViewerAnswersThatAreNotPairsAreErrors) {
  write_case();
  // A three-element gallery answer is a ValueError; so is a one-element trame answer after a valid
  // gallery answer.
  host.returns("_review_html_gallery", Value(List{Value(true), Value("a"), Value("b")}));
  EXPECT_THROW(skill.review_analyze(), ValueError);
  host.returns("_review_html_gallery", Value(List{Value(false), Value()}));
  host.returns("_review_trame_view", Value(List{Value(true)}));
  EXPECT_THROW(skill.review_analyze(), ValueError);
}

TEST_F(FeaReviewAnalyzeTest, AddressesAreCopiedWhateverTheServerState) {
  write_case();
  // A stopped gallery with a null address still yields a pass, with html_url null.
  host.returns("_review_html_gallery", Value(List{Value(false), Value()}));
  const Map record = skill.review_analyze().as_map();
  EXPECT_TRUE(record.at("html_url").is_null());
  EXPECT_EQ(record.at("status"), Value("pass"));
}

TEST_F(FeaReviewAnalyzeTest, BadCountsRaiseOnlyAfterBothViewersWereAsked) {
  write_case();
  // Counts are read after the viewer queries: the text "two" throws ConversionError once both
  // viewers were asked, and a removed n_ribs throws KeyError.
  skill.inputs.set("n_spars", Value("two"));
  EXPECT_THROW(skill.review_analyze(), ConversionError);
  EXPECT_EQ(host_calls(), (std::vector<std::string>{"_review_html_gallery", "_review_trame_view"}));
  skill.inputs.erase("n_ribs");
  EXPECT_THROW(skill.review_analyze(), KeyError);
}

}  // namespace
}  // namespace skyloft::wing::test
