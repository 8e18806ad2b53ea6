/*
 * Checks the command chain that run builds and hands to the host's _execute_commands: one mesh
 * command for script_generate_mesh.py, any refinement lines from the host, then fixed
 * post-processing lines that end by touching run_finished.pid. run first removes a leftover marker
 * file, asks the host for refinement lines, has the host quote each of the six section lists, and
 * converts every setting to one command word; only then does it hand the whole chain over with
 * phase run. A failed conversion stops the run before the hand-over, so nothing reaches the
 * background. Table tests fix the exact text each setting turns into.
 */
#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "cfd_mesh_fixture.hpp"
#include "skyloft/errors.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"

namespace skyloft::wing::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The defaults give this line. -surf_mesh_cells=4000 and -n_layers=50 come from mesh_cells 200000
// because both overrides are null, floats keep a trailing .0, and > starts a fresh log that the
// later lines extend with >>.
const char* const kDefaultMeshCommand =
    "python script_generate_mesh.py -airfoil_profiles naca0012 naca0012 -chords 1.0 1.0 -spans 3.0 -sweeps 0.0 "
    "-dihedrals 0.0 -twists 0.0 -surf_mesh_cells=4000 -blunt_te=0.002 -trailing_edge_shape=sharp -tip_cluster=1.5 "
    "-le_cluster=0.5 -te_cluster=0.25 -farfield_scale=20.0 -n_layers=50 -d0=1e-05 -y_plus=50.0 -mach_number=0.2 "
    "-reynolds_number=5000000.0 -hyperbolic_sweeps=40 -neighbor_rings=2 -diffuse_start=0.3 -sym_axis=y "
    "-sym_decay=0.5 > log_mesh.txt 2>&1";

// The last line creates the marker that review_run waits for; the mv ends with || true so a
// missing file does not fail the chain.
const List kPostProcessing{
    Value("createPatch -overwrite >> log_mesh.txt 2>&1"),
    Value("renumberMesh -overwrite >> log_mesh.txt 2>&1"),
    Value("rm -rf VTK >> log_mesh.txt 2>&1"),
    Value("foamToVTK -latestTime -patches '(wing sym)' -one-boundary >> log_mesh.txt 2>&1"),
    Value("mv VTK/*/boundary.vtp VTK/ >> log_mesh.txt 2>&1 || true"),
    Value("touch run_finished.pid"),
};

TEST_F(CfdMeshTest, DefaultMeshCommandInFull) { EXPECT_EQ(run_mesh_command(), kDefaultMeshCommand); }

TEST_F(CfdMeshTest, WholeChainWithoutRefinement) {
  skill.run();
  List expected{Value(kDefaultMeshCommand)};
  expected.insert(expected.end(), kPostProcessing.begin(), kPostProcessing.end());
  EXPECT_EQ(chain(), expected);
}

TEST_F(CfdMeshTest, HostRefinementLinesComeRightAfterTheMeshCommand) {
  // The box is two corner points and goes to the host unchanged, under the keyword
  // local_refine_box together with is2D false and with no positional arguments.
  const Value box(List{Value(List{Value(0.0), Value(0.0), Value(0.0)}), Value(List{Value(1.0), Value(2.0), Value(0.5)})});
  skill.inputs.set("local_refine_box", box);
  host.returns("_build_box_local_refine_commands",
               Value(List{Value("topoSet >> log_mesh.txt 2>&1"), Value("refineMesh -overwrite >> log_mesh.txt 2>&1")}));
  skill.run();
  List expected{Value(kDefaultMeshCommand), Value("topoSet >> log_mesh.txt 2>&1"),
                Value("refineMesh -overwrite >> log_mesh.txt 2>&1")};
  expected.insert(expected.end(), kPostProcessing.begin(), kPostProcessing.end());
  EXPECT_EQ(chain(), expected);
  const auto refine = host.calls_to("_build_box_local_refine_commands");
  ASSERT_EQ(refine.size(), 1u);
  EXPECT_TRUE(refine[0].positional.empty());
  EXPECT_EQ(refine[0].keywords, (Map{{"local_refine_box", box}, {"is2D", Value(false)}}));
}

