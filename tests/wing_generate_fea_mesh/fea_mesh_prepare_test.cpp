/*
 * Tests the FEA mesh skill's prepare and review_prepare phases. prepare is checked to make no host
 * calls and write nothing, even with every input removed. review_prepare passes only when wing.stl
 * is a file at the case root. An absent name, a directory, a copy under constant/triSurface and a
 * dangling link all fail with one note that quotes the joined path as plain text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fea_mesh_fixture.hpp"

namespace skyloft::wing::test {
namespace {

// Expected failure note; the path goes in exactly as given, with no quotes or escaping around it.
std::string missing_surface(const std::string& path) {
  return "Required STL surface file is missing: " + path + ". Run generate-cfd-mesh first.";
}

// Emptying the inputs shows that prepare reads none of them; an empty host log and an empty case
// directory show that it neither calls out nor writes.
TEST_F(FeaMeshTest, PrepareReadsNothingAndChangesNothing) {
  skill.inputs = Map{};
  skill.prepare();
  EXPECT_TRUE(host_calls().empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A minimal STL body is enough, and the empty host log shows the check is done on the file system
// alone.
TEST_F(FeaMeshTest, SurfaceAtTheCaseRootPasses) {
  dir.write("wing.stl", "solid wing\nendsolid wing\n");
  EXPECT_EQ(skill.review_prepare(), pass_of("review_prepare"));
  EXPECT_TRUE(host_calls().empty());
}

// One arrangement of the case directory that must still count as a missing surface; the label
// becomes the test instance name.
struct SurfaceCase {
  const char* label;
  void (*arrange)(const skyloft::testing::TempCaseDir& dir);
};

class MissingSurfaceTest : public FeaMeshTest, public ::testing::WithParamInterface<SurfaceCase> {};

// Each arrangement leaves no regular file named wing.stl at the root, so every case expects the
// same note.
TEST_P(MissingSurfaceTest, FailsQuotingTheBarePath) {
  GetParam().arrange(dir);
  EXPECT_EQ(skill.review_prepare(), fail_with("review_prepare", missing_surface(dir.str() + "/wing.stl")));
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, MissingSurfaceTest,
    ::testing::Values(
        SurfaceCase{"absent", [](const skyloft::testing::TempCaseDir&) {}},
        SurfaceCase{"a_directory", [](const skyloft::testing::TempCaseDir& d) { d.mkdir("wing.stl"); }},
        SurfaceCase{"only_under_constant",
                    [](const skyloft::testing::TempCaseDir& d) { d.write("constant/triSurface/wing.stl", "solid"); }},
        SurfaceCase{"a_dangling_link",
                    [](const skyloft::testing::TempCaseDir& d) {
                      // gone.stl is never created, so the link dangles and must not count as a
                      // file.
                      std::filesystem::create_symlink(d.path() / "gone.stl", d.path() / "wing.stl");
                    }}),
    [](const auto& info) { return std::string(info.param.label); });

// A case_dir ending in "/" must still give dir + "/wing.stl", not a doubled separator.
TEST_F(FeaMeshTest, TrailingSlashCaseDirIsJoinedWithOneSeparator) {
  skill.case_dir = dir.str() + "/";
  EXPECT_EQ(skill.review_prepare().as_map().at("note"), Value(missing_surface(dir.str() + "/wing.stl")));
}

// An apostrophe in the directory name appears verbatim in the note.
TEST_F(FeaMeshTest, PathWithQuotesIsQuotedBare) {
  dir.mkdir("it's");
  skill.case_dir = dir.str() + "/it's";
  EXPECT_EQ(skill.review_prepare().as_map().at("note"), Value(missing_surface(dir.str() + "/it's/wing.stl")));
}

}  // namespace
}  // namespace skyloft::wing::test
