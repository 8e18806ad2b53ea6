// The skyloft command on a case directory under strain: a disk that fills
// up while the stand-in scripts are copied in, two runs started at once on a
// new case, and numbers on the command line that make no sense.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "host_test_support.hpp"
#include "skyloft/json.hpp"
#include "skyloft_host/viewer_servers.hpp"
#include "temp_case_dir.hpp"

namespace fs = std::filesystem;

namespace skyloft::testing {
namespace {

const fs::path kStandinAssets = fs::path(SKYLOFT_SOURCE_DIR) / "host" / "standin" / "wing_assets";

// Every file of the case that the stand-in package also has is its whole copy.
void expect_no_cut_scripts(const fs::path& case_dir) {
  // Only the asset files that exist in the case are compared, so a script that was never copied
  // passes.
  for (const auto& entry : fs::directory_iterator(kStandinAssets)) {
    const fs::path copy = case_dir / entry.path().filename();
    if (fs::exists(copy)) {
      // Compared whole but not printed: a script is long.
      EXPECT_TRUE(read_file(copy.string()) == read_file(entry.path().string())) << copy << " is not a whole copy";
    }
  }
}

TEST(FullCaseDisk, AFullDiskLeavesNoCutScriptAndALaterRunWorks) {
  const TempCaseDir dir;
  SmallTmpfs disk(dir.path() / "disk", "64k");
  // Without a mountable tmpfs the test is skipped, not failed.
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path case_dir = dir.path() / "disk" / "case";
  const auto prepare = [&] {
    return run_skyloft({"phase", "generate-cfd-mesh", "prepare", "--case-dir", case_dir.string(), "--standin"});
  };
  const Outcome full = prepare();
  EXPECT_EQ(full.status, 2) << full.err;
  EXPECT_EQ(text_lines(full.err).size(), 1u) << full.err;
  EXPECT_EQ(full.err.rfind("FileError: cannot write " + case_dir.string() + "/", 0), 0u) << full.err;
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  EXPECT_EQ(full.err.find(".tmp"), std::string::npos) << full.err;
  expect_no_cut_scripts(case_dir);
  EXPECT_EQ(temporary_files(case_dir), std::vector<std::string>{});

  ASSERT_TRUE(disk.resize("4m"));
  const Outcome roomy = prepare();
  EXPECT_EQ(roomy.status, 0) << roomy.err;
  expect_no_cut_scripts(case_dir);
  EXPECT_TRUE(fs::exists(case_dir / "script_workflow_helpers.py"));
}

// After one dry run succeeds, the disk is filled and three more dry runs are logged. Any of them
// may fail, but none may mention a .tmp file.
TEST(FullCaseDisk, TheAuditLogKeepsWholeLinesWhenTheDiskFills) {
  const TempCaseDir dir;
  SmallTmpfs disk(dir.path() / "disk", "4m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path case_dir = dir.path() / "disk" / "case";
  const auto dry_run = [&] {
    return run_skyloft({"phase", "generate-cfd-mesh", "run", "--case-dir", case_dir.string(), "--standin",
                        "--dry-run"});
  };
  ASSERT_EQ(dry_run().status, 0);
  // Fill what is left, then log more calls.
  fill_disk(dir.path() / "disk" / "filler");
  for (int call = 0; call < 3; ++call) {
    const Outcome o = dry_run();
    if (o.status != 0) {
      EXPECT_EQ(o.err.find(".tmp"), std::string::npos) << o.err;
    }
  }
  // The audit log must still end with a newline and hold only lines that each parse as JSON, and
  // no temporary file may remain.
  const std::string log = read_file((case_dir / ".skyloft" / "commands.jsonl").string());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  for (const auto& line : text_lines(log)) EXPECT_NO_THROW(parse_json(line)) << line.substr(0, 200);
  EXPECT_EQ(temporary_files(case_dir), std::vector<std::string>{});
}

// Two rounds each start two full runs at once on a case directory that does not exist yet, sharing
// the same gallery and viewer ports.
TEST(TwoRunsAtOnce, TheSecondIsRefusedClearlyOrRunsAfterTheFirst) {
  for (int round = 0; round < 2; ++round) {
    const TempCaseDir dir;
    const fs::path case_dir = dir.path() / "new-case";
    const int gallery = free_port();
    const int viewer = free_port();
    Outcome outcomes[2];
    const auto run = [&](int which) {
      outcomes[which] = run_skyloft({"run", "generate-cfd-mesh", "--case-dir", case_dir.string(), "--standin", "--poll",
                                     "0.1", "--timeout", "300", "--gallery-port", std::to_string(gallery),
                                     "--viewer-port", std::to_string(viewer)});
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    // Stops the servers the runs left on those ports before the outcomes are checked.
    host::stop_host_server(case_dir, gallery);
    host::stop_host_server(case_dir, viewer);
    int succeeded = 0;
    for (const Outcome& o : outcomes) {
      // A "File exists" error is never accepted.
      EXPECT_EQ(o.err.find("File exists"), std::string::npos) << o.err;
      if (o.status == 0) {
        ++succeeded;
      } else {
        // A run that does not succeed must fail with status 2 and the still-running message.
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find("ValueError: a run chain of generate-cfd-mesh is still running"), std::string::npos)
            << o.err;
      }
    }
    // At least one run per round succeeds, and no script may be left cut.
    EXPECT_GE(succeeded, 1) << "round " << round;
    expect_no_cut_scripts(case_dir);
  }
}

// Each bad value must fail with status 2 and a UsageError that quotes the value as given and says
// what is wanted. 1e400 overflows, nan and inf are not finite, and 8001.5 is not whole.
TEST(OptionNumbers, ABadNumberIsNamedAsGivenWithWhatIsWanted) {
  const TempCaseDir dir;
  const std::string long_number(400, '9');
  struct Case {
    std::vector<std::string> option;
    std::string message;
  };
  const std::string seconds = "wants a number of seconds, 0 or more (0: no limit), not ";
  const std::string poll = "wants a number of seconds from 0.05 to 86400, not ";
  const std::string port = "wants a whole number from 1 to 65535, not ";
  const Case cases[] = {
      {{"--timeout", "-1"}, "--timeout: " + seconds + "'-1'"},
      {{"--timeout", "nan"}, "--timeout: " + seconds + "'nan'"},
      {{"--timeout", "inf"}, "--timeout: " + seconds + "'inf'"},
      {{"--timeout", "1e400"}, "--timeout: " + seconds + "'1e400'"},
      {{"--timeout", "soon"}, "--timeout: " + seconds + "'soon'"},
      {{"--poll", "0"}, "--poll: " + poll + "'0'"},
      {{"--poll", "nan"}, "--poll: " + poll + "'nan'"},
      {{"--poll", long_number}, "--poll: " + poll + "'" + long_number.substr(0, 32) + "...' (400 characters)"},
      {{"--gallery-port", "0"}, "--gallery-port: " + port + "'0'"},
      {{"--gallery-port", "8001.5"}, "--gallery-port: " + port + "'8001.5'"},
      {{"--viewer-port", "99999999999999999999"}, "--viewer-port: " + port + "'99999999999999999999'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"run", "generate-cfd-mesh", "--case-dir", dir.str() + "/case", "--dry-run"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    const Outcome o = run_skyloft(args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.err, "UsageError: " + c.message + " (see skyloft --help)\n");
  }
  // No rejected option may leave a case directory behind.
  EXPECT_FALSE(fs::exists(dir.path() / "case"));
}

}  // namespace
}  // namespace skyloft::testing
