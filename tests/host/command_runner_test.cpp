/*
 * Tests that drive a skill's command lists through the installed host and check what lands in the
 * case directory. In a foreground call, every line runs and the call returns the script's exit
 * status, with stray output in a per-phase log. In a background call, the chain returns at once
 * and runs detached, and it stops at the first failing line. Its state is recorded under the case
 * directory so that a second chain there is refused. Each call is also appended to an audit log,
 * which dry runs print without running anything.
 */
#include "skyloft_host/command_runner.hpp"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "host_test_support.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft_base/base_skill.hpp"
#include "skyloft_host/case_state.hpp"
#include "skyloft_host/install_host.hpp"
#include "skyloft_host/process.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::host {
namespace {

using testing::TempCaseDir;
using testing::wait_until;

// A skill as the host sees it, with the real host behind its operations.
class HostedSkill : public ::testing::Test {
 protected:
  // The streams are wired into options before install_host runs, and the skill's case_dir points
  // at the fresh temporary directory. That directory is declared first among the fields, so it
  // exists before the skill reads it.
  HostedSkill() {
    options.out = &out;
    options.notices = &notices;
    install_host(framework, options);
    skill = std::make_unique<BaseSkill>(framework, "test-skill", "A skill for tests.", Map{}, Map{});
    skill->case_dir = dir.str();
  }

  // Runs install_host again so that options changed after construction, such as dry_run, reach the
  // host.
  void reinstall() { install_host(framework, options); }

  // A foreground call names its mode and detachment outright. A background call gives only the
  // phase "run", and the host works out the rest (see RunShape below).
  static Map foreground(const char* phase) {
    return Map{{"run_mode", Value("Direct")}, {"detached", Value(false)}, {"phase", Value(phase)}};
  }
  static Map background() { return Map{{"phase", Value("run")}}; }

  List lines(std::initializer_list<const char*> texts) {
    List out_lines;
    for (const char* t : texts) out_lines.emplace_back(t);
    return out_lines;
  }

  // True only once the chain has recorded an exit status. A chain ended by a signal to its group
  // never records one, so that case is waited on with process_group_alive instead.
  bool chain_ended() { return read_chain_state(dir.path(), "test-skill").exit_status.has_value(); }

  std::vector<Value> audit() {
    return testing::json_lines(testing::read_file(audit_log_path(dir.path()).string()));
  }