TEST_F(CfdMeshTest, RunCallsTheHostInOrderAndHandsTheChainToTheBackground) {
  dir.write("run_finished.pid");
  bool marker_gone_before_refinement = false;
  // The handler checks for the marker at the moment refinement is asked for, which proves the
  // leftover marker is removed before the host is called.
  host.on("_build_box_local_refine_commands", [&](const CallArgs&) {
    marker_gone_before_refinement = !dir.exists("run_finished.pid");
    return Value(List{});
  });
  skill.run();
  EXPECT_TRUE(marker_gone_before_refinement);
  // The host sees refinement first, then one quoted_values call per section list in the order they
  // appear in the command, then a single hand-over.
  EXPECT_EQ(host.call_names(),
            (std::vector<std::string>{"BaseSkill.__init__", "_build_box_local_refine_commands", "quoted_values",
                                      "quoted_values", "quoted_values", "quoted_values", "quoted_values",
                                      "quoted_values", "_execute_commands"}));
  const auto quoted = host.calls_to("quoted_values");
  const char* const lists[] = {"airfoil_profiles", "chords", "spans", "sweeps", "dihedrals", "twists"};
  for (std::size_t i = 0; i < 6; ++i) {
    // Each quoted_values call gets the input list itself as its only positional argument.
    EXPECT_EQ(quoted[i].positional, (List{skill.inputs.at(lists[i])})) << lists[i];
    EXPECT_TRUE(quoted[i].keywords.empty());
  }
  EXPECT_EQ(host.calls_to("_execute_commands").at(0).keywords, (Map{{"phase", Value("run")}}));
  // Only the chain's final touch line would create the marker again.
  EXPECT_FALSE(dir.exists("run_finished.pid"));
}

TEST_F(CfdMeshTest, ListWordsAreTheHostsWordsUnchanged) {
  // The stub wraps each item in angle brackets, which shows that the skill inserts the host's
  // words with no further quoting or conversion.
  host.on("quoted_values", [](const CallArgs& args) {
    List words;
    for (const Value& item : args.positional.at(0).as_list()) words.emplace_back(fmt::format("<{}>", plain_text(item)));
    return Value(words);
  });
  skill.inputs.set("airfoil_profiles", Value(List{Value("naca2412"), Value("my foil")}));
  // An empty spans list leaves its flag with no words after it.
  skill.inputs.set("spans", Value(List{}));
  EXPECT_THAT(run_mesh_command(),
              HasSubstr("-airfoil_profiles <naca2412> <my foil> -chords <1.0> <1.0> -spans -sweeps <0.0> "));
}

TEST_F(CfdMeshTest, AWordThatIsNotATextFailsTheRun) {
  // A list holding an item that is not a text, and a null in place of a list, are both rejected
  // with TypeError before anything is handed over.
  host.returns("quoted_values", Value(List{Value(1.0)}));
  EXPECT_THROW(skill.run(), TypeError);
  host.returns("quoted_values", Value());
  EXPECT_THROW(skill.run(), TypeError);
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
}

// One table row: value goes into the advanced setting, or into the input, named by setting; word
// is the exact token expected in the mesh command.
struct WordCase {
  const char* setting;  // an advanced setting, or an input when `input` is set
  Value value;
  const char* word;
  bool input = false;
};

