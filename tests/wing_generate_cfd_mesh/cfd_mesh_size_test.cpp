/*
 * Checks how the surface cell count and layer count in the mesh command are chosen. When
 * surf_mesh_cells and n_layers are both null, scaled_mesh_size derives both from the mesh_cells
 * input, which must be at least 1. When both are set they are taken as whole numbers with no
 * bounds, and setting just one of them is a ValueError. Sizing errors occur before the host is
 * asked for refinement lines, so the host records no call from run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "cfd_mesh_fixture.hpp"
#include "skyloft/errors.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/mesh_size.hpp"

namespace skyloft::wing::test {
namespace {

using ::testing::HasSubstr;
using MeshSize = std::pair<std::int64_t, std::int64_t>;

const char* const kOverrideMessage =
    "Advanced parameters surf_mesh_cells and n_layers must both be set or both be None.";
const char* const kMeshCellsMessage = "mesh_cells must be >= 1 when provided.";

TEST(ScaledMeshSize, WorkedExamples) {
  // The rows fit rounding up 4000 and 50, each scaled by the square root of cells/200000. For
  // 1000000 the factor is about 2.236, giving 8944.3 and 111.8 and so 8945 and 112. 200001 already
  // rounds up to 4001 and 51, and a single cell still gives 9 and 1.
  const std::pair<std::int64_t, MeshSize> cases[] = {
      {200000, {4000, 50}}, {800000, {8000, 100}}, {1000000, {8945, 112}}, {50000, {2000, 25}},
      {200001, {4001, 51}}, {199999, {4000, 50}},  {1, {9, 1}},
  };
  for (const auto& [cells, expected] : cases) EXPECT_EQ(scaled_mesh_size(cells), expected) << cells;
}

TEST(ScaledMeshSize, TargetBelowOneFails) {
  // Zero and a negative target fail with the same message.
  for (const std::int64_t cells : {0L, -5L}) {
    try {
      scaled_mesh_size(cells);
      ADD_FAILURE() << cells;
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), kMeshCellsMessage);
    }
  }
}

class MeshSizeTest : public CfdMeshTest {
 protected:
  // The two counts the mesh command received.
  MeshSize run_and_read_size() {
    // The counts are read back from the command text; the blanks around each pattern keep every
    // match to one word.
    const std::string command = run_mesh_command();
    std::smatch surf;
    std::smatch layers;
    EXPECT_TRUE(std::regex_search(command, surf, std::regex(" -surf_mesh_cells=(\\S+) ")));
    EXPECT_TRUE(std::regex_search(command, layers, std::regex(" -n_layers=(\\S+) ")));
    return {std::stoll(surf[1]), std::stoll(layers[1])};
  }

  void expect_value_error(const char* message) {
    try {
      skill.run();
      ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), message);
    }
    // Together these checks show that the size is computed before the refinement call, not just
    // before the hand-over.
    EXPECT_TRUE(host.calls_to("_execute_commands").empty());
    EXPECT_TRUE(host.calls_to("_build_box_local_refine_commands").empty());
  }
};

TEST_F(MeshSizeTest, ScalesFromMeshCellsWhenBothOverridesAreNone) {
  // mesh_cells is read as a whole number before scaling: 1.9 scales like 1, and text with blanks
  // around a number is accepted.
  const std::pair<Value, MeshSize> cases[] = {
      {Value(200000), {4000, 50}}, {Value(1000000), {8945, 112}}, {Value(200001), {4001, 51}},
      {Value(1.9), {9, 1}},        {Value(" 800000 "), {8000, 100}},
  };
  for (const auto& [cells, expected] : cases) {
    // Clearing the recorded calls lets chain() see exactly one hand-over on each pass of the loop.
    host.clear();
    skill.inputs.set("mesh_cells", cells);
    EXPECT_EQ(run_and_read_size(), expected) << plain_text(cells);
  }
}

TEST_F(MeshSizeTest, BothOverridesAreTakenAsWholeNumbersWithoutBounds) {
  // A null mesh_cells would fail if it were read, so these passes show it is ignored when both
  // overrides are given.
  skill.inputs.set("mesh_cells", Value());  // not read on this path
  // Fractions truncate toward zero (4000.7 to 4000, -3.5 to -3), and zero or negative counts go
  // through unchanged.
  const std::tuple<Value, Value, MeshSize> cases[] = {
      {Value(6000), Value(80), {6000, 80}},
      {Value(0), Value(0), {0, 0}},
      {Value(4000.7), Value(60), {4000, 60}},
      {Value("7000"), Value(-3.5), {7000, -3}},
  };
  for (const auto& [surf, layers, expected] : cases) {
    host.clear();
    set_adv("surf_mesh_cells", surf);
    set_adv("n_layers", layers);
    EXPECT_EQ(run_and_read_size(), expected);
  }
}

TEST_F(MeshSizeTest, OneOverrideAloneFails) {
  set_adv("surf_mesh_cells", Value(6000));
  expect_value_error(kOverrideMessage);
  set_adv("surf_mesh_cells", Value());
  set_adv("n_layers", Value(0));
  expect_value_error(kOverrideMessage);
}

TEST_F(MeshSizeTest, MeshCellsBelowOneFails) {
  // 0.5 truncates to 0, so it fails the at-least-one check just like 0 and -5.
  for (const Value& cells : {Value(0), Value(-5), Value(0.5)}) {
    skill.inputs.set("mesh_cells", cells);
    expect_value_error(kMeshCellsMessage);
  }
}

TEST_F(MeshSizeTest, UnconvertibleValuesFailTheConversion) {
  // A null mesh_cells fails in conversion, not in the range check.
  skill.inputs.set("mesh_cells", Value());
  EXPECT_THROW(skill.run(), ConversionError);
  skill.inputs.erase("mesh_cells");  // absent reads as none
  EXPECT_THROW(skill.run(), ConversionError);
  skill.inputs = default_inputs();
  // n_layers is valid here, so the failure comes from converting the text and names
  // surf_mesh_cells.
  set_adv("surf_mesh_cells", Value("many"));
  set_adv("n_layers", Value(50));
  try {
    skill.run();
    ADD_FAILURE();
  } catch (const ConversionError& e) {
    EXPECT_THAT(e.what(), HasSubstr("surf_mesh_cells"));
  }
}

TEST_F(MeshSizeTest, BothOverrideEntriesMustExist) {
  // Both entries must be present, and an entry that is a mapping without a value key also raises
  // KeyError.
  skill.adv_params.erase("n_layers");
  EXPECT_THROW(skill.run(), KeyError);
  skill.adv_params = realistic_adv_params();
  skill.adv_params.set("surf_mesh_cells", Value(Map{}));
  EXPECT_THROW(skill.run(), KeyError);
}

}  // namespace
}  // namespace skyloft::wing::test
