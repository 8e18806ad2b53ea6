/*
 * Tests that discover_figures lists the image files directly inside a case folder's plots folder
 * as identifiers beginning with the case folder's name, and that expected_pressure_profile_figures
 * builds one identifier per suffix. Each test gets its own temporary case folder from the fixture,
 * writes files into it, and compares the returned List with one built by identifiers.
 */
#include "wing_run_aero_simulation/figure_discovery.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "skyloft/errors.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::testing {
namespace {

using wing::discover_figures;
using wing::expected_pressure_profile_figures;

// Joins the prefix to each name in the given order and does no sorting, so every expectation below
// is written in exactly the order discover_figures must return.
List identifiers(const std::string& prefix, std::initializer_list<const char*> names) {
  List out;
  for (const char* name : names) out.emplace_back(prefix + name);
  return out;
}

class FigureDiscoveryTest : public ::testing::Test {
 public:
  TempCaseDir dir;
  // Reads dir, so it relies on dir being declared first: members are initialized in declaration
  // order.
  std::string case_name = dir.path().filename().string();
};

TEST_F(FigureDiscoveryTest, FindsImageFilesOfAnyLetterCaseInCodePointOrder) {
  for (const char* name :
       {"a.png", "B.png", "Plot.PNG", "view.JPEG", "c.jpg", "d.svg", "e.webp", "wing_pressure_profile_2.png",
        "wing_pressure_profile_10.png", ".hidden.png", "a.tar.png", "x..png"}) {
    dir.write(std::string("plots/") + name);
  }
  // Plain code-point order: '.' sorts before 'B', which sorts before 'a', and "_10" sorts before
  // "_2" because '1' < '2'. Extensions match in any letter case.
  EXPECT_EQ(discover_figures(dir.str()),
            identifiers(case_name + "/plots/",
                        {".hidden.png", "B.png", "Plot.PNG", "a.png", "a.tar.png", "c.jpg", "d.svg", "e.webp",
                         "view.JPEG", "wing_pressure_profile_10.png", "wing_pressure_profile_2.png", "x..png"}));
}

// A name byte that is not UTF-8 shows in the record as \udcNN, that is the
// code point U+DC00+NN, so it sorts after é (U+00E9) and before U+E000,
// though its byte is smaller than theirs.
TEST_F(FigureDiscoveryTest, NamesThatAreNotUtf8SortByTheCharactersTheRecordShows) {
  for (const char* name : {"\x80.png", "\xc3\xa9.png", "\xee\x80\x80.png", "z.png", "\xff.png", "\xf0\x9f\x98\x80.png"}) {
    dir.write(std::string("plots/") + name);
  }
  // The last name, a four-byte sequence, sorts after U+E000.
  EXPECT_EQ(discover_figures(dir.str()),
            identifiers(case_name + "/plots/", {"z.png", "\xc3\xa9.png", "\x80.png", "\xff.png", "\xee\x80\x80.png",
                                                "\xf0\x9f\x98\x80.png"}));
}

TEST_F(FigureDiscoveryTest, IgnoresOtherFilesFoldersAndDanglingLinks) {
  // ".png" and "..png" are left out, while ".hidden.png" and "x..png" above are listed.
  // "sub/inner.png" shows that subfolders are not searched.
  for (const char* name : {"a.gif", "b.tif", "c.pdf", "d.txt", "noext", ".png", "..png", "sub/inner.png"}) {
    dir.write(std::string("plots/") + name);
  }
  // A folder named like an image and a link to nothing are both skipped, but a link to a real file
  // counts.
  dir.mkdir("plots/extra.png");
  std::filesystem::create_symlink(dir.path() / "missing.png", dir.path() / "plots/dangling.png");
  dir.write("outside.png");
  std::filesystem::create_symlink(dir.path() / "outside.png", dir.path() / "plots/linked.png");
  EXPECT_EQ(discover_figures(dir.str()), identifiers(case_name + "/plots/", {"linked.png"}));
}

TEST_F(FigureDiscoveryTest, AMissingOrNonDirectoryPlotsFolderGivesNothing) {
  EXPECT_EQ(discover_figures(dir.str()), List{});
  // A plain file named plots gives an empty list, just as no plots entry does.
  dir.write("plots", "a file");
  EXPECT_EQ(discover_figures(dir.str()), List{});
}

TEST_F(FigureDiscoveryTest, IdentifiersStartWithTheCaseFolderName) {
  dir.write("runs/wing_a/plots/f.png");
  // The prefix is the text after the last separator of the case directory as given. With a
  // trailing slash that text is empty, so identifiers start at "plots/", and with "." they start
  // at "./plots/".
  EXPECT_EQ(discover_figures(dir.str() + "/runs/wing_a"), identifiers("wing_a/plots/", {"f.png"}));
  EXPECT_EQ(discover_figures(dir.str() + "/runs/wing_a/"), identifiers("plots/", {"f.png"}));
  EXPECT_EQ(discover_figures(dir.str() + "/runs/wing_a/."), identifiers("./plots/", {"f.png"}));
}

TEST_F(FigureDiscoveryTest, AnUnreadableFolderIsAnError) {
  // With no permissions set, listing plots fails, and the failure surfaces as FileError.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  dir.write("plots/f.png");
  std::filesystem::permissions(dir.path() / "plots", std::filesystem::perms::none);
  EXPECT_THROW(discover_figures(dir.str()), FileError);
  // Restores owner access so the temporary tree is not left unreadable.
  std::filesystem::permissions(dir.path() / "plots", std::filesystem::perms::owner_all);
}

TEST(ExpectedPressureProfileFigures, OnePerSuffixWrittenAsIs) {
  // Each suffix is written as given: text "25", int 50 and float 0.75. The duplicate 25 is kept,
  // and an empty case name gives no leading slash.
  EXPECT_EQ(
      expected_pressure_profile_figures("wing_a", Value(List{Value("25"), Value(50), Value(0.75), Value("25")})),
      (List{Value("wing_a/plots/wing_pressure_profile_25.png"), Value("wing_a/plots/wing_pressure_profile_50.png"),
            Value("wing_a/plots/wing_pressure_profile_0.75.png"), Value("wing_a/plots/wing_pressure_profile_25.png")}));
  EXPECT_EQ(expected_pressure_profile_figures("", Value(List{Value("y 1")})),
            List{Value("plots/wing_pressure_profile_y 1.png")});
}

}  // namespace
}  // namespace skyloft::testing
