/*
 * Checks the detached-run helpers against a recording host and a temporary case directory. The
 * finished marker run_finished.pid counts only when it is a regular file, and removing it touches
 * nothing else. The background and foreground hand-overs call _execute_commands with fixed keyword
 * sets. review_detached_run either returns the host's pending record or, once the marker exists,
 * calls the judge. The last test fixes that command lists holding a NUL never reach the host, and
 * that the error names where the NUL came from.
 */
#include "wing_generate_cfd_mesh/detached_run.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "skyloft/errors.hpp"

#include "recording_host.hpp"
#include "temp_case_dir.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {
namespace {

class DetachedRunTest : public ::testing::Test {
 protected:
  DetachedRunTest() { skill.case_dir = dir.str(); }

  // Members are built in declaration order, so host exists before skill takes its framework and
  // bindings. The constructor body then points case_dir at dir, after skill was built with its own
  // default.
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

// A directory carrying the marker's name must survive removal and must not count as a finished
// run, so both helpers check what kind of entry it is, not just that it exists.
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
  // The whole list goes across as one positional argument, and phase "run" is the only keyword; no
  // run_mode or detached keyword is sent.
  start_background_chain(skill, List{Value("a"), Value("touch run_finished.pid")});
  const auto calls = host.calls_to("_execute_commands");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].positional, (List{Value(List{Value("a"), Value("touch run_finished.pid")})}));
  EXPECT_EQ(calls[0].keywords, (Map{{"phase", Value("run")}}));
}

TEST_F(DetachedRunTest, ForegroundShapeHasItsThreeKeywordsInOrder) {
  // Map equality compares keys in order, so this fixes both the three keywords and their order:
  // run_mode, detached, phase.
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
  // Without a marker, the judge lambda must stay uncalled and the host's answer must come back
  // unchanged. The message is the single positional argument, with no keywords.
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
  // With the marker present, the judge's value is the answer, the host is not asked and the marker
  // is left in place.
  const Value answer = review_detached_run(skill, "still going", [] { return Value("judged"); });
  EXPECT_EQ(answer, Value("judged"));
  EXPECT_TRUE(host.calls_to("_review_pending_run").empty());
  EXPECT_TRUE(dir.exists("run_finished.pid"));
}

TEST_F(DetachedRunTest, MarkerDirectoryKeepsTheRunPending) {
  dir.mkdir("run_finished.pid");
  const Value answer = review_detached_run(skill, "still going", [] { return Value("judged"); });
  // A marker directory counts as no marker, so the call falls through to the host; the test relies
  // on the recording host's unset answer carrying status running.
  EXPECT_EQ(answer.as_map().at("status"), Value("running"));
}

// A shell command cannot carry a NUL: the shell would run another command
// than the one built.  Neither hand-over passes such a list on, and the error
// names where the NUL came from.
TEST_F(DetachedRunTest, CommandsHoldingANulReachNoHost) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
  };
  const Case cases[] = {
      {"an input text in a list",
       [&] { skill.inputs.set("airfoil_profiles", Value(List{Value("naca0012\0x"s), Value("naca0012")})); },
       "input 'airfoil_profiles' holds a NUL character, which no shell command can carry"},
      {"a setting",
       [&] { skill.adv_params.set("sym_axis", Value(Map{{"value", Value("y\0"s)}})); },
       "advanced setting 'sym_axis' holds a NUL character, which no shell command can carry"},
      {"neither", [] {}, "command line 2 holds a NUL character, which no shell command can carry"},
  };
  // The s suffix makes a std::string of the literal's full length, so the NUL and what follows
  // stay in the value rather than ending it.
  const List commands{Value("true"), Value("echo 'a\0b'"s), Value("touch run_finished.pid")};
  for (const auto& c : cases) {
    for (const bool background : {true, false}) {
      // inputs and adv_params are reset on every pass, so a value one case sets cannot leak into
      // the next.
      skill.inputs = Map{{"mesh_cells", Value(200000)}};
      skill.adv_params = Map{{"d0", Value(Map{{"value", Value(1e-05)}})}};
      c.arrange();
      try {
        // Each case is tried with both hand-overs; returning without a throw counts as a failure.
        background ? start_background_chain(skill, commands) : run_in_foreground(skill, commands, "analyze");
        ADD_FAILURE() << c.name << " was handed over";
      } catch (const ValueError& e) {
        EXPECT_EQ(std::string(e.what()), c.error) << c.name;
      }
    }
  }
  // Checked once after all six attempts (three cases, two hand-overs each): none reached the host.
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
}

}  // namespace
}  // namespace skyloft::wing