class MeshWordTest : public CfdMeshTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(MeshWordTest, EachRowConvertsItsValue) {
  if (GetParam().input) {
    skill.inputs.set(GetParam().setting, GetParam().value);
  } else {
    set_adv(GetParam().setting, GetParam().value);
  }
  const std::string command = run_mesh_command();
  // The blanks on both sides make the match a whole word, so -d0=0.0, for example, cannot match
  // the start of a longer token.
  EXPECT_THAT(command, HasSubstr(std::string(" ") + GetParam().word + " ")) << command;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MeshWordTest,
    ::testing::Values(WordCase{"blunt_te", Value(1), "-blunt_te=1.0"},
                      WordCase{"blunt_te", Value(" 0.004 "), "-blunt_te=0.004"},
                      WordCase{"trailing_edge_shape", Value(), "-trailing_edge_shape=None"},
                      WordCase{"trailing_edge_shape", Value("round cut"), "-trailing_edge_shape='round cut'"},
                      WordCase{"trailing_edge_shape", Value(2.5), "-trailing_edge_shape=2.5"},
                      WordCase{"tip_cluster", Value(2), "-tip_cluster=2.0"},
                      WordCase{"le_cluster", Value(1e-05), "-le_cluster=1e-05"},
                      WordCase{"te_cluster", Value("0.75"), "-te_cluster=0.75"},
                      WordCase{"farfield_scale", Value(30), "-farfield_scale=30.0"},
                      WordCase{"d0", Value(2.5e-07), "-d0=2.5e-07"},
                      WordCase{"d0", Value(0), "-d0=0.0"},
                      WordCase{"y_plus", Value(1), "-y_plus=1.0", true},
                      WordCase{"mach_number", Value("0.85"), "-mach_number=0.85", true},
                      WordCase{"reynolds_number", Value(1e16), "-reynolds_number=1e+16", true},
                      WordCase{"hyperbolic_sweeps", Value(39.9), "-hyperbolic_sweeps=39"},
                      WordCase{"hyperbolic_sweeps", Value(" 60 "), "-hyperbolic_sweeps=60"},
                      WordCase{"neighbor_rings", Value(-2.5), "-neighbor_rings=-2"},
                      WordCase{"diffuse_start", Value(0), "-diffuse_start=0.0"},
                      WordCase{"diffuse_start", Value("0.1"), "-diffuse_start=0.1"},
                      WordCase{"sym_axis", Value(), "-sym_axis=None"},
                      WordCase{"sym_axis", Value(true), "-sym_axis=True"},
                      WordCase{"sym_axis", Value(List{Value("y"), Value("z")}),
                               R"(-sym_axis='['"'"'y'"'"', '"'"'z'"'"']')"},
                      WordCase{"sym_decay", Value(1), "-sym_decay=1.0"}));

TEST_F(CfdMeshTest, NullDiffuseStartDropsItsWord) {
  // A null diffuse_start omits the word entirely instead of writing None, and the words on either
  // side stay one blank apart.
  set_adv("diffuse_start", Value());
  const std::string command = run_mesh_command();
  EXPECT_THAT(command, Not(HasSubstr("-diffuse_start")));
  EXPECT_THAT(command, HasSubstr(" -neighbor_rings=2 -sym_axis=y "));
}

TEST_F(CfdMeshTest, AsIsTextWithShellCharactersRunsNothing) {
  // The text is single-quoted as one word, so the shell hands it to the script instead of running
  // the part after the semicolon.
  set_adv("trailing_edge_shape", Value("sharp; touch pwned"));
  EXPECT_THAT(run_mesh_command(), HasSubstr(" -trailing_edge_shape='sharp; touch pwned' "));
}

// named is a substring that the error message must contain.
struct FailureCase {
  const char* label;
  std::function<void(Map& inputs, Map& adv)> change;
  const char* named;  // what the error message names
};

class MeshRunFailureTest : public CfdMeshTest, public ::testing::WithParamInterface<FailureCase> {};

