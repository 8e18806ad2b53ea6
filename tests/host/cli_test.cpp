// The skyloft command, run as a user runs it.

#include <gtest/gtest.h>

#include <filesystem>

#include "host_test_support.hpp"
#include "skyloft/json.hpp"
#include "skyloft_host/case_state.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::testing {
namespace {

using Args = std::vector<std::string>;

// Appends --case-dir with the test directory to the given arguments.
Args with_case(Args args, const TempCaseDir& dir) {
  args.push_back("--case-dir");
  args.push_back(dir.str());
  return args;
}

// Reads the case's audit log, one JSON record per line, in the order the commands were logged.
std::vector<Value> audit(const TempCaseDir& dir) { return json_lines(read_file(dir.str() + "/.skyloft/commands.jsonl")); }

// Six skills, one JSON line each. The first entry is compared whole, including the trailing space
// in its description. The fourth is the coupled skill, whose prerequisite is generate-fea-mesh.
TEST(SkyloftCommand, SkillsPrintsOneLinePerSkill) {
  const Outcome o = run_skyloft({"skills"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto skills = json_lines(o.out);
  ASSERT_EQ(skills.size(), 6u);
  EXPECT_EQ(skills[0], Value(Map{{"name", Value("generate-cfd-mesh")},
                                 {"description", Value("Generate a wing CFD volume mesh through the compiled "
                                                       "skyloft_mesh API. ")},
                                 {"prereq_skill", Value()}}));
  EXPECT_EQ(skills[3].as_map().at("name"), Value("run-aero-struct-simulation"));
  EXPECT_EQ(skills[3].as_map().at("prereq_skill"), Value("generate-fea-mesh"));
}

// The table has twelve inputs. A "$prereq." default refers to the prerequisite's value of that
// input.
TEST(SkyloftCommand, InputsPrintsTheInputTable) {
  const Outcome o = run_skyloft({"inputs", "run-aero-simulation"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Value table = parse_json(o.out);
  ASSERT_EQ(table.as_map().size(), 12u);
  EXPECT_EQ(table.as_map().at("chords").as_map().at("default"), Value("$prereq.chords"));
  EXPECT_EQ(table.as_map().at("n_cpu_cores").as_map().at("default"), Value(1));
}

// The dry run further down shows two chords and one span, so a list of two spans is rejected
// before anything else happens.
TEST(SkyloftCommand, APhaseErrorIsOneLineAndStatusTwo) {
  TempCaseDir dir;
  const Outcome o =
      run_skyloft(with_case({"phase", "generate-cfd-mesh", "prepare", "--input", "spans=[1.0, 2.0]"}, dir));
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "ValueError: spans must have one value per span segment.\n");
  EXPECT_EQ(o.out, "");
}

// Each case must fail with status 2 and a single stderr line that starts with the expected text.
TEST(SkyloftCommand, UsageAndLookupErrorsAreOneLineAndStatusTwo) {
  TempCaseDir dir;
  const std::vector<std::pair<Args, std::string>> cases = {
      {with_case({"phase", "no-such-skill", "prepare"}, dir), "KeyError: no skill named 'no-such-skill'"},
      {with_case({"phase", "generate-cfd-mesh", "mesh"}, dir), "ValueError: unknown phase 'mesh'"},
      {with_case({"phase", "generate-cfd-mesh", "prepare", "--input", "chords=[1.0, oops]"}, dir),
       "ValueError: the value of --input chords is not JSON"},
      {with_case({"phase", "generate-cfd-mesh", "prepare", "--input", "chord=[1.0]"}, dir),
       "KeyError: 'chord' is not an input of generate-cfd-mesh"},
      {with_case({"phase", "generate-cfd-mesh", "run", "--adv", "d_0=0.1"}, dir),
       "KeyError: 'd_0' is not an advanced setting"},
      {with_case({"phase", "generate-cfd-mesh", "run", "--adv", "d0=null"}, dir), "ConversionError: "},
      {{"phase", "generate-cfd-mesh", "prepare"}, "UsageError: "},
      {{"--module", "/nonexistent/libskyloft_wing.so", "skills"}, "ImportError: cannot load module"},
      // The subcommand's options are known after the command's own option...
      {with_case({"--module", "/nonexistent/libskyloft_wing.so", "phase", "generate-cfd-mesh", "prepare"}, dir),
       "ImportError: cannot load module"},
      // ...and a phase named like another subcommand does not lend it its options.
      {with_case({"phase", "generate-cfd-mesh", "run", "--poll", "1"}, dir), "UsageError: "},
  };
  for (const auto& [args, start] : cases) {
    const Outcome o = run_skyloft(args);
    EXPECT_EQ(o.status, 2) << start;
    EXPECT_EQ(o.err.rfind(start, 0), 0u) << o.err;
    EXPECT_EQ(text_lines(o.err).size(), 1u) << o.err;
  }
}

// A review that fails exits with status 1 and prints a JSON record whose status is "fail". The
// mesh skill's review_prepare passes in the same empty case.
TEST(SkyloftCommand, AFailedReviewExitsWithStatusOne) {
  TempCaseDir dir;
  const Outcome o = run_skyloft(with_case({"phase", "run-aero-simulation", "review_prepare"}, dir));
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(parse_json(o.out).as_map().at("status"), Value("fail"));
  EXPECT_EQ(run_skyloft(with_case({"phase", "generate-cfd-mesh", "review_prepare"}, dir)).status, 0);
}

// The coupled skill's inputs resolve through generate-fea-mesh to generate-cfd-mesh. The first
// call keeps chords and mach_number, and spans falls back to the root's default of 3.0.
TEST(SkyloftCommand, InputsResolveAcrossTwoPrerequisiteLinks) {
  TempCaseDir dir;
  ASSERT_EQ(run_skyloft(with_case({"phase", "generate-cfd-mesh", "review_prepare", "--input", "chords=[2.0, 1.5]",
                                   "--input", "mach_number=0.3"},
                                  dir))
                .status,
            0);
  // generate-fea-mesh has not run here: its references lead to the mesh skill.
  run_skyloft(with_case({"phase", "run-aero-struct-simulation", "review_prepare"}, dir));
  // Re-reads the kept inputs of the coupled skill from .skyloft/inputs on each call, so a later
  // review's file is the one seen.
  const auto kept = [&] {
    return read_json_file(dir.path() / ".skyloft/inputs/run-aero-struct-simulation.json", Utf8Mode::Strict)
        .as_map()
        .at("inputs")
        .as_map();
  };
  EXPECT_EQ(kept().at("chords"), Value(List{Value(2.0), Value(1.5)}));
  EXPECT_EQ(kept().at("mach_number"), Value(0.3));
  EXPECT_EQ(kept().at("spans"), Value(List{Value(3.0)}));
  // A value the middle skill keeps wins over the root's (kept whatever the
  // phase itself does).
  run_skyloft(with_case({"phase", "generate-fea-mesh", "prepare", "--input", "mach_number=0.45"}, dir));
  run_skyloft(with_case({"phase", "run-aero-struct-simulation", "review_prepare"}, dir));
  EXPECT_EQ(kept().at("mach_number"), Value(0.45));
  EXPECT_EQ(kept().at("chords"), Value(List{Value(2.0), Value(1.5)}));
}

// A dry prepare prints one record with its phase and commands. A dry run prints one detached chain
// of seven lines. The solver line gets -np 1 from the n_cpu_cores default and cst_coeffs from the
// preparation file written here.
TEST(SkyloftCommand, DryRunPrepareThenRunShowsTheRunsCommandLines) {
  TempCaseDir dir;
  // Left by an earlier preparation; a dry run runs no preparation of its own.
  dir.write("cst_coeffs.prepare.json", R"({"cst_coeffs": [0.1, 0.2, -0.1, 1e-05]})");
  const Outcome prepare = run_skyloft(
      with_case({"phase", "run-aero-simulation", "prepare", "--dry-run", "--input", "mach_number=0.5"}, dir));
  ASSERT_EQ(prepare.status, 0) << prepare.err;
  const Outcome run = run_skyloft(with_case({"phase", "run-aero-simulation", "run", "--dry-run"}, dir));
  ASSERT_EQ(run.status, 0) << run.err;

  const auto prepared = json_lines(prepare.out);
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_EQ(prepared[0].as_map().at("phase"), Value("prepare"));
  EXPECT_EQ(prepared[0].as_map().at("commands"),
            Value(List{Value("python script_workflow_helpers.py prepare-wing-case --airfoil-profiles naca0012 "
                             "naca0012 --n-cst-coeffs 8 --solver-name DARhoSimpleFoam --turbulence-model "
                             "SpalartAllmaras --case-dir .")}));
  const auto started = json_lines(run.out);
  ASSERT_EQ(started.size(), 1u);
  const Map& chain = started[0].as_map();
  EXPECT_EQ(chain.at("detached"), Value(true));
  const List& lines = chain.at("commands").as_list();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], Value("mpirun -np 1 python script_run_dafoam.py -task=run_model -angle_of_attack=2.0 "
                            "-fixed_lift_coeff=-1.0 -mach_number=0.5 -solver_name=DARhoSimpleFoam "
                            "-turbulence_model=SpalartAllmaras -max_flow_iters=1000 -reynolds_number=5000000.0 "
                            "-primal_func_std_tol=1e-05 -primal_func_slope_tol=1e-05 -reference_area=3.0 "
                            "-reference_length=1.0 -n_cst_coeffs=8 -cst_coeffs 0.1 0.2 -0.1 1e-05 -chords 1.0 1.0 "
                            "-spans 3.0 -sweeps 0.0 -dihedrals 0.0 -twists 0.0 > log_simulation.txt 2>&1"));
  // The last step touches run_finished.pid, the marker that ends a chain's wait.
  EXPECT_EQ(lines[6], Value("touch run_finished.pid"));

  // Nothing reached the shell, and the log holds what was printed.
  EXPECT_FALSE(dir.exists("log_simulation.txt"));
  EXPECT_FALSE(dir.exists(".skyloft/run-aero-simulation.chain.pid"));
  // The audit log holds exactly the two printed records, in the order they ran.
  EXPECT_EQ(audit(dir), (std::vector<Value>{prepared[0], started[0]}));
}

// Profile names holding shell syntax are single-quoted into both the mesh run's command and the
// preparation's command, so neither pwned file is ever created.
TEST(SkyloftCommand, AProfileNameWithShellCharactersRunsNothing) {
  TempCaseDir dir;
  const std::string profiles = R"x(airfoil_profiles=["naca0012; touch pwned", "naca0012 $(touch pwned2)"])x";
  const Outcome o =
      run_skyloft(with_case({"phase", "generate-cfd-mesh", "run", "--standin", "--input", profiles}, dir));
  ASSERT_EQ(o.status, 0) << o.err;
  // Waits for the mesh chain to end, so its commands have had their chance to run before the files
  // are checked.
  ASSERT_TRUE(wait_until([&] { return host::read_chain_state(dir.path(), "generate-cfd-mesh").ended; }));
  run_skyloft(with_case({"phase", "run-aero-simulation", "prepare", "--standin", "--input", profiles}, dir));
  EXPECT_FALSE(dir.exists("pwned"));
  EXPECT_FALSE(dir.exists("pwned2"));
  const auto logged = audit(dir);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].as_map().at("commands").as_list()[0].as_text().find(
                "-airfoil_profiles 'naca0012; touch pwned' 'naca0012 $(touch pwned2)' -chords"),
            std::string::npos);
  EXPECT_NE(logged[1].as_map().at("commands").as_list()[0].as_text().find(
                "--airfoil-profiles 'naca0012; touch pwned' 'naca0012 $(touch pwned2)' --n-cst-coeffs"),
            std::string::npos);
}

