/*
 * Exercises InputKeeper on a chain of three skills. Each skill names its prerequisite and has a
 * table of typed inputs whose defaults may point at the prerequisite with "$prereq.<name>". A test
 * call resolves a skill's inputs from the caller's values, the files kept by earlier calls and the
 * chain, lets an optional phase change them, and keeps the result under .skyloft/inputs in the
 * temporary case directory. The tests cover precedence along the chain, what the kept file
 * records, when it is rewritten, and which broken tables and names raise.
 */
#include "skyloft_host/skill_inputs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::host {
namespace {

using testing::TempCaseDir;

// An input-table entry with a type, a default and an empty description.
Value entry(const char* type, Value fallback) {
  return Value(Map{{"type", Value(type)}, {"default", std::move(fallback)}, {"description", Value("")}});
}

// Three skills chained like mesh -> fea mesh -> aero-structural run.
class InputChain : public ::testing::Test {
 protected:
  // mesh is the root. fea and struct take chords and mach_number from their prerequisite, and
  // struct's cst_coeffs has a null default.
  InputChain() {
    add("mesh", Value(),
        Map{{"chords", entry("list[float]", Value(List{Value(1.0), Value(1.0)}))},
            {"mach_number", entry("float", Value(0.2))},
            {"mesh_cells", entry("int", Value(200000))}});
    add("fea", Value("mesh"),
        Map{{"n_ribs", entry("int", Value(10))},
            {"chords", entry("list[float]", Value("$prereq.chords"))},
            {"mach_number", entry("float", Value("$prereq.mach_number"))}});
    add("struct", Value("fea"),
        Map{{"angle_of_attack", entry("float", Value(3.0))},
            {"chords", entry("list[float]", Value("$prereq.chords"))},
            {"mach_number", entry("float", Value("$prereq.mach_number"))},
            {"cst_coeffs", entry("list[float]", Value())}});
  }

  // Stores the skill under its name, replacing any skill already there; its settings carry the
  // asset package and the prerequisite's name, or null for none.
  void add(const char* name, Value prereq, Map table) {
    skills[name] = std::make_unique<BaseSkill>(framework, name, "", std::move(table),
                                               Map{{"asset_package", Value("wing_assets")}, {"prereq_skill", prereq}});
  }

  InputKeeper keeper() const {
    // The lookup gives null for an unknown name, which is how a prerequisite that names no skill
    // reaches the keeper.
    return InputKeeper(dir.path(), [this](std::string_view name) -> const BaseSkill* {
      const auto it = skills.find(std::string(name));
      return it == skills.end() ? nullptr : it->second.get();
    });
  }

  // One host call of a skill: resolve, let the "phase" change the inputs, keep.
  Map call(const char* name, const Map& caller = {}, const std::function<void(Map&)>& phase = {}) {
    // A new keeper is built for each step, so what one call passes to the next lives only in the
    // kept files on disk.
    const ResolvedInputs resolved = keeper().resolve(*skills.at(name), caller);
    Map after = resolved.inputs;
    if (phase) phase(after);
    keeper().keep(*skills.at(name), resolved, after);
    // Returns the inputs as resolved, before the phase's changes; those changes show up on the
    // next call.
    return resolved.inputs;
  }

