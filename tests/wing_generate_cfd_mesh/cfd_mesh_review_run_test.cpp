/*
 * Checks the answer review_run gives after a background mesh run. Without a regular file named
 * run_finished.pid in the case directory, it passes a fixed progress message to the host's
 * _review_pending_run and returns whatever the host gives back. With the marker, it looks for
 * constant/polyMesh and VTK/boundary.vtp under the case directory and returns a three-key pass
 * record, or a fail record whose note lists the missing paths in list notation.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cfd_mesh_fixture.hpp"

namespace skyloft::wing::test {
namespace {

// The exact text passed as the only positional argument to _review_pending_run while the run is
// pending.
const char* const kPendingMessage =
    "Wing mesh generation is still running in the background. Progress is being written to log_mesh.txt. Call "
    "review_run again later to poll its status.";

// A fail record has a fourth key, note, beyond the three keys of a pass record.
Value fail_with(const std::string& note) {
  return Value(Map{{"phase", Value("review_run")},
                   {"skill", Value("generate-cfd-mesh")},
                   {"status", Value("fail")},
                   {"note", Value(note)}});
}

std::string missing_note(const std::string& list) {
  return "Wing mesh generation did not produce the required files: " + list + ". Check log_mesh.txt for details.";
}

TEST_F(CfdMeshTest, WithoutMarkerTheHostsPendingRecordIsReturnedUnchanged) {
  // The extra key shows the host's record is passed through as it is, not rebuilt; the outputs are
  // created to show they are not checked while the marker is absent.
  const Value pending(Map{{"phase", Value("review_run")}, {"status", Value("running")}, {"extra", Value(7)}});
  host.returns("_review_pending_run", pending);
  dir.mkdir("constant/polyMesh");
  dir.write("VTK/boundary.vtp");
  EXPECT_EQ(skill.review_run(), pending);
  const auto calls = host.calls_to("_review_pending_run");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].positional, (List{Value(kPendingMessage)}));
}

TEST_F(CfdMeshTest, MarkerDirectoryIsNoFinishedRun) {
  // A directory with the marker's name does not count as the marker, so the pending path is taken.
  dir.mkdir("run_finished.pid");
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
}

TEST_F(CfdMeshTest, BothOutputsPresentPassWithThreeKeys) {
  dir.write("run_finished.pid");
  dir.mkdir("constant/polyMesh");
  dir.write("VTK/boundary.vtp");
  EXPECT_EQ(skill.review_run(), Value(Map{{"phase", Value("review_run")},
                                          {"skill", Value("generate-cfd-mesh")},
                                          {"status", Value("pass")}}));
  // A pass leaves the marker in place and does not ask the host anything.
  EXPECT_TRUE(dir.exists("run_finished.pid"));
  EXPECT_TRUE(host.calls_to("_review_pending_run").empty());
}

TEST_F(CfdMeshTest, AnyKindOfEntryCountsAsPresent) {
  dir.write("run_finished.pid");
  // Presence is judged by existence alone, so either a file or a folder satisfies each output.
  dir.write("constant/polyMesh");  // a file where a folder is expected
  dir.mkdir("VTK/boundary.vtp");   // and a folder where a file is
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("pass"));
}

TEST_F(CfdMeshTest, BothOutputsMissingAreListedInTestOrder) {
  dir.write("run_finished.pid");
  const std::string d = dir.str();
  EXPECT_EQ(skill.review_run(),
            fail_with(missing_note("['" + d + "/constant/polyMesh', '" + d + "/VTK/boundary.vtp']")));
}

TEST_F(CfdMeshTest, OnlyTheMissingOutputIsListed) {
  dir.write("run_finished.pid");
  dir.mkdir("constant/polyMesh");
  std::filesystem::create_directories(dir.path() / "VTK");
  // A symlink whose target does not exist counts as missing, so the existence check follows links.
  std::filesystem::create_symlink(dir.path() / "VTK/nowhere.vtp", dir.path() / "VTK/boundary.vtp");
  EXPECT_EQ(skill.review_run(), fail_with(missing_note("['" + dir.str() + "/VTK/boundary.vtp']")));
}

TEST_F(CfdMeshTest, TrailingSlashCaseDirGivesSingleSlashes) {
  // The trailing slash is not doubled when the output paths are joined.
  skill.case_dir = dir.str() + "/";
  dir.write("run_finished.pid");
  dir.write("VTK/boundary.vtp");
  EXPECT_EQ(skill.review_run(), fail_with(missing_note("['" + dir.str() + "/constant/polyMesh']")));
}

TEST_F(CfdMeshTest, PathWithASingleQuoteIsWrittenBetweenDoubleQuotes) {
  // The path holds a single quote, so the note writes it between double quotes, as list_notation
  // does for such texts.
  dir.mkdir("it's");
  skill.case_dir = dir.str() + "/it's";
  dir.write("it's/run_finished.pid");
  dir.mkdir("it's/constant/polyMesh");
  EXPECT_EQ(skill.review_run().as_map().at("note"),
            Value(missing_note("[\"" + dir.str() + "/it's/VTK/boundary.vtp\"]")));
}

}  // namespace
}  // namespace skyloft::wing::test
