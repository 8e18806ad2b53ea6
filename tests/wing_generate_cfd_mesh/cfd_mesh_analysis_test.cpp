/*
 * Tests two phases of the CFD mesh skill on a recording host. analyze hands three fixed shell
 * lines to _execute_commands in one call, then starts the figure gallery and the viewer.
 * review_analyze reads the two JSON documents that analyze leaves in the case directory and checks
 * the required outputs. It then asks the host for the gallery and viewer addresses, has the host
 * grade the metrics, and builds an ordered record. The cases pin down the record's keys and order,
 * which problems give a fail record and which throw, and how unusual JSON values pass through.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cfd_mesh_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::wing::test {
namespace {

// The four mesh figures in the order analyze hands them to the gallery; review_analyze lists the
// ones present in this same order.
const List kMeshFigures{Value("plots/wing_mesh_view_z.png"), Value("plots/wing_mesh_view_y.png"),
                        Value("plots/wing_mesh_view_x.png"), Value("plots/wing_mesh_view_3d.png")};

// Seven keys including mesh_ok; the record copies the six numeric ones, while the host's grader
// receives all seven.
const char* const kMetrics =
    R"({"n_cells": 200400, "max_nonorthogonality": 62.5, "avg_nonorthogonality": 8.25,
        "severe_nonorthogonal_faces": 0, "max_skewness": 1.5, "max_aspect_ratio": 950.0, "mesh_ok": true})";
// Lists both outputs the review requires, plus one extra that is ignored.
const char* const kSummary = R"({"outputs": ["constant/polyMesh", "VTK/boundary.vtp", "wing.stl"]})";

TEST_F(CfdMeshTest, AnalyzeRunsThreeFixedLinesThenStartsGalleryAndViewer) {
  // Emptying inputs and settings shows that analyze depends on neither.
  skill.inputs = Map{};  // analyze reads no input and no setting
  skill.adv_params = Map{};
  skill.analyze();
  // The record still begins with the skill's construction hook; after it come exactly one command
  // run and the two launches, in that order.
  EXPECT_EQ(host.call_names(), (std::vector<std::string>{"BaseSkill.__init__", "_execute_commands",
                                                         "_launch_html_gallery", "_launch_trame_view"}));
  const auto run = host.calls_to("_execute_commands").at(0);
  // All three lines go in one shell call. A failing checkMesh exits with 200, the plot script
  // renders the views, and the helper writes the metrics and summary documents that review_analyze
  // reads later.
  EXPECT_EQ(run.positional,
            (List{Value(List{
                Value("checkMesh >> log_mesh.txt 2>&1 || exit 200"),
                Value("python script_plot_results.py -mode wing_plot_mesh -case_dir . -mesh_file VTK/boundary.vtp "
                      "-geometry_file wing.stl -camera_scale 0.9 > log_mesh_plot.txt 2>&1"),
                Value("python script_workflow_helpers.py write-mesh-analysis --log-file log_mesh.txt "
                      "--metrics-file mesh_analysis_metrics.json --analysis-file mesh_analysis.json"),
            })}));
  // Runs directly and waits for completion instead of detaching, tagged with the analyze phase.
  EXPECT_EQ(run.keywords,
            (Map{{"run_mode", Value("Direct")}, {"detached", Value(false)}, {"phase", Value("analyze")}}));
  const auto gallery = host.calls_to("_launch_html_gallery").at(0);
  EXPECT_EQ(gallery.positional, (List{Value("mesh.html"), Value(kMeshFigures)}));
  EXPECT_EQ(gallery.keywords, (Map{{"port", Value(8001)},
                                   {"plot_log_filename", Value("log_mesh_plot.txt")},
                                   {"server_log_filename", Value("log_html.txt")}}));
  const auto viewer = host.calls_to("_launch_trame_view").at(0);
  EXPECT_EQ(viewer.positional, (List{Value(List{Value("VTK/boundary.vtp")})}));
  EXPECT_EQ(viewer.keywords, (Map{{"port", Value(8002)}, {"server_log_filename", Value("log_trame.txt")}}));
}

TEST_F(CfdMeshTest, AnalyzeStopsWhenTheHostFailsTheCommands) {
  // A throwing command run ends analyze before either server is launched.
  host.on("_execute_commands", [](const CallArgs&) -> Value { throw Error("shell failed"); });
  EXPECT_THROW(skill.analyze(), Error);
  EXPECT_TRUE(host.calls_to("_launch_html_gallery").empty());
}

class ReviewAnalyzeTest : public CfdMeshTest {
 protected:
  // By default the host grades the mesh as passing, so each case changes only what it tests.
  ReviewAnalyzeTest() {
    host.returns("_assess_mesh_quality", grade(Value("pass"), Value("Mesh quality is within bounds.")));
  }

  // Builds a host grade with the three keys review_analyze reads: status, checks and note.
  static Value grade(Value status, Value note) {
    return Value(Map{{"status", std::move(status)},
                     {"checks", Value(Map{{"max_nonorthogonality", Value("pass")}})},
                     {"note", std::move(note)}});
  }

  // The defaults are both valid: metrics with all seven keys and a summary listing both required
  // outputs.
  void write_documents(const std::string& metrics = kMetrics, const std::string& summary = kSummary) {
    dir.write("mesh_analysis_metrics.json", metrics);
    dir.write("mesh_analysis.json", summary);
  }

  // A fail record holds only four keys, with the note last, and neither the address queries nor
  // the grading were reached.
  Value expect_fail(const std::string& note) {
    const Value record = skill.review_analyze();
    EXPECT_EQ(record, Value(Map{{"phase", Value("review_analyze")},
                                {"skill", Value("generate-cfd-mesh")},
                                {"status", Value("fail")},
                                {"note", Value(note)}}));
    EXPECT_TRUE(host.calls_to("_review_html_gallery").empty());
    EXPECT_TRUE(host.calls_to("_assess_mesh_quality").empty());
    return record;
  }

  // The case folder's name, which prefixes each figure identifier in the record.
  std::string folder() const { return dir.path().filename().string(); }
};

TEST_F(ReviewAnalyzeTest, FullRecordInKeyOrder) {
  write_documents();
  dir.write("plots/wing_mesh_view_y.png");
  dir.write("plots/wing_mesh_view_x.png");
  const Value record = skill.review_analyze();
  // Key order is phase, skill, status, the six metrics, the host's checks, plots, then the two
  // addresses; there is no note because the grade passed.
  const Value expected(Map{
      {"phase", Value("review_analyze")},
      {"skill", Value("generate-cfd-mesh")},
      {"status", Value("pass")},
      {"n_cells", Value(200400)},
      {"max_nonorthogonality", Value(62.5)},
      {"avg_nonorthogonality", Value(8.25)},
      {"severe_nonorthogonal_faces", Value(0)},
      {"max_skewness", Value(1.5)},
      {"max_aspect_ratio", Value(950.0)},
      {"mesh_quality_checks", Value(Map{{"max_nonorthogonality", Value("pass")}})},
      {"plots", Value(List{Value(folder() + "/plots/wing_mesh_view_y.png"),
                           Value(folder() + "/plots/wing_mesh_view_x.png")})},
      {"html_url", Value("http://127.0.0.1:8001/mesh.html")},
      {"trame_url", Value("http://127.0.0.1:8002/")},
  });
  EXPECT_EQ(record, expected);
}

TEST_F(ReviewAnalyzeTest, AsksForAddressesBeforeTheHostGradesTheWholeDocument) {
  write_documents();
  skill.review_analyze();
  // Both addresses are requested before grading, and grading is the last host call.
  EXPECT_EQ(host.call_names(), (std::vector<std::string>{"BaseSkill.__init__", "_review_html_gallery",
                                                         "_review_trame_view", "_assess_mesh_quality"}));
  const auto gallery = host.calls_to("_review_html_gallery").at(0);
  EXPECT_EQ(gallery.positional, (List{Value("mesh.html")}));
  EXPECT_EQ(gallery.keywords, (Map{{"port", Value(8001)}}));
  EXPECT_EQ(host.calls_to("_review_trame_view").at(0).keywords, (Map{{"port", Value(8002)}}));
  const auto assess = host.calls_to("_assess_mesh_quality").at(0);
  ASSERT_EQ(assess.positional.size(), 1u);
  // mesh_ok is absent from the record but reaches the grader, so the host receives the metrics
  // document whole.
  EXPECT_EQ(assess.positional[0].as_map().at("mesh_ok"), Value(true));  // further keys reach the host
  EXPECT_EQ(assess.positional[0].as_map().size(), 7u);
  // The skill's advanced settings are handed over unchanged as the grading thresholds.
  EXPECT_EQ(assess.keywords, (Map{{"thresholds", Value(skill.adv_params)}}));
}

TEST_F(ReviewAnalyzeTest, BothDocumentsMissingNamesTheMetrics) {
  // When neither document exists, the metrics document is the one reported, so it is checked
  // first.
  expect_fail("mesh_analysis_metrics.json was not found after the analyze phase.");
}

TEST_F(ReviewAnalyzeTest, MetricsDirectoryIsNotADocument) {
  // A directory under the document's name counts as not found, so the check is for a regular file.
  dir.mkdir("mesh_analysis_metrics.json");
  dir.write("mesh_analysis.json", kSummary);
  expect_fail("mesh_analysis_metrics.json was not found after the analyze phase.");
}

TEST_F(ReviewAnalyzeTest, MissingSummaryFails) {
  dir.write("mesh_analysis_metrics.json", kMetrics);
  expect_fail("mesh_analysis.json was not found after the analyze phase.");
}

// The metrics document is parsed before the summary's presence is checked, so malformed metrics
// throws instead of giving a fail record.
TEST_F(ReviewAnalyzeTest, MalformedMetricsIsAnErrorEvenWithoutSummary) {
  dir.write("mesh_analysis_metrics.json", "{\"n_cells\": ");
  EXPECT_THROW(skill.review_analyze(), JSONDecodeError);
}

TEST_F(ReviewAnalyzeTest, UnreadableDocumentsAreErrors) {
  // An empty metrics file is not valid JSON and throws instead of failing.
  write_documents("", kSummary);
  EXPECT_THROW(skill.review_analyze(), JSONDecodeError);
  write_documents(kMetrics, "\xEF\xBB\xBF{\"outputs\": []}");  // a byte-order mark is not accepted
  EXPECT_THROW(skill.review_analyze(), JSONDecodeError);
}

// One summary case; found is the text expected after "Found:" in the failure note.
struct OutputsCase {
  const char* label;
  const char* summary;
  const char* found;  // nullptr: the test passes
};

class OutputsTest : public ReviewAnalyzeTest, public ::testing::WithParamInterface<OutputsCase> {};

TEST_P(OutputsTest, RequiredOutputsMustBeListed) {
  write_documents(kMetrics, GetParam().summary);
  if (GetParam().found == nullptr) {
    EXPECT_EQ(skill.review_analyze().as_map().at("status"), Value("pass"));
  } else {
    expect_fail(std::string("Mesh analysis is missing required outputs. Found: ") + GetParam().found);
  }
}

// Lists are tested by membership, ignoring order, repeats and non-text items, and objects are
// tested by their keys. A trailing slash makes a different path, and when a key repeats in the
// document the last one wins. The note shows the outputs value as read: lists in single-quoted
// list form, text as it stands, objects in brace form.
INSTANTIATE_TEST_SUITE_P(
    Summaries, OutputsTest,
    ::testing::Values(
        OutputsCase{"any_order_and_extras", R"({"outputs": ["VTK/boundary.vtp", "constant/polyMesh", "log_mesh.txt"]})",
                    nullptr},
        OutputsCase{"repeats_and_scalars", R"({"outputs": [1, null, true, "VTK/boundary.vtp", "constant/polyMesh",
                                               "constant/polyMesh"]})",
                    nullptr},
        OutputsCase{"object_tested_by_keys", R"({"outputs": {"constant/polyMesh": 1, "VTK/boundary.vtp": null}})",
                    nullptr},
        OutputsCase{"trailing_slash", R"({"outputs": ["constant/polyMesh/", "VTK/boundary.vtp"]})",
                    "['constant/polyMesh/', 'VTK/boundary.vtp']"},
        OutputsCase{"only_the_mesh", R"({"outputs": ["constant/polyMesh"]})", "['constant/polyMesh']"},
        OutputsCase{"absent_key", R"({"other": 1})", "[]"},
        OutputsCase{"empty_list", R"({"outputs": []})", "[]"},
        OutputsCase{"text_instead_of_list", R"({"outputs": "constant/polyMesh VTK/boundary.vtp"})",
                    "constant/polyMesh VTK/boundary.vtp"},
        OutputsCase{"object_missing_a_key", R"({"outputs": {"constant/polyMesh": 1}})",
                    "{'constant/polyMesh': 1}"},
        OutputsCase{"last_repeated_key_counts", R"({"outputs": ["constant/polyMesh", "VTK/boundary.vtp"],
                                                    "outputs": ["wing.stl"]})",
                    "['wing.stl']"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ReviewAnalyzeTest, OutputsOfTheWrongKindAreErrors) {
  // Null, numbers and booleans throw, as do lists holding a list or an object and a summary that
  // is not an object, and each throws before grading.
  const char* summaries[] = {
      R"({"outputs": null})",
      R"({"outputs": 3})",
      R"({"outputs": true})",
      R"({"outputs": ["constant/polyMesh", "VTK/boundary.vtp", ["nested"]]})",
      R"({"outputs": [{"path": "constant/polyMesh"}]})",
      R"(["constant/polyMesh", "VTK/boundary.vtp"])",
  };
  for (const char* summary : summaries) {
    write_documents(kMetrics, summary);
    EXPECT_THROW(skill.review_analyze(), TypeError) << summary;
    EXPECT_TRUE(host.calls_to("_assess_mesh_quality").empty());
  }
}

// Only regular files count, so the folder named like a figure is skipped; the order follows the
// fixed figure list, not the order the files were written.
TEST_F(ReviewAnalyzeTest, FiguresAreListedInFixedOrderWhenTheyAreFiles) {
  write_documents();
  dir.write("plots/wing_mesh_view_3d.png");
  dir.write("plots/wing_mesh_view_z.png");
  dir.mkdir("plots/wing_mesh_view_y.png");
  EXPECT_EQ(skill.review_analyze().as_map().at("plots"),
            Value(List{Value(folder() + "/plots/wing_mesh_view_z.png"), Value(folder() + "/plots/wing_mesh_view_3d.png")}));
}

// No figure on disk gives an empty plots list and leaves the host's status untouched.
TEST_F(ReviewAnalyzeTest, NoFigureIsNoFailure) {
  write_documents();
  host.returns("_assess_mesh_quality", grade(Value("warning"), Value("Skewness is high.")));
  const Map record = skill.review_analyze().as_map();
  EXPECT_EQ(record.at("plots"), Value(List{}));
  EXPECT_EQ(record.at("status"), Value("warning"));
}

TEST_F(ReviewAnalyzeTest, TrailingSlashCaseDirNamesFiguresFromPlots) {
  // With a trailing slash the folder name is empty, so identifiers start at plots.
  skill.case_dir = dir.str() + "/";
  write_documents();
  dir.write("plots/wing_mesh_view_x.png");
  EXPECT_EQ(skill.review_analyze().as_map().at("plots"), Value(List{Value("plots/wing_mesh_view_x.png")}));
}

TEST_F(ReviewAnalyzeTest, MetricsAreCopiedAsReadWithNullForAbsentKeys) {
  // Values are copied without type checks: the non-standard tokens NaN and -Infinity are accepted,
  // and the missing max_skewness becomes null.
  write_documents(R"({"n_cells": "many", "max_nonorthogonality": NaN, "avg_nonorthogonality": null,
                      "severe_nonorthogonal_faces": -Infinity, "max_aspect_ratio": 12})");
  const Map record = skill.review_analyze().as_map();
  EXPECT_EQ(record.at("n_cells"), Value("many"));
  ASSERT_TRUE(record.at("max_nonorthogonality").is_float());
  EXPECT_TRUE(std::isnan(record.at("max_nonorthogonality").as_float()));
  EXPECT_TRUE(record.at("avg_nonorthogonality").is_null());
  EXPECT_EQ(record.at("severe_nonorthogonal_faces"), Value(-std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(record.at("max_skewness").is_null());
  EXPECT_EQ(record.at("max_aspect_ratio"), Value(12));
}

// Bytes that cannot be decoded are dropped from strings in either document instead of raising an
// error.
TEST_F(ReviewAnalyzeTest, UndecodableBytesAreDropped) {
  write_documents("{\"n_cells\": 5, \"max_skewness\": \"x\xff\xfey\"}",
                  "{\"outputs\": [\"constant/polyMesh\", \"VTK/boundary.vtp\"], \"by\": \"\xc3\"}");
  EXPECT_EQ(skill.review_analyze().as_map().at("max_skewness"), Value("xy"));
}

// The metrics document's shape is checked only when its values are copied into the record, which
// happens after the host has graded it.
TEST_F(ReviewAnalyzeTest, MetricsThatAreNotAnObjectFailAfterGrading) {
  write_documents("[1, 2]");
  EXPECT_THROW(skill.review_analyze(), TypeError);
  EXPECT_EQ(host.calls_to("_assess_mesh_quality").size(), 1u);
}

// status is the host's answer, and has_note says whether the record should carry the note.
struct VerdictCase {
  const char* label;
  Value status;
  bool has_note;
};

class VerdictTest : public ReviewAnalyzeTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(VerdictTest, NoteOnlyWhenTheHostStatusIsNotPass) {
  write_documents();
  host.returns("_assess_mesh_quality", grade(GetParam().status, Value("Host note.")));
  // The note is appended last only when the status is anything other than the exact text "pass";
  // the record has 13 keys without it and 14 with it.
  const Map record = skill.review_analyze().as_map();
  EXPECT_EQ(record.at("status"), GetParam().status);
  EXPECT_EQ(record.contains("note"), GetParam().has_note);
  if (GetParam().has_note) {
    EXPECT_EQ(record.keys().back(), "note");
    EXPECT_EQ(record.at("note"), Value("Host note."));
    EXPECT_EQ(record.size(), 14u);
  } else {
    EXPECT_EQ(record.size(), 13u);
  }
}

// Non-text statuses, a list holding "pass" and a capitalised "Pass" all count as not passing, so
// each carries the note.
INSTANTIATE_TEST_SUITE_P(Statuses, VerdictTest,
                         ::testing::Values(VerdictCase{"pass_with_host_note", Value("pass"), false},
                                           VerdictCase{"warning", Value("warning"), true},
                                           VerdictCase{"fail", Value("fail"), true},
                                           VerdictCase{"not_a_text", Value(3), true},
                                           VerdictCase{"pass_in_a_list", Value(List{Value("pass")}), true},
                                           VerdictCase{"capitalised", Value("Pass"), true}),
                         [](const auto& info) { return std::string(info.param.label); });

// status and checks are always required, while note is required only when the status is not
// "pass", as the last two answers show.
TEST_F(ReviewAnalyzeTest, GradeWithoutItsKeysIsAnError) {
  write_documents();
  host.returns("_assess_mesh_quality", Value(Map{{"checks", Value(Map{})}, {"note", Value("n")}}));
  EXPECT_THROW(skill.review_analyze(), KeyError);
  host.returns("_assess_mesh_quality", Value(Map{{"status", Value("pass")}, {"note", Value("n")}}));
  EXPECT_THROW(skill.review_analyze(), KeyError);
  host.returns("_assess_mesh_quality", Value(Map{{"status", Value("warning")}, {"checks", Value(Map{})}}));
  EXPECT_THROW(skill.review_analyze(), KeyError);
  host.returns("_assess_mesh_quality", Value(Map{{"status", Value("pass")}, {"checks", Value(Map{})}}));
  EXPECT_FALSE(skill.review_analyze().as_map().contains("note"));
}

TEST_F(ReviewAnalyzeTest, AGradeErrorNamesTheHostOperation) {
  write_documents();
  // A null answer gives a TypeError whose message names the operation and the type it answered.
  host.returns("_assess_mesh_quality", Value());
  try {
    skill.review_analyze();
    ADD_FAILURE();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "_assess_mesh_quality must answer a mapping, not NoneType");
  }
  // A failing status without a note gives a KeyError naming the missing key.
  host.returns("_assess_mesh_quality", Value(Map{{"status", Value("fail")}, {"checks", Value(Map{})}}));
  try {
    skill.review_analyze();
    ADD_FAILURE();
  } catch (const KeyError& e) {
    EXPECT_STREQ(e.what(), "_assess_mesh_quality answered without \"note\"");
  }
}

// The first element of each pair is ignored and the second is copied even when null; the status is
// unaffected.
TEST_F(ReviewAnalyzeTest, AddressesAreCopiedWhateverTheServerState) {
  write_documents();
  host.returns("_review_html_gallery", Value(List{Value(false), Value()}));
  host.returns("_review_trame_view", Value(List{Value(false), Value("http://viewer")}));
  const Map record = skill.review_analyze().as_map();
  EXPECT_TRUE(record.at("html_url").is_null());
  EXPECT_EQ(record.at("trame_url"), Value("http://viewer"));
  EXPECT_EQ(record.at("status"), Value("pass"));
}

// A one-element answer throws, and it does so before grading.
TEST_F(ReviewAnalyzeTest, QueryAnswerThatIsNotAPairEndsTheReview) {
  write_documents();
  host.returns("_review_trame_view", Value(List{Value(true)}));
  EXPECT_THROW(skill.review_analyze(), Error);
  EXPECT_TRUE(host.calls_to("_assess_mesh_quality").empty());
}

}  // namespace
}  // namespace skyloft::wing::test
