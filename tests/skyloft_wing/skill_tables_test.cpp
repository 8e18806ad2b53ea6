/*
 * Loads the wing module, constructs its agent once per test, and checks the arguments each of the
 * six skills passed to the base-skill constructor, as the RecordingHost recorded them. SetUp
 * collects those kSkillInit calls. init_of finds a call by its first positional argument, the
 * skill name, and table_of takes its third, the input table: a Map from input name to an entry
 * Map. expect_metadata and expect_table compare one call against the expected description,
 * keywords and ordered rows. The remaining tests check rules shared by every table and that the
 * constructed skill objects keep what they declared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "loaded_wing_module.hpp"
#include "recording_host.hpp"
#include "skyloft_base/base_agent.hpp"
#include "skyloft_base/base_skill.hpp"

// The metadata each skill hands to the base skill, as the host receives it
// from the loaded module: positional name, description and input table, then
// the keywords asset_package and prereq_skill.

namespace skyloft::testing {
namespace {

// One expected row of an input table, with the three entry values in the order kEntryKeys gives.
// default_value is a Value so that an expected null, int, float, list or "$prereq." text is
// compared exactly.
struct ExpectedInput {
  const char* name;
  const char* type;
  Value default_value;
  const char* description;
};

// Rows are in table order, because expect_table pairs row k with the k-th table entry; reordering
// either side fails. The 17 rows mix the skill's own settings with "$prereq.<name>" references and
// a null cst_coeffs default.
const ExpectedInput kAeroOptimizationInputs[] = {
    {"angle_of_attack", "float", Value(2.0), "Initial freestream angle of attack in degrees."},
    {"airfoil_profiles", "list[str]", Value("$prereq.airfoil_profiles"),
     "Section airfoil profile names ordered root to tip. These are used to fit CST coefficients when `cst_coeffs` "
     "is not provided."},
    {"mach_number", "float", Value("$prereq.mach_number"),
     "Freestream Mach number. If not provided, inherit it from the pre_req skill: generate-cfd-mesh."},
    {"reynolds_number", "float", Value("$prereq.reynolds_number"),
     "Freestream Reynolds number. If not provided, inherit it from the pre_req skill: generate-cfd-mesh."},
    {"optimizer", "str", Value("SLSQP"),
     "Optimization algorithm to use. Defaults to SLSQP; supported values are SLSQP, IPOPT, and SNOPT."},
    {"lift_constraint", "float", Value(0.5), "Target lift coefficient equality constraint."},
    {"le_radius_constraint", "float", Value(0.7),
     "Lower bound on normalized leading-edge radius. Set to a negative value to disable it."},
    {"thickness_constraint", "float", Value(0.5),
     "Lower bound on normalized wing section thickness. Set to a negative value to disable it."},
    {"volume_constraint", "float", Value(1.0),
     "Lower bound on normalized wing volume. Set to a negative value to disable it."},
    {"max_opt_iters", "int", Value(100), "Maximum number of optimization iterations."},
    {"cst_coeffs", "list[float]", Value(),
     "Flattened wing CST coefficients ordered section by section as `[upper..., lower...]` for each spanwise "
     "section. If omitted, prepare fits them from `airfoil_profiles`."},
    {"chords", "list[float]", Value("$prereq.chords"),
     "Section chord lengths in meters. Must match the generate-cfd-mesh inputs."},
    {"sweeps", "list[float]", Value("$prereq.sweeps"),
     "Section leading-edge sweep angles in degrees (N-1 values). Must match the generate-cfd-mesh inputs."},
    {"dihedrals", "list[float]", Value("$prereq.dihedrals"),
     "Section dihedral angles in degrees (N-1 values). Must match the generate-cfd-mesh inputs."},
    {"spans", "list[float]", Value("$prereq.spans"),
     "Section span lengths in meters (N-1 values). Must match the generate-cfd-mesh inputs."},
    {"twists", "list[float]", Value("$prereq.twists"),
     "Section twist angles in degrees (N-1 values). Must match the generate-cfd-mesh inputs."},
    {"n_cpu_cores", "int", Value(1), "Number of MPI ranks to use for the optimization run."},
};

// 14 rows: six mesh and wingbox settings with literal defaults, then the eight inputs taken by
// reference, in a different order from the aerodynamic tables.
const ExpectedInput kFeaMeshInputs[] = {
    {"n_ribs", "int", Value(10), "Number of ribs in the spanwise direction."},
    {"n_spars", "int", Value(2), "Number of spars in the chordwise direction."},
    {"total_elements_target", "int", Value(3000),
     "Requested total number of shell elements. The mesh generator scales the baseline 20 x 50 x 3 density and "
     "evenly distributes it across ribs, spars, and thickness."},
    {"wingbox_span", "float", Value(0.95),
     "Fraction of the full wing span covered by the wingbox layout. Default: 0.95."},
    {"wingbox_chord_start", "float", Value(0.2), "Wingbox front spar position as a fraction of local chord."},
    {"wingbox_chord_end", "float", Value(0.8), "Wingbox rear spar position as a fraction of local chord."},
    {"mach_number", "float", Value("$prereq.mach_number"),
     "Freestream Mach number inherited from generate-cfd-mesh for downstream coupled-analysis skills."},
    {"reynolds_number", "float", Value("$prereq.reynolds_number"),
     "Freestream Reynolds number inherited from generate-cfd-mesh for downstream coupled-analysis skills."},
    {"airfoil_profiles", "list[str]", Value("$prereq.airfoil_profiles"),
     "Section airfoil profile names inherited from generate-cfd-mesh for downstream VSP/CST-coupled skills."},
    {"chords", "list[float]", Value("$prereq.chords"),
     "Section chord lengths in meters inherited from generate-cfd-mesh for downstream coupled-analysis skills."},
    {"sweeps", "list[float]", Value("$prereq.sweeps"),
     "Section leading-edge sweep angles in degrees inherited from generate-cfd-mesh for downstream "
     "coupled-analysis skills."},
    {"dihedrals", "list[float]", Value("$prereq.dihedrals"),
     "Section dihedral angles in degrees inherited from generate-cfd-mesh for downstream coupled-analysis skills."},
    {"spans", "list[float]", Value("$prereq.spans"),
     "Section span lengths in meters inherited from generate-cfd-mesh for downstream coupled-analysis skills."},
    {"twists", "list[float]", Value("$prereq.twists"),
     "Section twist angles in degrees inherited from generate-cfd-mesh for downstream coupled-analysis skills."},
};

// 18 rows. Against the aerodynamic optimization table, optimizer, lift_constraint and
// max_opt_iters are absent, and fixed_lift_coeff plus three structural settings are added; the
// initial panel thickness defaults to 0.01.
const ExpectedInput kAeroStructSimulationInputs[] = {
    {"angle_of_attack", "float", Value(3.0), "Freestream angle of attack in degrees."},
    {"fixed_lift_coeff", "float", Value(-1.0),
     "Automatically vary the angle of attack to compute drag at the prescribed lift coefficient. Set it to -1.0 "
     "to disable."},
    {"airfoil_profiles", "list[str]", Value("$prereq.airfoil_profiles"),
     "Section airfoil profile names ordered root to tip. These are used to fit CST coefficients when `cst_coeffs` "
     "is not provided."},
    {"mach_number", "float", Value("$prereq.mach_number"),
     "Freestream Mach number. If not provided, inherit it from the pre_req skill: generate-fea-mesh."},
    {"reynolds_number", "float", Value("$prereq.reynolds_number"),
     "Freestream Reynolds number. If not provided, inherit it from the pre_req skill: generate-fea-mesh."},
    {"cst_coeffs", "list[float]", Value(),
     "Flattened wing CST coefficients ordered section by section as `[upper..., lower...]` for each spanwise "
     "section. If omitted, prepare fits them from `airfoil_profiles`."},
    {"struct_material", "str", Value("aluminum"), "Structural material. Currently only `aluminum` is supported."},
    {"struct_panel_thickness", "float", Value(0.01), "Initial structural shell thickness in meters."},
    {"struct_safety_factor", "float", Value(1.5), "Safety factor used for the structural failure constraint."},
    {"le_radius_constraint", "float", Value(0.7),
     "Lower bound on normalized leading-edge radius. Set to a negative value to disable it."},
    {"thickness_constraint", "float", Value(0.5),
     "Lower bound on normalized wing section thickness. Set to a negative value to disable it."},
    {"volume_constraint", "float", Value(1.0),
     "Lower bound on normalized wing volume. Set to a negative value to disable it."},
    {"chords", "list[float]", Value("$prereq.chords"),
     "Section chord lengths in meters. Must match the upstream generate-fea-mesh / generate-cfd-mesh inputs."},
    {"sweeps", "list[float]", Value("$prereq.sweeps"),
     "Section leading-edge sweep angles in degrees (N-1 values). Must match the upstream generate-fea-mesh / "
     "generate-cfd-mesh inputs."},
    {"dihedrals", "list[float]", Value("$prereq.dihedrals"),
     "Section dihedral angles in degrees (N-1 values). Must match the upstream generate-fea-mesh / "
     "generate-cfd-mesh inputs."},
    {"spans", "list[float]", Value("$prereq.spans"),
     "Section span lengths in meters (N-1 values). Must match the upstream generate-fea-mesh / generate-cfd-mesh "
     "inputs."},
    {"twists", "list[float]", Value("$prereq.twists"),
     "Section twist angles in degrees (N-1 values). Must match the upstream generate-fea-mesh / generate-cfd-mesh "
     "inputs."},
    {"n_cpu_cores", "int", Value(1), "Number of MPI ranks to use for the aero-structural run."},
};

// 20 rows, close to the aero-structural simulation table: optimizer, lift_constraint and
// max_opt_iters come first or are added, fixed_lift_coeff is absent, and struct_panel_thickness
// defaults to 0.003 instead of 0.01.
const ExpectedInput kAeroStructOptimizationInputs[] = {
    {"optimizer", "str", Value("SLSQP"),
     "Optimization algorithm to use. Defaults to SLSQP; supported values are SLSQP, IPOPT, and SNOPT."},
    {"lift_constraint", "float", Value(0.5),
     "Target lift coefficient equality constraint used for the drag objective."},
    {"angle_of_attack", "float", Value(3.0), "Initial freestream angle of attack in degrees."},
    {"airfoil_profiles", "list[str]", Value("$prereq.airfoil_profiles"),
     "Section airfoil profile names ordered root to tip. These are used to fit CST coefficients when `cst_coeffs` "
     "is not provided."},
    {"mach_number", "float", Value("$prereq.mach_number"),
     "Freestream Mach number. If not provided, inherit it from the pre_req skill: generate-fea-mesh."},
    {"reynolds_number", "float", Value("$prereq.reynolds_number"),
     "Freestream Reynolds number. If not provided, inherit it from the pre_req skill: generate-fea-mesh."},
    {"max_opt_iters", "int", Value(100), "Maximum number of optimization iterations."},
    {"cst_coeffs", "list[float]", Value(),
     "Flattened wing CST coefficients ordered section by section as `[upper..., lower...]` for each spanwise "
     "section. If omitted, prepare fits them from `airfoil_profiles`."},
    {"struct_material", "str", Value("aluminum"), "Structural material. Currently only `aluminum` is supported."},
    {"struct_panel_thickness", "float", Value(0.003), "Initial structural shell thickness in meters."},
    {"struct_safety_factor", "float", Value(1.5), "Safety factor used for the structural failure constraint."},
    {"le_radius_constraint", "float", Value(0.7),
     "Lower bound on normalized leading-edge radius. Set to a negative value to disable it."},
    {"thickness_constraint", "float", Value(0.5),
     "Lower bound on normalized wing section thickness. Set to a negative value to disable it."},
    {"volume_constraint", "float", Value(1.0),
     "Lower bound on normalized wing volume. Set to a negative value to disable it."},
    {"chords", "list[float]", Value("$prereq.chords"),
     "Section chord lengths in meters. Must match the upstream generate-fea-mesh / generate-cfd-mesh inputs."},
    {"sweeps", "list[float]", Value("$prereq.sweeps"),
     "Section leading-edge sweep angles in degrees (N-1 values). Must match the upstream generate-fea-mesh / "
     "generate-cfd-mesh inputs."},
    {"dihedrals", "list[float]", Value("$prereq.dihedrals"),
     "Section dihedral angles in degrees (N-1 values). Must match the upstream generate-fea-mesh / "
     "generate-cfd-mesh inputs."},
    {"spans", "list[float]", Value("$prereq.spans"),
     "Section span lengths in meters (N-1 values). Must match the upstream generate-fea-mesh / generate-cfd-mesh "
     "inputs."},
    {"twists", "list[float]", Value("$prereq.twists"),
     "Section twist angles in degrees (N-1 values). Must match the upstream generate-fea-mesh / generate-cfd-mesh "
     "inputs."},
    {"n_cpu_cores", "int", Value(1), "Number of MPI ranks to use for the aero-structural optimization run."},
};
// The exact key order of every entry Map. Comparing whole key lists makes a missing, extra or
// reordered key a failure.
const std::vector<std::string> kEntryKeys{"type", "default", "description"};

class SkillTables : public ::testing::Test {
 protected:
  // Constructing the agent is what produces the kSkillInit calls; loading alone produces none.
  // inits_ is a snapshot taken after this single construction, so a test that constructs again
  // must query the host again. The ASSERT ends the test here unless exactly six calls were
  // recorded.
  void SetUp() override {
    module_ = load_wing_module(host_.framework);
    agent_ = module_->construct_agent();
    inits_ = host_.calls_to(kSkillInit);
    ASSERT_EQ(inits_.size(), 6U);
  }

  // The base-skill constructor call of the skill of that name.
  const RecordedCall& init_of(std::string_view name) const {
    // A linear search by skill name. An unknown name throws std::runtime_error, which googletest
    // reports as a failure of the test that asked.
    for (const auto& call : inits_) {
      if (call.positional.at(0) == Value(name)) return call;
    }
    throw std::runtime_error("no skill " + std::string(name));
  }
  // Position 2 of the recorded call is the input table; at() throws if the call recorded fewer
  // positional arguments.
  const Map& table_of(std::string_view name) const { return init_of(name).positional.at(2).as_map(); }

  void expect_metadata(std::string_view name, std::string_view description, const Value& prereq) const {
    const RecordedCall& call = init_of(name);
    // An ASSERT in a void helper returns from the helper only; the calling test goes on to its
    // next statement.
    ASSERT_EQ(call.positional.size(), 3U);
    EXPECT_EQ(call.positional[1], Value(description)) << name;
    // The keywords must be exactly these two. prereq_skill is null for the root skill and a skill
    // name for the others.
    EXPECT_EQ(call.keywords, (Map{{"asset_package", Value("wing_assets")}, {"prereq_skill", prereq}})) << name;
  }

  template <std::size_t N>
  void expect_table(std::string_view skill, const ExpectedInput (&expected)[N]) const {
    const Map& table = table_of(skill);
    ASSERT_EQ(table.size(), N) << skill;
    std::size_t i = 0;
    // Walks the table in its recorded order. i is incremented while fetching want, so the "#"
    // printed in a message is the 1-based row number.
    for (const auto& [name, entry] : table) {
      const ExpectedInput& want = expected[i++];
      EXPECT_EQ(name, want.name) << skill << " #" << i;
      // Stops checking this table at the first entry that is not a Map, because the lines that
      // follow would read it as one.
      ASSERT_TRUE(entry.is_map()) << name;
      EXPECT_EQ(entry.as_map().keys(), kEntryKeys) << name;
      EXPECT_EQ(entry.as_map().at("type"), Value(want.type)) << name;
      // Value equality also tells 1 from 1.0 and null from an empty list.
      EXPECT_EQ(entry.as_map().at("default"), want.default_value) << name;
      EXPECT_EQ(entry.as_map().at("description"), Value(want.description)) << name;
    }
  }

  // Input names in recorded table order, used where only the order of names is checked rather than
  // whole rows.
  std::vector<std::string> input_names(std::string_view skill) const { return table_of(skill).keys(); }

  // Members are destroyed in reverse order: agent_ first, then module_, then host_, whose
  // framework the module was loaded into.
  RecordingHost host_;
  std::unique_ptr<LoadedModule> module_;
  std::unique_ptr<BaseAgent> agent_;
  std::vector<RecordedCall> inits_;
};

TEST_F(SkillTables, AeroOptimization) {
  expect_metadata("run-aero-optimization",
                  "Run aerodynamic shape optimization for a wing case after mesh generation.",
                  Value("generate-cfd-mesh"));
  expect_table("run-aero-optimization", kAeroOptimizationInputs);
}

TEST_F(SkillTables, FeaMesh) {
  expect_metadata("generate-fea-mesh",
                  "Generate a wingbox FEA mesh for structural analysis using skyloft_mesh. Must be called after "
                  "generate-cfd-mesh because it requires wing.stl.",
                  Value("generate-cfd-mesh"));
  expect_table("generate-fea-mesh", kFeaMeshInputs);
}

TEST_F(SkillTables, AeroStructSimulation) {
  expect_metadata("run-aero-struct-simulation",
                  "Run an aero-structural simulation for a wing case after CFD mesh generation and FEA mesh "
                  "generation.",
                  Value("generate-fea-mesh"));
  expect_table("run-aero-struct-simulation", kAeroStructSimulationInputs);
}

TEST_F(SkillTables, AeroStructOptimization) {
  expect_metadata("run-aero-struct-optimization",
                  "Run an aero-structural optimization for a wing case after CFD mesh generation and FEA mesh "
                  "generation.",
                  Value("generate-fea-mesh"));
  expect_table("run-aero-struct-optimization", kAeroStructOptimizationInputs);
}

TEST_F(SkillTables, CfdMeshIsTheRootOfTheChain) {
  // The expected description ends with a space, and exact equality keeps it. A null prerequisite
  // marks this skill as the root.
  expect_metadata("generate-cfd-mesh", "Generate a wing CFD volume mesh through the compiled skyloft_mesh API. ",
                  Value());
  // Only names and order are checked here; spans comes before sweeps, unlike in the dependent
  // tables.
  EXPECT_EQ(input_names("generate-cfd-mesh"),
            (std::vector<std::string>{"airfoil_profiles", "chords", "spans", "sweeps", "dihedrals", "twists",
                                      "mesh_cells", "y_plus", "mach_number", "reynolds_number",
                                      "local_refine_box"}));
  const Map& table = table_of("generate-cfd-mesh");
  // 200000 must be an int and 5000000.0 a float; Value equality tells them apart.
  EXPECT_EQ(table.at("mesh_cells").as_map().at("default"), Value(200000));
  EXPECT_EQ(table.at("reynolds_number").as_map().at("default"), Value(5000000.0));
  EXPECT_EQ(table.at("chords").as_map().at("default"), Value(List{Value(1.0), Value(1.0)}));
  // local_refine_box defaults to null, not an empty list, and its type word is the only nested
  // list type.
  EXPECT_TRUE(table.at("local_refine_box").as_map().at("default").is_null());
  EXPECT_EQ(table.at("local_refine_box").as_map().at("type"), Value("list[list[float]]"));
}

TEST_F(SkillTables, AeroSimulationFollowsTheCfdMesh) {
  expect_metadata("run-aero-simulation", "Run an aerodynamic simulation for a wing case after mesh generation.",
                  Value("generate-cfd-mesh"));
  EXPECT_EQ(input_names("run-aero-simulation"),
            (std::vector<std::string>{"angle_of_attack", "fixed_lift_coeff", "airfoil_profiles", "mach_number",
                                      "reynolds_number", "cst_coeffs", "chords", "sweeps", "dihedrals", "spans",
                                      "twists", "n_cpu_cores"}));
  const Map& table = table_of("run-aero-simulation");
  // The aerodynamic simulation defaults to an angle of attack of 2.0, the aero-structural tables
  // to 3.0.
  EXPECT_EQ(table.at("angle_of_attack").as_map().at("default"), Value(2.0));
  EXPECT_EQ(table.at("mach_number").as_map().at("default"), Value("$prereq.mach_number"));
  EXPECT_TRUE(table.at("cst_coeffs").as_map().at("default").is_null());
  EXPECT_EQ(table.at("n_cpu_cores").as_map().at("default"), Value(1));
}

TEST_F(SkillTables, EveryEntryHasTheThreeKeysAndAKnownTypeWord) {
  // Every type word a table may use; any other word in any entry fails.
  const std::vector<Value> type_words{Value("int"),       Value("float"),       Value("str"),
                                      Value("list[str]"), Value("list[float]"), Value("list[list[float]]")};
  for (const auto& call : inits_) {
    // Covers all six tables, including the two that are otherwise checked only by name and by
    // selected defaults.
    for (const auto& [name, entry] : call.positional.at(2).as_map()) {
      EXPECT_EQ(entry.as_map().keys(), kEntryKeys) << name;
      const Value& type = entry.as_map().at("type");
      EXPECT_NE(std::find(type_words.begin(), type_words.end(), type), type_words.end()) << name;
    }
  }
}

TEST_F(SkillTables, DependentSkillsInheritTheSameEightInputsByReference) {
  const std::vector<std::string> inherited{"airfoil_profiles", "mach_number", "reynolds_number", "chords",
                                           "sweeps",           "dihedrals",   "spans",           "twists"};
  for (const char* skill : kRegistrationOrder) {
    // The root skill has no prerequisite, so it holds no references.
    if (std::string_view(skill) == "generate-cfd-mesh") continue;
    std::vector<std::string> references;
    for (const auto& [name, entry] : table_of(skill)) {
      const Value& dflt = entry.as_map().at("default");
      // A text default starting with "$prereq." must name its own input, so "chords" must default
      // to "$prereq.chords". Both lists are sorted, so only the set of referencing inputs is
      // compared, not their table positions.
      if (dflt.is_text() && dflt.as_text().starts_with("$prereq.")) {
        EXPECT_EQ(dflt.as_text(), "$prereq." + name) << skill;
        references.push_back(name);
      }
    }
    std::sort(references.begin(), references.end());
    std::vector<std::string> want = inherited;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(references, want) << skill;
  }
}

TEST_F(SkillTables, TheSkillObjectsKeepWhatTheyDeclared) {
  ASSERT_EQ(agent_->skills().size(), 6U);
  for (const auto& skill : agent_->skills()) {
    // Matches each skill object to its recorded call by name; a name with no recorded call throws
    // from init_of.
    const RecordedCall& call = init_of(skill->name);
    // input_info is wrapped in a Value so it can be compared as a whole with the recorded table.
    EXPECT_EQ(Value(skill->input_info()), call.positional.at(2)) << skill->name;
    EXPECT_EQ(skill->asset_package(), Value("wing_assets"));
    // The recorded prereq_skill keyword is null for generate-cfd-mesh, so that skill's object must
    // also report null.
    EXPECT_EQ(skill->prereq_skill(), call.keywords.at("prereq_skill"));
  }
}

TEST_F(SkillTables, EachConstructionBuildsItsOwnEqualTable) {
  // A second construction records six more kSkillInit calls. A fresh calls_to returns all twelve
  // in order, with the first construction's calls first.
  const auto second = module_->construct_agent();
  const auto inits = host_.calls_to(kSkillInit);
  ASSERT_EQ(inits.size(), 12U);
  // Call i and call i+6 are the same skill, so their positional name, description and table must
  // match. Keywords are not compared here.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(inits[i].positional, inits[i + 6].positional);
}

}  // namespace
}  // namespace skyloft::testing