// Conversion failures end the run after the host gave its refinement lines
// and before anything is handed over; the first failing word is reported.
TEST_P(MeshRunFailureTest, FirstFailingWordEndsTheRun) {
  // The leftover marker is planted to check that it is removed even when the run later fails.
  dir.write("run_finished.pid");
  GetParam().change(skill.inputs, skill.adv_params);
  try {
    skill.run();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // Any Error subclass is accepted; only the name of the setting in the message is checked.
    EXPECT_THAT(e.what(), HasSubstr(GetParam().named));
  }
  EXPECT_FALSE(dir.exists("run_finished.pid"));
  EXPECT_EQ(host.calls_to("_build_box_local_refine_commands").size(), 1u);
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MeshRunFailureTest,
    ::testing::Values(
        FailureCase{"null_d0", [](Map&, Map& adv) { adv.set("d0", setting(Value())); }, "d0"},
        FailureCase{"blunt_te_before_d0",
                    [](Map&, Map& adv) {
                      // Both settings are bad, but blunt_te is converted first, matching its
                      // earlier place in the command.
                      adv.set("blunt_te", setting(Value("thin")));
                      adv.set("d0", setting(Value()));
                    },
                    "blunt_te"},
        FailureCase{"missing_sym_decay", [](Map&, Map& adv) { adv.erase("sym_decay"); }, "sym_decay"},
        FailureCase{"entry_without_value",
                    [](Map&, Map& adv) { adv.set("tip_cluster", Value(Map{{"default", Value(1.0)}})); },
                    "tip_cluster"},
        FailureCase{"whole_number_text", [](Map&, Map& adv) { adv.set("neighbor_rings", setting(Value("1.5"))); },
                    "neighbor_rings"},
        FailureCase{"null_y_plus", [](Map& in, Map&) { in.set("y_plus", Value()); }, "y_plus"},
        FailureCase{"missing_twists", [](Map& in, Map&) { in.erase("twists"); }, "twists"},
        FailureCase{"diffuse_start_not_a_number",
                    [](Map&, Map& adv) { adv.set("diffuse_start", setting(Value(false))); },
                    "diffuse_start"}),
    [](const auto& info) { return std::string(info.param.label); });

// The refine box is read after the marker is removed but before the host is asked. A missing key
// raises KeyError, and no host call is recorded beyond the one made at construction.
TEST_F(CfdMeshTest, MissingRefineBoxEndsTheRunBeforeTheHostIsAsked) {
  dir.write("run_finished.pid");
  skill.inputs.erase("local_refine_box");
  EXPECT_THROW(skill.run(), KeyError);
  EXPECT_FALSE(dir.exists("run_finished.pid"));
  EXPECT_EQ(host.call_names(), std::vector<std::string>{"BaseSkill.__init__"});
}

TEST_F(CfdMeshTest, LeftoverMarkerIsRemovedEvenWhenTheRunFailsOnMeshSize) {
  dir.write("run_finished.pid");
  // Setting only n_layers breaks the both-or-none rule for size overrides and raises ValueError,
  // by which time the marker is already gone.
  set_adv("n_layers", Value(50));
  EXPECT_THROW(skill.run(), ValueError);
  EXPECT_FALSE(dir.exists("run_finished.pid"));
  // With no marker the review keeps answering with the pending record.
  EXPECT_EQ(skill.review_run().as_map().at("status"), Value("running"));
}

TEST_F(CfdMeshTest, MarkerDirectoryIsLeftInPlace) {
  // Only a regular file is removed; a directory with the marker's name survives the run.
  dir.mkdir("run_finished.pid");
  skill.run();
  EXPECT_TRUE(dir.exists("run_finished.pid"));
}

TEST_F(CfdMeshTest, RefinementResultThatIsNotASequenceFailsBeforeHandOver) {
  // A null refinement result cannot be joined into the chain, so it raises TypeError before the
  // hand-over.
  host.returns("_build_box_local_refine_commands", Value());
  EXPECT_THROW(skill.run(), TypeError);
  EXPECT_TRUE(host.calls_to("_execute_commands").empty());
}

}  // namespace
}  // namespace skyloft::wing::test