  // Fields are destroyed in reverse order, so the skill goes before the framework it was built on.
  TempCaseDir dir;
  std::ostringstream out;
  std::ostringstream notices;
  HostOptions options;
  Framework framework;
  std::unique_ptr<BaseSkill> skill;
};

TEST_F(HostedSkill, ForegroundRunsEveryLineAndReportsTheExitStatus) {
  // "false" and the unredirected echo do not stop the script. The status comes from the last line,
  // "exit 3", and the echo's output is the only text in test-skill.analyze.log.
  const Value status = skill->_execute_commands(
      lines({"echo one > one.txt", "false", "echo unredirected", "echo three > three.txt", "exit 3"}),
      foreground("analyze"));
  EXPECT_EQ(status, Value(3));
  EXPECT_TRUE(dir.exists("one.txt"));
  EXPECT_TRUE(dir.exists("three.txt"));
  EXPECT_EQ(testing::read_file(dir.str() + "/.skyloft/test-skill.analyze.log"), "unredirected\n");
  EXPECT_NE(notices.str().find("the analyze commands of test-skill ended with exit status 3"), std::string::npos);
  EXPECT_NE(notices.str().find("test-skill.analyze.log"), std::string::npos);
}

TEST_F(HostedSkill, ForegroundExitEndsTheScriptWithItsStatus) {
  // `exit` ends the whole script rather than the line alone, so "touch after.txt" never runs.
  const Value status = skill->_execute_commands(lines({"false || exit 200", "touch after.txt"}), foreground("analyze"));
  EXPECT_EQ(status, Value(200));
  EXPECT_FALSE(dir.exists("after.txt"));
}

TEST_F(HostedSkill, ForegroundSuccessSaysNothing) {
  EXPECT_EQ(skill->_execute_commands(lines({"true"}), foreground("prepare")), Value(0));
  EXPECT_EQ(notices.str(), "");
}

TEST_F(HostedSkill, BackgroundChainStopsAtTheFirstFailingLine) {
  // A failed reconstructPar must never be followed by the removal of the
  // only copy of the solution.
  const Value result = skill->_execute_commands(
      lines({"mkdir processor0", "echo started > log.txt", "mv nothing-here VTK/ >> log.txt 2>&1 || true",
             "reconstructPar-that-fails >> log.txt 2>&1", "rm -rf processor* >> log.txt 2>&1",
             "touch run_finished.pid"}),
      background());
  // A background call returns an empty Value at once; the result is read later from the chain
  // state.
  EXPECT_EQ(result, Value());
  ASSERT_TRUE(wait_until([&] { return chain_ended(); }));
  const ChainState state = read_chain_state(dir.path(), "test-skill");
  EXPECT_TRUE(state.recorded);
  EXPECT_TRUE(state.ended);
  // 127 is the shell's status for a command it cannot find. The chain stopped at that line, so the
  // "|| true" line before it passed and "rm -rf processor*" never ran.
  EXPECT_EQ(state.exit_status, 127);
  EXPECT_TRUE(dir.exists("processor0"));
  EXPECT_FALSE(dir.exists("run_finished.pid"));
}

TEST_F(HostedSkill, BackgroundChainThatSucceedsRecordsStatusZero) {
  skill->_execute_commands(lines({"echo hi", "touch run_finished.pid"}), background());
  ASSERT_TRUE(wait_until([&] { return chain_ended(); }));
  EXPECT_EQ(read_chain_state(dir.path(), "test-skill").exit_status, 0);
  EXPECT_TRUE(dir.exists("run_finished.pid"));
  // Chain output that is not redirected goes to test-skill.chain.out.
  EXPECT_EQ(testing::read_file(dir.str() + "/.skyloft/test-skill.chain.out"), "hi\n");
}

TEST_F(HostedSkill, ASecondChainIsRefusedWhileTheFirstRuns) {
  // The first chain waits until a file named "go" exists, which keeps it running for as long as
  // the test needs.
  skill->_execute_commands(lines({"while [ ! -e go ]; do sleep 0.05; done", "touch first.txt"}), background());
  EXPECT_FALSE(read_chain_state(dir.path(), "test-skill").ended);
  // Refused while the first chain runs; the refused chain's line never runs, even after the first
  // chain ends.
  EXPECT_THROW(skill->_execute_commands(lines({"touch second.txt"}), background()), ValueError);
  dir.write("go");
  ASSERT_TRUE(wait_until([&] { return chain_ended(); }));
  EXPECT_TRUE(dir.exists("first.txt"));
  EXPECT_FALSE(dir.exists("second.txt"));
}

TEST_F(HostedSkill, AChainOutlivingItsRecordedProcessIsStillRunningUntilItsGroupEnds) {
  skill->_execute_commands(lines({"touch started.txt", "sleep 60", "touch after.txt"}), background());
  const pid_t pid = read_chain_state(dir.path(), "test-skill").pid;
  ASSERT_TRUE(wait_until([&] { return dir.exists("started.txt"); }));
  // The recorded pid leads its own process group, which is why a negative pid reaches the whole
  // chain.
  EXPECT_EQ(::getpgid(pid), pid);
  // Killing the recorded process alone leaves the chain's shell and its
  // step running: the chain is not over, and no second one may start.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(wait_until([&] { return !process_alive(pid); }));
  EXPECT_FALSE(read_chain_state(dir.path(), "test-skill").ended);
  try {
    skill->_execute_commands(lines({"touch second.txt"}), background());
    ADD_FAILURE() << "a second chain started beside the first";
  } catch (const ValueError& error) {
    // The refusal names the command that signals the whole group.
    EXPECT_NE(std::string(error.what()).find("kill -- -" + std::to_string(pid)), std::string::npos) << error.what();
  }
  // The signal to the group ends all of it.
  ASSERT_EQ(::kill(-pid, SIGTERM), 0);
  ASSERT_TRUE(wait_until([&] { return !process_group_alive(pid); }));
  const ChainState state = read_chain_state(dir.path(), "test-skill");
  EXPECT_TRUE(state.ended);
  // Ended by a signal, so no exit status is recorded.
  EXPECT_FALSE(state.exit_status.has_value());
  EXPECT_FALSE(dir.exists("after.txt"));
  EXPECT_FALSE(dir.exists("second.txt"));
  // Once the group has ended, a new chain is accepted.
  skill->_execute_commands(lines({"touch run_finished.pid"}), background());
  EXPECT_TRUE(wait_until([&] { return chain_ended(); }));
}

TEST(ChainStart, TwoHostsStartingAtOnceNeverBothRunAChain) {
  // Two hosts (here two threads, each with its own framework) start a chain
  // in one case directory at the same moment: one must be refused.
  for (int round = 0; round < 10; ++round) {
    TempCaseDir dir;
    std::ostringstream notices[2];
    std::atomic<int> ready{0};
    std::atomic<int> started{0};
    std::atomic<int> refused{0};
    const auto host = [&](int which) {
      HostOptions options;
      options.notices = &notices[which];
      Framework framework;
      install_host(framework, options);
      BaseSkill skill(framework, which == 0 ? "first-skill" : "second-skill", "", Map{}, Map{});
      skill.case_dir = dir.str();
      ++ready;
      // Busy-waits until both threads are ready, so their calls start as close together as
      // possible. The two skills differ in name but share one case directory, so a refusal here
      // depends on the directory, not on the skill.
      while (ready.load() < 2) {
      }
      try {
        skill._execute_commands(List{Value("while [ ! -e go ]; do sleep 0.02; done")}, Map{{"phase", Value("run")}});
        ++started;
      } catch (const ValueError&) {
        ++refused;
      }
    };
    std::thread a(host, 0);
    std::thread b(host, 1);
    a.join();
    b.join();
    // Lets the one started chain's wait loop finish.
    dir.write("go");
    ASSERT_TRUE(wait_until([&] {
      // A refused skill never records a chain, so either "not recorded" or "ended" counts as
      // settled.
      return !read_chain_state(dir.path(), "first-skill").recorded || read_chain_state(dir.path(), "first-skill").ended;
    }));
    ASSERT_TRUE(wait_until([&] {
      return !read_chain_state(dir.path(), "second-skill").recorded ||
             read_chain_state(dir.path(), "second-skill").ended;
    }));
    EXPECT_EQ(started.load(), 1) << "round " << round;
    EXPECT_EQ(refused.load(), 1) << "round " << round;
  }
}

TEST_F(HostedSkill, EveryCallIsLoggedWithItsShape) {
  skill->_execute_commands(lines({"true"}), foreground("prepare"));
  skill->_execute_commands(lines({"touch run_finished.pid"}), background());
  ASSERT_TRUE(wait_until([&] { return chain_ended(); }));
  const auto records = audit();
  ASSERT_EQ(records.size(), 2u);
  const Map& first = records[0].as_map();
  // The key order is checked as well as the keys themselves.
  EXPECT_EQ(first.keys(), (std::vector<std::string>{"skill", "phase", "run_mode", "detached", "commands", "time"}));
  EXPECT_EQ(first.at("skill"), Value("test-skill"));
  EXPECT_EQ(first.at("phase"), Value("prepare"));
  EXPECT_EQ(first.at("run_mode"), Value("Direct"));
  EXPECT_EQ(first.at("detached"), Value(false));
  EXPECT_EQ(first.at("commands"), Value(lines({"true"})));
  const Map& second = records[1].as_map();
  EXPECT_EQ(second.at("phase"), Value("run"));
  // Neither value was passed; both were derived from the phase "run".
  EXPECT_EQ(second.at("run_mode"), Value("Detached"));
  EXPECT_EQ(second.at("detached"), Value(true));
}

TEST_F(HostedSkill, DryRunPrintsTheLoggedObjectAndRunsNothing) {
  options.dry_run = true;
  reinstall();
  // A dry foreground call still reports status 0, and no chain state is written for the background
  // call.
  EXPECT_EQ(skill->_execute_commands(lines({"touch ran.txt"}), foreground("analyze")), Value(0));
  skill->_execute_commands(lines({"touch ran-too.txt"}), background());
  EXPECT_FALSE(dir.exists("ran.txt"));
  EXPECT_FALSE(dir.exists("ran-too.txt"));
  EXPECT_FALSE(read_chain_state(dir.path(), "test-skill").recorded);
  const auto printed = testing::json_lines(out.str());
  const auto logged = audit();
  ASSERT_EQ(printed.size(), 2u);
  // Each printed object equals the record appended to the audit log, and it carries dry_run set to
  // true.
  EXPECT_EQ(printed, logged);
  EXPECT_EQ(printed[0].as_map().at("dry_run"), Value(true));
}

TEST_F(HostedSkill, CommandLinesMustBeTexts) {
  EXPECT_THROW(skill->_execute_commands(List{Value(3)}, foreground("analyze")), TypeError);
  // The TypeError is raised before anything is logged, so the audit file is never created.
  EXPECT_FALSE(dir.exists(".skyloft/commands.jsonl"));
}

TEST_F(HostedSkill, PendingRunRecordCarriesTheMessage) {
  EXPECT_EQ(skill->_review_pending_run("Still going."),
            Value(Map{{"phase", Value("review_run")},
                      {"skill", Value("test-skill")},
                      {"status", Value("running")},
                      {"note", Value("Still going.")}}));
}

TEST(RunShape, DefaultsFollowTheCallShape) {
  // Phase "run" alone yields a detached, "Detached" shape, and run_mode "Direct" yields an
  // attached one. A non-boolean "detached" raises TypeError.
  const RunShape background = run_shape(Map{{"phase", Value("run")}});
  EXPECT_TRUE(background.detached);
  EXPECT_EQ(background.run_mode, "Detached");
  const RunShape direct = run_shape(Map{{"run_mode", Value("Direct")}});
  EXPECT_FALSE(direct.detached);
  EXPECT_THROW(run_shape(Map{{"detached", Value("no")}}), TypeError);
}

}  // namespace
}  // namespace skyloft::host
