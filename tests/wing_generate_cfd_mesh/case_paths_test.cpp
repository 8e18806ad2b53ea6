/*
 * Tests the CFD mesh skill's path helpers. It covers joining parts with single slashes, taking the
 * last component as the case folder name, and entry tests that follow symbolic links. It also
 * covers rejecting paths that hold a NUL and the error raised when removing a missing file.
 */
#include "wing_generate_cfd_mesh/case_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "skyloft/errors.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::wing {
namespace {

TEST(CasePaths, JoinAddsOneSlashBetweenParts) {
  EXPECT_EQ(join_path("/w1", "constant", "polyMesh"), "/w1/constant/polyMesh");
  EXPECT_EQ(join_path("/w1/", "VTK/boundary.vtp"), "/w1/VTK/boundary.vtp");
  // An empty base yields a relative path with no leading slash.
  EXPECT_EQ(join_path("", "plots", "a.png"), "plots/a.png");
}

TEST(CasePaths, FolderNameIsTheLastComponent) {
  EXPECT_EQ(case_folder_name("/runs/wing1"), "wing1");
  // A trailing slash leaves an empty last component, and figure_identifier then drops the folder
  // prefix, as the last line shows.
  EXPECT_EQ(case_folder_name("/runs/wing1/"), "");
  EXPECT_EQ(case_folder_name("wing1"), "wing1");
  EXPECT_EQ(figure_identifier(case_folder_name("/runs/wing1"), "a.png"), "wing1/plots/a.png");
  EXPECT_EQ(figure_identifier(case_folder_name("/runs/wing1/"), "a.png"), "plots/a.png");
}

TEST(CasePaths, EntryTestsFollowLinks) {
  skyloft::testing::TempCaseDir dir;
  dir.write("file");
  dir.mkdir("folder");
  std::filesystem::create_symlink(dir.path() / "file", dir.path() / "link_to_file");
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  const auto at = [&](const char* name) { return (dir.path() / name).string(); };
  EXPECT_TRUE(is_regular_file(at("file")));
  EXPECT_TRUE(is_regular_file(at("link_to_file")));
  EXPECT_FALSE(is_regular_file(at("folder")));
  EXPECT_TRUE(is_directory(at("folder")));
  EXPECT_TRUE(path_exists(at("folder")));
  // A dangling link counts as absent because the check follows the link to its missing target.
  EXPECT_FALSE(path_exists(at("dangling")));
  // Only missing names are returned, in the order they were asked for; the dangling link is
  // reported alongside the truly absent entry.
  EXPECT_EQ(missing_entries(dir.str(), {"dangling", "file", "absent", "folder"}),
            (List{Value(at("dangling")), Value(at("absent"))}));
}

// The system would read only the text before the NUL: the entry it names is
// not the one given.
TEST(CasePaths, APathHoldingANulNamesNoEntry) {
  skyloft::testing::TempCaseDir dir;
  dir.write("file");
  dir.mkdir("folder");
  const auto with_nul = [&](const char* name) { return (dir.path() / name).string() + std::string("\0x", 2); };
  EXPECT_FALSE(is_regular_file(with_nul("file")));
  EXPECT_FALSE(path_exists(with_nul("file")));
  EXPECT_FALSE(is_directory(with_nul("folder")));
  // remove_file throws ValueError instead of acting on the truncated name, and the next check
  // confirms the file is still there.
  EXPECT_THROW(remove_file(with_nul("file")), ValueError);
  EXPECT_TRUE(dir.exists("file"));
}

TEST(CasePaths, RemovingAMissingFileNamesThePath) {
  skyloft::testing::TempCaseDir dir;
  try {
    remove_file((dir.path() / "gone").string());
    ADD_FAILURE();
  } catch (const FileError& e) {
    // Only the presence of the missing name in the message is checked; the rest of the text is
    // free.
    EXPECT_NE(std::string(e.what()).find("gone"), std::string::npos);
  }
}

}  // namespace
}  // namespace skyloft::wing
