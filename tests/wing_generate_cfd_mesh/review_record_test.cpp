/*
 * Checks review_record and fail_record, which build the map a review phase reports. phase, skill
 * and status lead in that order. The skill entry is read from the skill's name at call time, and
 * status is stored exactly as passed.
 */
#include "wing_generate_cfd_mesh/review_record.hpp"

#include <gtest/gtest.h>

#include "recording_host.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {
namespace {

class ReviewRecordTest : public ::testing::Test {
 protected:
  skyloft::testing::RecordingHost host;
  WingGenerateCFDMesh skill{host.framework, host.bindings()};
};

TEST_F(ReviewRecordTest, LeadingKeysInOrder) {
  const Map record = review_record("review_run", skill, Value(kPass));
  EXPECT_EQ(record.keys(), (std::vector<std::string>{"phase", "skill", "status"}));
  EXPECT_EQ(record.at("phase"), Value("review_run"));
  EXPECT_EQ(record.at("skill"), Value("generate-cfd-mesh"));
  EXPECT_EQ(record.at("status"), Value("pass"));
}

// fail_record appends note after the three leading keys and sets status to fail.
TEST_F(ReviewRecordTest, FailRecordEndsWithItsNote) {
  const Map record = fail_record("review_analyze", skill, "Something is missing.");
  EXPECT_EQ(record.keys(), (std::vector<std::string>{"phase", "skill", "status", "note"}));
  EXPECT_EQ(record.at("status"), Value("fail"));
  EXPECT_EQ(record.at("note"), Value("Something is missing."));
}

TEST_F(ReviewRecordTest, SkillFollowsTheNameAttributeAtReviewTime) {
  skill.name = "renamed-by-host";
  EXPECT_EQ(review_record("review_prepare", skill, Value(kPass)).at("skill"), Value("renamed-by-host"));
}

TEST_F(ReviewRecordTest, StatusIsTakenAsGiven) {
  // No check against the known status constants is made: a plain integer passes straight through.
  EXPECT_EQ(review_record("review_analyze", skill, Value(3)).at("status"), Value(3));
  EXPECT_EQ(review_record("review_analyze", skill, Value(kWarning)).at("status"), Value("warning"));
}

}  // namespace
}  // namespace skyloft::wing