// A shell command cannot carry a NUL: the shell would drop it and mesh a
// profile nobody named.  Dry run or not, the call fails naming the value and
// no command list reaches the host.
TEST(SkyloftCommand, ANulInACommandWordStartsNothing) {
  const std::string profiles = R"(airfoil_profiles=["naca0012\u0000x","naca0012"])";
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"phase", "generate-cfd-mesh", "run", "--dry-run", "--input", profiles}, "input 'airfoil_profiles'"},
      {{"phase", "generate-cfd-mesh", "run", "--standin", "--input", profiles}, "input 'airfoil_profiles'"},
      {{"phase", "run-aero-simulation", "prepare", "--dry-run", "--adv", R"(turbulence_model="SA\u0000x")"},
       "advanced setting 'turbulence_model'"},
      {{"phase", "run-aero-simulation", "prepare", "--standin", "--input", profiles}, "input 'airfoil_profiles'"},
  };
  // Each case gets a fresh directory and must leave no audit log, no chain pid and no mesh log
  // behind.
  for (const auto& c : cases) {
    TempCaseDir dir;
    const Outcome o = run_skyloft(with_case(c.args, dir));
    EXPECT_EQ(o.status, 2) << o.err;
    // (--standin reports the asset copy on a line of its own first.)
    EXPECT_EQ(text_lines(o.err).back(),
              "ValueError: " + c.error + " holds a NUL character, which no shell command can carry");
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(dir.exists(".skyloft/commands.jsonl")) << c.error;
    EXPECT_FALSE(dir.exists(".skyloft/generate-cfd-mesh.chain.pid"));
    EXPECT_FALSE(dir.exists("log_mesh.txt"));
  }
}

