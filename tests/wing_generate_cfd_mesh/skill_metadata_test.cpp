/*
 * Checks the metadata the CFD mesh skill hands to its base initializer, and the table builder
 * behind it. RecordingHost records that initializer call, so the tests read the name, description,
 * input table and keywords straight from what the constructor passed. They compare the table with
 * a full written-out copy. Further tests require that each entry holds just type, default and
 * description, that two skills get separate default lists, and that build_input_info keeps the
 * order its rows are given in.
 */
#include "wing_generate_cfd_mesh/skill_metadata.hpp"

#include <gtest/gtest.h>

#include "recording_host.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {
namespace {

using skyloft::testing::kSkillInit;
using skyloft::testing::RecordingHost;

// Builds one entry with its keys in the order the skill uses; since Map compares keys in order,
// that order is part of what is checked.
Value entry(const char* type, Value default_value, const char* description) {
  return Value(Map{{"type", Value(type)}, {"default", std::move(default_value)}, {"description", Value(description)}});
}

// The table as the skill's users see it, written out in full.
Map expected_cfd_mesh_table() {
  // Default kinds matter here: mesh_cells is an integer, y_plus and the flow values are floats,
  // and local_refine_box is null rather than an empty list.
  return Map{
      {"airfoil_profiles",
       entry("list[str]", Value(List{Value("naca0012"), Value("naca0012")}),
             "N airfoil profile names ordered root to tip. NACA 4-digit names are handled directly; other names are "
             "resolved from profiles/<name>.dat or downloaded from the UIUC database.")},
      {"chords", entry("list[float]", Value(List{Value(1.0), Value(1.0)}),
                       "N chord lengths in meters ordered root to tip.")},
      {"spans", entry("list[float]", Value(List{Value(3.0)}),
                      "N-1 span lengths in meters, one per span segment ordered root to tip.")},
      {"sweeps", entry("list[float]", Value(List{Value(0.0)}),
                       "N-1 leading-edge sweep angles in degrees, one per span segment ordered root to tip.")},
      {"dihedrals", entry("list[float]", Value(List{Value(0.0)}),
                          "N-1 dihedral angles in degrees, one per span segment ordered root to tip.")},
      {"twists", entry("list[float]", Value(List{Value(0.0)}),
                       "N-1 twist angles in degrees ordered from the first non-root section to the tip. Positive is "
                       "nose-up.")},
      {"mesh_cells", entry("int", Value(200000),
                           "Target total volume mesh cell count used to auto-compute `surf_mesh_cells` and `n_layers` "
                           "when those advanced settings are both unset.")},
      {"y_plus", entry("float", Value(50.0),
                       "Target near-wall spacing in wall units (`y+`) used to estimate the first-layer cell size `d0` "
                       "when `d0` is not provided.")},
      {"mach_number", entry("float", Value(0.2),
                            "Freestream Mach number used together with `y_plus`, `reynolds_number`, and `ref_chord` to "
                            "estimate the near-wall first-layer cell size `d0` when `d0` is not provided.")},
      {"reynolds_number", entry("float", Value(5000000.0),
                                "Freestream Reynolds number used together with `y_plus`, `mach_number`, and `ref_chord` "
                                "to estimate the near-wall first-layer cell size `d0` when `d0` is not provided.")},
      {"local_refine_box", entry("list[list[float]]", Value(),
                                 "Optional two-corner local refinement box `[[x0, y0, z0], [x1, y1, z1]]`. Leave unset "
                                 "for no local refinement.")},
  };
}

TEST(CfdMeshMetadata, ConstructorHandsExactlyItsMetadataToTheBaseSkill) {
  RecordingHost host;
  WingGenerateCFDMesh skill(host.framework, host.bindings());
  // The constructor must make exactly one host call, the base initializer.
  ASSERT_EQ(host.call_names(), std::vector<std::string>{std::string(kSkillInit)});
  const auto& call = host.calls.front();
  ASSERT_EQ(call.positional.size(), 3u);
  EXPECT_EQ(call.positional[0], Value("generate-cfd-mesh"));
  // The description is compared character for character, trailing space included.
  EXPECT_EQ(call.positional[1], Value("Generate a wing CFD volume mesh through the compiled skyloft_mesh API. "));
  // Map equality compares keys in order, so this also fixes the order of the
  // eleven inputs and of type/default/description within each entry; strict
  // value equality tells 200000 from 200000.0 and None from an empty list.
  EXPECT_EQ(call.positional[2], Value(expected_cfd_mesh_table()));
  // prereq_skill is passed explicitly as null next to the asset package.
  EXPECT_EQ(call.keywords, (Map{{"asset_package", Value("wing_assets")}, {"prereq_skill", Value()}}));
  // name carries the same text that was passed to the base.
  EXPECT_EQ(skill.name, "generate-cfd-mesh");
}

TEST(CfdMeshMetadata, EveryEntryHasExactlyTypeDefaultDescription) {
  RecordingHost host;
  WingGenerateCFDMesh skill(host.framework, host.bindings());
  // Eleven entries, one per row of the expected table.
  ASSERT_EQ(skill.input_info().size(), 11u);
  for (const auto& [name, info] : skill.input_info()) {
    EXPECT_EQ(info.as_map().keys(), (std::vector<std::string>{"type", "default", "description"})) << name;
  }
}

TEST(CfdMeshMetadata, TwoConstructionsShareNoList) {
  RecordingHost host;
  WingGenerateCFDMesh first(host.framework, host.bindings());
  WingGenerateCFDMesh second(host.framework, host.bindings());
  // Returns a reference into the skill's own table, so comparing addresses tells whether two
  // skills share one list object.
  const auto chords_default = [](const WingSkill& skill) -> const List& {
    return skill.input_info().at("chords").as_map().at("default").as_list();
  };
  EXPECT_NE(&chords_default(first), &chords_default(second));
  // Growing a copy of the table recorded from the first construction must leave both skills'
  // chords defaults at two entries.
  Map changed = host.calls[0].positional[2].as_map();
  changed.at("chords").as_map().at("default").as_list().emplace_back(9.0);
  EXPECT_EQ(chords_default(second).size(), 2u);
  EXPECT_EQ(chords_default(first).size(), 2u);
}

TEST(SkillMetadata, TableKeepsDeclarationOrder) {
  // prereq_reference yields the $prereq.-prefixed text stored as a default, and rows keep their
  // given order, b before a, not sorted.
  const Map table = build_input_info({{"b", "int", Value(1), "first"}, {"a", "str", prereq_reference("a"), "second"}});
  EXPECT_EQ(table.keys(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(table.at("a").as_map().at("default"), Value("$prereq.a"));
}

}  // namespace
}  // namespace skyloft::wing
