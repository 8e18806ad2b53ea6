#include "wing_generate_cfd_mesh/detached_run.hpp"

#include <gtest/gtest.h>

#include "recording_host.hpp"
#include "temp_case_dir.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {
namespace {

class DetachedRunTest : public ::testing::Test {
 protected:
  DetachedRunTest() { skill.case_dir = dir.str(); }

  skyloft::testing::RecordingHost host;
  skyloft::testing::TempCaseDir dir;
  WingGenerateCFDMesh skill{host.framework, host.bindings()};
};

TEST_F(DetachedRunTest, RegularFileMarkerIsRemovedAndNothingElse) {
  dir.write("run_finished.pid", "old");
  dir.write("log_mesh.txt", "old log");
  remove_stale_marker(skill);
  EXPECT_FALSE(dir.exists("run_finished.pid"));
  EXPECT_TRUE(dir.exists("log_mesh.txt"));
  remove_stale_marker(skill);  // nothing left to remove is no error
}

TEST_F(DetachedRunTest, DirectoryNamedLikeTheMarkerIsNeitherRemovedNorAccepted) {
  dir.mkdir("run_finished.pid");
  remove_stale_marker(skill);
  EXPECT_TRUE(dir.exists("run_finished.pid"));
  EXPECT_FALSE(run_finished(skill));
}

TEST_F(DetachedRunTest, FinishedOnlyWithARegularFileMarker) {
  EXPECT_FALSE(run_finished(skill));
  dir.write("run_finished.pid");
  EXPECT_TRUE(run_finished(skill));
}

TEST_F(DetachedRunTest, BackgroundShapeHasOnlyThePhaseKeyword) {
  start_background_chain(skill, List{Value("a"), Value("touch run_finished.pid")});
  const auto calls = host.calls_to("_execute_commands");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].positional, (List{Value(List{Value("a"), Value("touch run_finished.pid")})}));
  EXPECT_EQ(calls[0].keywords, (Map{{"phase", Value("run")}}));
}

TEST_F(DetachedRunTest, ForegroundShapeHasItsThreeKeywordsInOrder) {
  run_in_foreground(skill, List{Value("checkMesh")}, "analyze");
  const auto calls = host.calls_to("_execute_commands");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].keywords,
            (Map{{"run_mode", Value("Direct")}, {"detached", Value(false)}, {"phase", Value("analyze")}}));
}

TEST_F(DetachedRunTest, BeforeAnyRunTheHostsPendingRecordComesBackUnchanged) {
  const Value pending(Map{{"status", Value("running")}, {"host_key", Value(List{Value(1)})}});
  host.returns("_review_pending_run", pending);
  bool judged = false;
  const Value answer = review_detached_run(skill, "still going", [&] {
    judged = true;
    return Value();
  });
  EXPECT_EQ(answer, pending);
  EXPECT_FALSE(judged);
  const auto calls = host.calls_to("_review_pending_run");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].positional, (List{Value("still going")}));
  EXPECT_TRUE(calls[0].keywords.empty());
}

TEST_F(DetachedRunTest, MarkerPresentHandsOverToTheJudge) {
  dir.write("run_finished.pid");
  const Value answer = review_detached_run(skill, "still going", [] { return Value("judged"); });
  EXPECT_EQ(answer, Value("judged"));
  EXPECT_TRUE(host.calls_to("_review_pending_run").empty());
  EXPECT_TRUE(dir.exists("run_finished.pid"));
}

TEST_F(DetachedRunTest, MarkerDirectoryKeepsTheRunPending) {
  dir.mkdir("run_finished.pid");
  const Value answer = review_detached_run(skill, "still going", [] { return Value("judged"); });
  EXPECT_EQ(answer.as_map().at("status"), Value("running"));
}

}  // namespace
}  // namespace skyloft::wing
