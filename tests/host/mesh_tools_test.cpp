/*
 * Checks two host helpers that work on Value inputs. The first builds the shell lines that refine
 * the cells inside a box with OpenFOAM's topoSet and refineMesh; the second grades mesh metrics
 * against a thresholds table, giving a status, a check per metric and a note. The box tests
 * compare the exact lines, run the lines that write dictionaries through /bin/sh in a temporary
 * directory, and list malformed boxes that must raise ValueError. The grading tests share one
 * thresholds table and cover the pass, warning and fail rule, how the note is built, null and
 * boolean values, and the errors for missing or unreadable settings.
 */
#include "skyloft_host/mesh_tools.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host_test_support.hpp"
#include "skyloft/errors.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::host {
namespace {

using testing::TempCaseDir;

// A box corner is a list of three numbers.
List corner(double x, double y, double z) { return List{Value(x), Value(y), Value(z)}; }

// --- local refinement box ---------------------------------------------------

TEST(LocalRefineBox, NullGivesNoLines) { EXPECT_TRUE(build_box_local_refine_commands(Value(), Value(false)).empty()); }

// Corners (1, 2, -0.5) and (0, 3.5, 0.5) give box (0.0 2.0 -0.5) (1.0 3.5 0.5): on each axis the
// smaller value comes first, and the integer 0 prints as 0.0.
TEST(LocalRefineBox, TwoCornersGiveTheOpenFoamLines) {
  const List lines = build_box_local_refine_commands(
      Value(List{Value(corner(1.0, 2.0, -0.5)), Value(List{Value(0), Value(3.5), Value(0.5)})}), Value(false));
  // Five lines in order: make system/, write the topoSet dictionary, run topoSet, write the
  // refineMesh dictionary, then run refineMesh with -overwrite. Both tools append their output to
  // log_mesh.txt.
  const List expected{
      Value("mkdir -p system"),
      Value("printf '%s\\n' 'FoamFile { version 2.0; format ascii; class dictionary; object topoSetDict; }' "
            "'actions ( { name skyloftRefineBox; type cellSet; action new; source boxToCell; box (0.0 2.0 -0.5) "
            "(1.0 3.5 0.5); } );' > system/topoSetDict.skyloftRefineBox"),
      Value("topoSet -dict system/topoSetDict.skyloftRefineBox >> log_mesh.txt 2>&1"),
      Value("printf '%s\\n' 'FoamFile { version 2.0; format ascii; class dictionary; object refineMeshDict; }' "
            "'set skyloftRefineBox;' 'coordinateSystem global;' 'globalCoeffs { tan1 (1 0 0); tan2 (0 1 0); }' "
            "'directions (tan1 tan2 normal);' 'useHexTopology yes;' 'geometricCut no;' 'writeMesh no;' > "
            "system/refineMeshDict.skyloftRefineBox"),
      Value("refineMesh -dict system/refineMeshDict.skyloftRefineBox -overwrite >> log_mesh.txt 2>&1"),
  };
  EXPECT_EQ(lines, expected);
}

// With the two-dimensional flag true, the directions list drops "normal", so cells are split only
// along tan1 and tan2.
TEST(LocalRefineBox, TwoDimensionalCasesAreNotSplitNormalToThePlane) {
  const List lines = build_box_local_refine_commands(
      Value(List{Value(corner(0, 0, 0)), Value(corner(1, 1, 1))}), Value(true));
  ASSERT_EQ(lines.size(), 5u);
  // Entry 3 is the line that writes the refineMesh dictionary.
  EXPECT_NE(lines[3].as_text().find("'directions (tan1 tan2);'"), std::string::npos);
}

TEST(LocalRefineBox, TheDictionaryLinesWriteWhatOpenFoamReads) {
  TempCaseDir dir;
  const List lines = build_box_local_refine_commands(
      Value(List{Value(corner(0.5, 0, -1)), Value(corner(2, 1e-05, 1))}), Value(false));
  // Entries 0, 1 and 3 are the lines that make the directory and write the dictionaries; the two
  // tool runs are left out. The test checks that the shell quoting writes the intended text.
  std::string script = "cd '" + dir.str() + "'\n";
  for (const std::size_t i : {0u, 1u, 3u}) script += lines[i].as_text() + "\n";
  ASSERT_EQ(testing::run_program({"/bin/sh", "-c", script}).status, 0);
  // printf '%s\n' writes each quoted argument as its own line. 1e-05 keeps its exponent form,
  // while 0 and -1 print as 0.0 and -1.0.
  EXPECT_EQ(testing::read_file(dir.str() + "/system/topoSetDict.skyloftRefineBox"),
            "FoamFile { version 2.0; format ascii; class dictionary; object topoSetDict; }\n"
            "actions ( { name skyloftRefineBox; type cellSet; action new; source boxToCell; box (0.5 0.0 -1.0) "
            "(2.0 1e-05 1.0); } );\n");
  EXPECT_NE(testing::read_file(dir.str() + "/system/refineMeshDict.skyloftRefineBox").find("set skyloftRefineBox;\n"),
            std::string::npos);
}

// The bad boxes are an empty list, text instead of a list, one corner, three corners, a corner of
// two numbers, a text coordinate, a boolean coordinate and an infinite coordinate. The boolean is
// refused here, although the grader below takes booleans as 1 or 0.
TEST(LocalRefineBox, AnythingButTwoCornersOfThreeNumbersIsAValueError) {
  const std::vector<Value> bad = {
      Value(List{}),
      Value("[[0, 0, 0], [1, 1, 1]]"),
      Value(List{Value(corner(0, 0, 0))}),
      Value(List{Value(corner(0, 0, 0)), Value(corner(1, 1, 1)), Value(corner(2, 2, 2))}),
      Value(List{Value(List{Value(0), Value(0)}), Value(corner(1, 1, 1))}),
      Value(List{Value(corner(0, 0, 0)), Value(List{Value(1), Value(1), Value("1")})}),
      Value(List{Value(corner(0, 0, 0)), Value(List{Value(1), Value(true), Value(1)})}),
      Value(List{Value(corner(0, 0, 0)), Value(corner(1, 1, std::numeric_limits<double>::infinity()))}),
  };
  for (const Value& box : bad) {
    EXPECT_THROW(build_box_local_refine_commands(box, Value(false)), ValueError);
  }
}

// --- mesh-quality grade -----------------------------------------------------

Map thresholds() {
  // Each setting is a map with its bound under "value", the shape the grader reads.
  const auto entry = [](Value v) { return Value(Map{{"value", std::move(v)}}); };
  // The aspect-ratio pass bound is an integer and its warning bound is text, so the grader must
  // turn both into numbers.
  return Map{
      {"max_nonorthogonality_pass", entry(Value(65.0))}, {"max_nonorthogonality_warning", entry(Value(70.0))},
      {"max_skewness_pass", entry(Value(4.0))},          {"max_skewness_warning", entry(Value(8.0))},
      {"max_aspect_ratio_pass", entry(Value(1000))},     {"max_aspect_ratio_warning", entry(Value("10000"))},
      {"d0", entry(Value(0.0003))},
  };
}

// One grading example: the metrics, the expected status and the expected note.
struct GradeCase {
  const char* name;
  Map metrics;
  std::string status;
  std::string note;
};

TEST(AssessMeshQuality, GradesTheThreeMetricsByTheThresholdRule) {
  // A value above the pass bound grades as warning and one above the warning bound as fail, while
  // a value equal to a bound stays inside. The note keeps the first warning sentence, adds a fail
  // sentence after it, and adds nothing after a fail. Numbers print with six significant digits,
  // so 66.123456789 becomes 66.1235.
  const std::vector<GradeCase> cases = {
      {"all inside", Map{{"max_nonorthogonality", Value(40.0)}, {"max_skewness", Value(1.3)},
                         {"max_aspect_ratio", Value(180)}}, "pass", ""},
      {"equal to both bounds is inside", Map{{"max_nonorthogonality", Value(65.0)}, {"max_skewness", Value(8.0)}},
       "warning", "max_skewness exceeds the pass threshold (8 > 4)."},
      {"above the pass bound", Map{{"max_nonorthogonality", Value(66.123456789)}}, "warning",
       "max_nonorthogonality exceeds the pass threshold (66.1235 > 65)."},
      {"above the warning bound", Map{{"max_nonorthogonality", Value(71)}}, "fail",
       "max_nonorthogonality exceeds the fail threshold (71 > 70)."},
      {"warning then fail keeps both sentences",
       Map{{"max_nonorthogonality", Value(66.0)}, {"max_skewness", Value(9.5)}}, "fail",
       "max_nonorthogonality exceeds the pass threshold (66 > 65). max_skewness exceeds the fail threshold (9.5 > 8)."},
      {"a fail suppresses a later warning", Map{{"max_nonorthogonality", Value(80.0)}, {"max_skewness", Value(5.0)}},
       "fail", "max_nonorthogonality exceeds the fail threshold (80 > 70)."},
      {"only the first warning is said",
       Map{{"max_nonorthogonality", Value(66.0)}, {"max_skewness", Value(5.0)}, {"max_aspect_ratio", Value(2000.0)}},
       "warning", "max_nonorthogonality exceeds the pass threshold (66 > 65)."},
      {"text threshold is converted", Map{{"max_aspect_ratio", Value(12345.6)}}, "fail",
       "max_aspect_ratio exceeds the fail threshold (12345.6 > 10000)."},
      {"NaN never crosses a bound", Map{{"max_skewness", Value(std::nan(""))}}, "pass", ""},
      {"missing and null metrics are skipped", Map{{"max_skewness", Value()}}, "pass", ""},
  };
  // Every grade has exactly the keys status, checks and note, in that order.
  for (const auto& c : cases) {
    const Map grade = assess_mesh_quality(Value(c.metrics), Value(thresholds()));
    EXPECT_EQ(grade.keys(), (std::vector<std::string>{"status", "checks", "note"})) << c.name;
    EXPECT_EQ(grade.at("status"), Value(c.status)) << c.name;
    EXPECT_EQ(grade.at("note"), Value(c.note)) << c.name;
  }
}

TEST(AssessMeshQuality, EachCheckCarriesItsValueBoundsAndOwnGrade) {
  // n_cells is not a graded metric and gets no check. The checks come in the grader's own metric
  // order, skewness before aspect ratio, not in the input's order.
  const Map grade = assess_mesh_quality(
      Value(Map{{"max_aspect_ratio", Value(1500)}, {"max_skewness", Value(9.0)}, {"n_cells", Value(100)}}),
      Value(thresholds()));
  const Map& checks = grade.at("checks").as_map();
  EXPECT_EQ(checks.keys(), (std::vector<std::string>{"max_skewness", "max_aspect_ratio"}));
  EXPECT_EQ(checks.at("max_skewness"),
            Value(Map{{"value", Value(9.0)}, {"pass", Value(4.0)}, {"warning", Value(8.0)}, {"status", Value("fail")}}));
  // Its grade is its own even though the note says nothing more after a fail.
  EXPECT_EQ(checks.at("max_aspect_ratio"), Value(Map{{"value", Value(1500)},
                                                      {"pass", Value(1000.0)},
                                                      {"warning", Value(10000.0)},
                                                      {"status", Value("warning")}}));
}

// With the warning bound null, 50 is above the pass bound of 4 and so grades only as warning,
// never fail, and the check reports its warning bound as null.
TEST(AssessMeshQuality, ANullBoundIsNotApplied) {
  Map t = thresholds();
  t.set("max_skewness_warning", Value(Map{{"value", Value()}}));
  const Map grade = assess_mesh_quality(Value(Map{{"max_skewness", Value(50.0)}}), Value(t));
  EXPECT_EQ(grade.at("status"), Value("warning"));
  EXPECT_EQ(grade.at("checks").as_map().at("max_skewness").as_map().at("warning"), Value());
}

// true counts as 1 and false as 0: 1 > 0.5 makes skewness a warning, while 0 stays under the
// aspect-ratio pass bound of 1000. The check still reports true as its value.
TEST(AssessMeshQuality, ATruthValueIsGradedAsOneOrZero) {
  Map t = thresholds();
  t.set("max_skewness_pass", Value(Map{{"value", Value(0.5)}}));
  const Map grade = assess_mesh_quality(Value(Map{{"max_skewness", Value(true)}, {"max_aspect_ratio", Value(false)}}),
                                        Value(t));
  EXPECT_EQ(grade.at("status"), Value("warning"));
  EXPECT_EQ(grade.at("note"), Value("max_skewness exceeds the pass threshold (1 > 0.5)."));
  EXPECT_EQ(grade.at("checks").as_map().at("max_skewness").as_map().at("value"), Value(true));
  EXPECT_EQ(grade.at("checks").as_map().at("max_aspect_ratio").as_map().at("status"), Value("pass"));
}

// A missing setting raises KeyError. A metric given as text raises TypeError, since metrics are
// not converted the way bounds are. Metrics that are not a map raise TypeError, and a bound whose
// text is not decimal raises ValueError.
TEST(AssessMeshQuality, MissingSettingsAndUncomparableValuesRaise) {
  Map without = thresholds();
  without.erase("max_skewness_pass");
  EXPECT_THROW(assess_mesh_quality(Value(Map{{"max_skewness", Value(1.0)}}), Value(without)), KeyError);
  EXPECT_THROW(assess_mesh_quality(Value(Map{{"max_skewness", Value("1.0")}}), Value(thresholds())), TypeError);
  EXPECT_THROW(assess_mesh_quality(Value(List{}), Value(thresholds())), TypeError);
  // A bound is a decimal number or its text, as the skills read bounds.
  Map hexadecimal = thresholds();
  hexadecimal.set("max_skewness_warning", Value(Map{{"value", Value("0x10")}}));
  EXPECT_THROW(assess_mesh_quality(Value(Map{{"max_skewness", Value(1.0)}}), Value(hexadecimal)), ValueError);
}

}  // namespace
}  // namespace skyloft::host