  TempCaseDir dir;
  Framework framework;
  std::map<std::string, std::unique_ptr<BaseSkill>> skills;
};

TEST_F(InputChain, TableDefaultsTwoLinksUpWhenNothingRanThere) {
  // Nothing has run, so struct's references go through fea to mesh's table defaults, and the keys
  // follow struct's table order.
  const Map inputs = call("struct");
  EXPECT_EQ(inputs.keys(), (std::vector<std::string>{"angle_of_attack", "chords", "mach_number", "cst_coeffs"}));
  EXPECT_EQ(inputs.at("chords"), Value(List{Value(1.0), Value(1.0)}));
  EXPECT_EQ(inputs.at("mach_number"), Value(0.2));
  EXPECT_EQ(inputs.at("cst_coeffs"), Value());
}

TEST_F(InputChain, TheRootsKeptInputsReachTheEndOfTheChain) {
  // fea never runs, yet struct reaches mesh's kept chords (2.0, 1.5) through fea's reference.
  call("mesh", Map{{"chords", Value(List{Value(2.0), Value(1.5)})}});
  const Map inputs = call("struct");
  EXPECT_EQ(inputs.at("chords"), Value(List{Value(2.0), Value(1.5)}));
  EXPECT_EQ(inputs.at("mach_number"), Value(0.2));
}

TEST_F(InputChain, TheMiddleSkillsOwnValueWinsOverTheRoots) {
  call("mesh", Map{{"mach_number", Value(0.3)}});
  // fea's own 0.5 wins over mesh's 0.3, while chords, set nowhere, stays at mesh's default.
  call("fea", Map{{"mach_number", Value(0.5)}});
  const Map inputs = call("struct");
  EXPECT_EQ(inputs.at("mach_number"), Value(0.5));
  EXPECT_EQ(inputs.at("chords"), Value(List{Value(1.0), Value(1.0)}));
}

TEST_F(InputChain, InheritedValuesFollowThePrerequisiteUntilSetHere) {
  // An inherited mach_number keeps following mesh, so the second struct call sees 0.4. Once the
  // caller sets 0.6 on struct, the value is struct's own, and mesh's later 0.1 no longer reaches
  // it.
  call("struct");
  call("mesh", Map{{"mach_number", Value(0.4)}});
  EXPECT_EQ(call("struct").at("mach_number"), Value(0.4));
  call("struct", Map{{"mach_number", Value(0.6)}});
  call("mesh", Map{{"mach_number", Value(0.1)}});
  EXPECT_EQ(call("struct").at("mach_number"), Value(0.6));
}

TEST_F(InputChain, WhatAPhaseStoresReachesTheNextCall) {
  // The phase adds a name that is not in the table and replaces two names that are; all three come
  // back on the next call.
  call("struct", {}, [](Map& inputs) {
    inputs.set("solver_name", Value("DASimpleFoam"));
    inputs.set("cst_coeffs", Value(List{Value(1), Value(0.5)}));
    inputs.set("chords", Value(List{Value(9.0), Value(9.0)}));
  });
  const Map inputs = call("struct");
  EXPECT_EQ(inputs.at("solver_name"), Value("DASimpleFoam"));
  EXPECT_EQ(inputs.at("cst_coeffs"), Value(List{Value(1), Value(0.5)}));
  // Replaced by the phase, so no longer taken from the prerequisite.
  EXPECT_EQ(inputs.at("chords"), Value(List{Value(9.0), Value(9.0)}));
}

TEST_F(InputChain, CallerValuesReachTheSkillAsGiven) {
  // Caller values are not converted to the table's types: the integer 3 for a float, the text
  // "0.5" and a mixed list all stay as given.
  const Map inputs = call("struct", Map{{"angle_of_attack", Value(3)}, {"mach_number", Value("0.5")},
                                        {"chords", Value(List{Value(1), Value("2")})}});
  EXPECT_EQ(inputs.at("angle_of_attack"), Value(3));
  EXPECT_EQ(inputs.at("mach_number"), Value("0.5"));
  EXPECT_EQ(inputs.at("chords"), Value(List{Value(1), Value("2")}));
}

TEST_F(InputChain, TheKeptFileHoldsTheInputsAndTheInheritedNames) {
  call("fea", Map{{"n_ribs", Value(12)}});
  const Value kept = read_json_file(dir.path() / ".skyloft/inputs/fea.json", Utf8Mode::Strict);
  EXPECT_EQ(kept.as_map().at("inputs").as_map().at("n_ribs"), Value(12));
  // "inherited" lists the names taken from the prerequisite, here chords and mach_number in table
  // order.
  EXPECT_EQ(kept.as_map().at("inherited"), Value(List{Value("chords"), Value("mach_number")}));
}

TEST_F(InputChain, TheKeptFileIsRewrittenOnlyWhenItsTextChanges) {
  const auto file = dir.path() / ".skyloft/inputs/fea.json";
  const auto inode = [&file] {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_ino;
  };
  call("fea", Map{{"n_ribs", Value(12)}});
  const auto first = inode();
  // The same inputs give the same text, so the file keeps its inode; a different n_ribs changes
  // the text, and the file is replaced with a new inode.
  call("fea");  // keeps what it found
  EXPECT_EQ(inode(), first);
  call("fea", Map{{"n_ribs", Value(14)}});
  EXPECT_NE(inode(), first);  // replaced through a temporary file
  EXPECT_EQ(read_json_file(file, Utf8Mode::Strict).as_map().at("inputs").as_map().at("n_ribs"), Value(14));
}

TEST_F(InputChain, UnknownNamesAndBrokenReferencesRaise) {
  // A misspelt caller name raises KeyError, and so do a reference the prerequisite's table lacks
  // and a prerequisite that names no skill. A reference with no prerequisite raises ValueError,
  // and so does a skill that is its own prerequisite.
  EXPECT_THROW(call("struct", Map{{"angle_of_atack", Value(2.0)}}), KeyError);
  add("orphan", Value(), Map{{"chords", entry("list[float]", Value("$prereq.chords"))}});
  EXPECT_THROW(call("orphan"), ValueError);
  add("lost", Value("mesh"), Map{{"span", entry("float", Value("$prereq.span"))}});
  EXPECT_THROW(call("lost"), KeyError);
  add("stray", Value("nowhere"), Map{{"chords", entry("list[float]", Value("$prereq.chords"))}});
  EXPECT_THROW(call("stray"), KeyError);
  add("loop", Value("loop"), Map{{"chords", entry("list[float]", Value("$prereq.chords"))}});
  EXPECT_THROW(call("loop"), ValueError);
}

}  // namespace
}  // namespace skyloft::host