TEST(SkyloftCommand, AChainThatStopsAtAFailingStepEndsTheRunWithStatusOne) {
  TempCaseDir dir;
  TempCaseDir assets;
  assets.write("script_generate_mesh.py", "import sys\nprint('the mesher gave up')\nsys.exit(3)\n");
  const Outcome o = run_skyloft(with_case(
      {"run", "generate-cfd-mesh", "--assets", assets.str(), "--standin", "--poll", "0.1", "--timeout", "120"}, dir));
  EXPECT_EQ(o.status, 1) << o.err;
  const auto records = json_lines(o.out);
  ASSERT_EQ(records.size(), 2u) << o.out;
  EXPECT_EQ(records[0].as_map().at("status"), Value("pass"));
  EXPECT_EQ(records[1].as_map().at("status"), Value("running"));
  EXPECT_NE(o.err.find("the run chain of generate-cfd-mesh ended with exit status 3 without creating "
                       "run_finished.pid"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("read " + dir.str() + "/log_mesh.txt"), std::string::npos) << o.err;
  // The steps after the failed one never ran.
  EXPECT_EQ(read_file(dir.str() + "/log_mesh.txt"), "the mesher gave up\n");
  EXPECT_FALSE(dir.exists("VTK"));

  // A later review_run still reports "running" with status 1, and its stderr names the exit
  // status.
  const Outcome review = run_skyloft(with_case({"phase", "generate-cfd-mesh", "review_run"}, dir));
  EXPECT_EQ(review.status, 1);
  EXPECT_EQ(parse_json(review.out).as_map().at("status"), Value("running"));
  EXPECT_NE(review.err.find("ended with exit status 3"), std::string::npos) << review.err;
}

}  // namespace
}  // namespace skyloft::testing
