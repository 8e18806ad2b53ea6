/*
 * Tests the FEA mesh skill's run and review_run phases. run hands one two-command list to the
 * host's _execute_commands, tagged phase "run": a script line built from the six wingbox inputs
 * and logged to log_fea_mesh.txt, then a touch of the run_finished.pid marker. A bad or absent
 * input throws before any host call, but only after a stale marker file has been deleted.
 * review_run defers to _review_pending_run until a marker file exists. After that it passes when
 * wingbox.bdf and wingbox.dat exist, or fails and lists the missing ones.
 */
#include <gtest/gtest.h>

#include "fea_mesh_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::wing::test {
namespace {

// The single positional argument review_run passes to _review_pending_run while no marker file
// exists.
const char* const kPendingMessage =
    "Wing FEA mesh generation is still running in the background. Progress is being written to log_fea_mesh.txt. "
    "Call review_run again later to poll its status.";

class FeaRunTest : public FeaMeshTest {
 protected:
  // The command list of the one background hand-over so far.
  List chain() const {
    const auto calls = host.calls_to("_execute_commands");
    EXPECT_EQ(calls.size(), 1u);
    // Returning an empty list lets the failed size expectation be reported instead of crashing on
    // calls[0].
    if (calls.empty()) return {};
    EXPECT_EQ(calls[0].keywords, (Map{{"phase", Value("run")}}));
    return calls[0].positional.at(0).as_list();
  }
};

// The fixture defaults: 10 ribs, 2 spars, a target of 3000 elements and a 0.95 span with a chord
// range from 0.2 to 0.8.
TEST_F(FeaRunTest, DefaultsGiveTheMeshLineAndTheMarker) {
  skill.run();
  EXPECT_EQ(chain(), (List{Value("python script_generate_fea_mesh.py -n_ribs=10 -n_spars=2 -total_elements_target=3000 "
                                 "-wingbox_span=0.95 -wingbox_chord_start=0.2 -wingbox_chord_end=0.8 > "
                                 "log_fea_mesh.txt 2>&1"),
                           Value("touch run_finished.pid")}));
}

// Worked conversions: 10.9 becomes 10, text " 3 " becomes 3, 4500.0 becomes 4500, integer 1
// becomes 1.0, text "0.15" becomes 0.15, and 0.00001 is printed as 1e-05.
TEST_F(FeaRunTest, FractionalValuesAreConvertedPerTheirType) {
  skill.inputs.set("n_ribs", Value(10.9));
  skill.inputs.set("n_spars", Value(" 3 "));
  skill.inputs.set("total_elements_target", Value(4500.0));
  skill.inputs.set("wingbox_span", Value(1));
  skill.inputs.set("wingbox_chord_start", Value("0.15"));
  skill.inputs.set("wingbox_chord_end", Value(0.00001));
  skill.run();
  EXPECT_EQ(chain().at(0), Value("python script_generate_fea_mesh.py -n_ribs=10 -n_spars=3 "
                                 "-total_elements_target=4500 -wingbox_span=1.0 -wingbox_chord_start=0.15 "
                                 "-wingbox_chord_end=1e-05 > log_fea_mesh.txt 2>&1"));
}

// The eight inputs relayed from the CFD mesh defaults are erased, yet run still produces both
// commands.
TEST_F(FeaRunTest, TheRelayedInputsAreNotRead) {
  for (const char* relayed :
       {"mach_number", "reynolds_number", "airfoil_profiles", "chords", "sweeps", "dihedrals", "spans", "twists"}) {
    skill.inputs.erase(relayed);
  }
  skill.run();
  EXPECT_EQ(chain().size(), 2u);
}

// One faulty input; remove erases the key instead of setting value, and key_error chooses between
// expecting KeyError and ConversionError.
struct BadInputCase {
  const char* label;
  const char* input;
  Value value;  // null with `remove`: the key is absent
  bool remove;
  bool key_error;
};

class FeaRunBadInputTest : public FeaRunTest, public ::testing::WithParamInterface<BadInputCase> {};

// A leftover marker is planted first, so the test can show that run deletes it even when the
// inputs then fail.
TEST_P(FeaRunBadInputTest, StaleMarkerGoesAndNothingStarts) {
  dir.write("run_finished.pid");
  if (GetParam().remove) {
    skill.inputs.erase(GetParam().input);
  } else {
    skill.inputs.set(GetParam().input, GetParam().value);
  }
  if (GetParam().key_error) {
    EXPECT_THROW(skill.run(), KeyError);
  } else {
    EXPECT_THROW(skill.run(), ConversionError);
  }
  // With the marker gone and no host call made, a later review_run treats the run as still
  // pending.
  EXPECT_FALSE(dir.exists("run_finished.pid"));
  EXPECT_TRUE(host_calls().empty());
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
}

// Absent keys raise KeyError. Words, null, a list, a bool, or integer text with a fraction ("2.5")
// raise ConversionError, although a numeric 10.9 for n_ribs is accepted.
INSTANTIATE_TEST_SUITE_P(
    Inputs, FeaRunBadInputTest,
    ::testing::Values(BadInputCase{"ribs_absent", "n_ribs", Value(), true, true},
                      BadInputCase{"ribs_as_words", "n_ribs", Value("ten"), false, false},
                      BadInputCase{"spars_fractional_text", "n_spars", Value("2.5"), false, false},
                      BadInputCase{"target_null", "total_elements_target", Value(), false, false},
                      BadInputCase{"span_a_list", "wingbox_span", Value(List{Value(0.9)}), false, false},
                      BadInputCase{"chord_end_absent", "wingbox_chord_end", Value(), true, true},
                      BadInputCase{"chord_end_true", "wingbox_chord_end", Value(true), false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// A directory at the marker's name is left in place by run, and it does not count as a marker, so
// review_run reports running even with both outputs present.
TEST_F(FeaRunTest, MarkerDirectoryIsNeitherRemovedNorAMarker) {
  dir.mkdir("run_finished.pid");
  dir.write("wingbox.bdf");
  dir.write("wingbox.dat");
  skill.run();
  EXPECT_TRUE(dir.exists("run_finished.pid"));
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
}

// The host's pending record, including the extra key, must come back exactly as returned, and the
// call carries only the message, with no keywords.
TEST_F(FeaRunTest, WithoutMarkerThePendingRecordIsReturnedUnchanged) {
  const Value pending(Map{{"status", Value("running")}, {"extra", Value(1)}});
  host.returns("_review_pending_run", pending);
  dir.write("wingbox.bdf");
  dir.write("wingbox.dat");
  EXPECT_EQ(skill.review_run(), pending);
  const auto calls = host.calls_to("_review_pending_run");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].positional, (List{Value(kPendingMessage)}));
  EXPECT_TRUE(calls[0].keywords.empty());
}

// With a marker present, a pass has only phase, skill and status, and no host call is made; the
// directory at wingbox.dat shows that any kind of entry satisfies the check.
TEST_F(FeaRunTest, BothOutputsGiveTheThreeKeyPassWithoutARunLog) {
  dir.write("run_finished.pid");
  dir.write("wingbox.bdf");
  dir.mkdir("wingbox.dat");  // any kind of entry counts
  EXPECT_EQ(skill.review_run(), pass_of("review_run"));
  EXPECT_TRUE(host_calls().empty());
}

// Expected failure note around a Python-style list of full paths.
std::string missing_note(const std::string& list) {
  return "Wing FEA mesh generation did not produce the required files: " + list +
         ". Check log_fea_mesh.txt for details.";
}

TEST_F(FeaRunTest, MissingOutputsAreListedMeshFileFirst) {
  dir.write("run_finished.pid");
  const std::string d = dir.str();
  EXPECT_EQ(skill.review_run(),
            fail_with("review_run", missing_note("['" + d + "/wingbox.bdf', '" + d + "/wingbox.dat']")));
  dir.write("wingbox.bdf");
  EXPECT_EQ(skill.review_run(), fail_with("review_run", missing_note("['" + d + "/wingbox.dat']")));
}

}  // namespace
}  // namespace skyloft::wing::test
