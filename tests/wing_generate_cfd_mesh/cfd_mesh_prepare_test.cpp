/*
 * Checks the input checks that prepare makes: the per-section lists must agree in length, the
 * checks run in a fixed order and stop at the first failure, and an input that is not a list
 * raises TypeError naming it. A parameterized table applies edits to the fixture's default inputs,
 * and one test expects either no exception or a ValueError with an exact message. prepare must
 * also leave the recording host untouched, and review_prepare must return a fixed pass record
 * whatever the inputs hold.
 */
#include <gtest/gtest.h>

#include <functional>

#include "cfd_mesh_fixture.hpp"
#include "skyloft/errors.hpp"

namespace skyloft::wing::test {
namespace {

// Only the lengths of these lists matter to prepare, so every element is the same value.
List floats(std::size_t count) { return List(count, Value(1.0)); }
List names(std::size_t count) { return List(count, Value("naca0012")); }

// One table row: change edits the default inputs in place before prepare runs, and label names the
// generated test.
struct PrepareCase {
  const char* label;
  std::function<void(Map&)> change;
  const char* message;  // nullptr: the inputs pass
};

class PrepareTest : public CfdMeshTest, public ::testing::WithParamInterface<PrepareCase> {};

TEST_P(PrepareTest, ChecksSectionCountsInOrder) {
  GetParam().change(skill.inputs);
  if (GetParam().message == nullptr) {
    EXPECT_NO_THROW(skill.prepare());
  } else {
    try {
      skill.prepare();
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), GetParam().message);
    }
  }
  // The single recorded call is the one made when the skill is constructed (BaseSkill.__init__, as
  // the run tests show), so any call from prepare would raise the count.
  EXPECT_TRUE(host.calls.size() == 1u) << "prepare calls nothing on the host";
}

// Together the messages give the rule: with N profiles there must be N chords, N-1 spans, sweeps
// and dihedrals, and N-1 twists. The defaults have N=2, with one entry in each segment list.
const char* const kChords = "airfoil_profiles and chords must have the same length.";
const char* const kSpans = "spans must have one value per span segment.";
const char* const kSweeps = "sweeps must have one value per span segment.";
const char* const kDihedrals = "dihedrals must have one value per span segment.";
const char* const kTwists = "twists must have one value per non-root section.";

INSTANTIATE_TEST_SUITE_P(
    Sections, PrepareTest,
    ::testing::Values(
        PrepareCase{"table_defaults", [](Map&) {}, nullptr},
        PrepareCase{"one_section_empty_segments",
                    [](Map& in) {
                      // A single section has zero segments, so all four segment lists must be
                      // empty.
                      in.set("airfoil_profiles", Value(names(1)));
                      in.set("chords", Value(floats(1)));
                      for (const char* k : {"spans", "sweeps", "dihedrals", "twists"}) in.set(k, Value(List{}));
                    },
                    nullptr},
        PrepareCase{"three_sections",
                    [](Map& in) {
                      in.set("airfoil_profiles", Value(names(3)));
                      in.set("chords", Value(floats(3)));
                      for (const char* k : {"spans", "sweeps", "dihedrals", "twists"}) in.set(k, Value(floats(2)));
                    },
                    nullptr},
        PrepareCase{"no_sections_fails_at_spans",
                    [](Map& in) {
                      // With zero sections the profile and chord lengths still agree at 0, so the
                      // first failure is spans, whose one default entry is more than the segment
                      // count allows.
                      in.set("airfoil_profiles", Value(List{}));
                      in.set("chords", Value(List{}));
                    },
                    kSpans},
        PrepareCase{"chords_reported_before_spans",
                    [](Map& in) {
                      // Both chords (3 against 2 profiles) and spans (2 where 1 is needed) are
                      // wrong, and the chords check comes first.
                      in.set("chords", Value(floats(3)));
                      in.set("spans", Value(floats(2)));
                    },
                    kChords},
        PrepareCase{"sweeps", [](Map& in) { in.set("sweeps", Value(floats(2))); }, kSweeps},
        PrepareCase{"dihedrals", [](Map& in) { in.set("dihedrals", Value(List{})); }, kDihedrals},
        PrepareCase{"twists_with_root_included", [](Map& in) { in.set("twists", Value(floats(2))); }, kTwists},
        PrepareCase{"later_inputs_unread_after_spans_fails",
                    [](Map& in) {
                      // spans fails first, so the erased sweeps and twists are never looked up;
                      // reading them would have raised KeyError instead of this ValueError.
                      in.set("spans", Value(List{}));
                      in.erase("sweeps");
                      in.erase("twists");
                    },
                    kSpans}),
    [](const auto& info) { return std::string(info.param.label); });

// A missing input raises KeyError, while a null or a float where a list is expected raises
// TypeError; each edit replaces the previous fault, so only one is present at a time.
TEST_F(CfdMeshTest, PrepareFailsOnInputsWithoutACount) {
  skill.inputs.erase("airfoil_profiles");
  EXPECT_THROW(skill.prepare(), KeyError);
  skill.inputs = default_inputs();
  skill.inputs.set("chords", Value());
  EXPECT_THROW(skill.prepare(), TypeError);
  skill.inputs.set("chords", Value(2.0));
  EXPECT_THROW(skill.prepare(), TypeError);
}

TEST_F(CfdMeshTest, AnInputWithoutACountIsNamedInTheError) {
  for (const char* input : {"airfoil_profiles", "chords", "spans"}) {
    skill.inputs = default_inputs();
    // A float in place of any of the first three lists is reported with the input's name and the
    // type name float.
    skill.inputs.set(input, Value(3.0));
    try {
      skill.prepare();
      ADD_FAILURE() << input;
    } catch (const TypeError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("input '") + input + "' must be a list, not float");
    }
  }
}

TEST_F(CfdMeshTest, PrepareCountsTheCharactersOfAText) {
  // Eight characters, two of them beyond ASCII: a text counts by characters.
  skill.inputs.set("airfoil_profiles", Value("flügel12"));
  // Eight chords and seven segment entries pass only if the text's length is counted as eight
  // characters; a count of encoded bytes would be larger and would trip the chords check.
  skill.inputs.set("chords", Value(floats(8)));
  for (const char* k : {"spans", "sweeps", "dihedrals", "twists"}) skill.inputs.set(k, Value(floats(7)));
  EXPECT_NO_THROW(skill.prepare());
}

TEST_F(CfdMeshTest, ReviewPrepareAlwaysPassesWithThreeKeys) {
  // Empty inputs still give a pass, so review_prepare reads none of them; the skill field echoes
  // name as the host set it.
  skill.inputs = Map{};
  skill.name = "host-given-name";
  const Value record = skill.review_prepare();
  EXPECT_EQ(record, Value(Map{{"phase", Value("review_prepare")},
                              {"skill", Value("host-given-name")},
                              {"status", Value("pass")}}));
}

}  // namespace
}  // namespace skyloft::wing::test
