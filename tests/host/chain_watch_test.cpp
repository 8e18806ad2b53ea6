/*
 * Tests that ChainEndWatch::wait returns true once a chain ends. It ends either through the
 * run_finished.pid marker in the case directory or through this skill's chain status file under
 * .skyloft, even when the status file exists before the wait starts. Unrelated files leave the
 * wait to time out and return false.
 */
#include "chain_watch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "skyloft_host/case_state.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::cli {
namespace {

using namespace std::chrono_literals;
using testing::TempCaseDir;

class ChainEndWatchTest : public ::testing::Test {
 protected:
  // Creates the .skyloft state directory so the status file can be written into it.
  ChainEndWatchTest() { host::ensure_state_dir(dir.path()); }
  TempCaseDir dir;
};

TEST_F(ChainEndWatchTest, TheMarkerEndsTheWait) {
  ChainEndWatch watch(dir.path(), "test-skill");
  std::thread chain([&] {
    std::this_thread::sleep_for(50ms);
    dir.write("log_mesh.txt", "a step\n");
    dir.write("run_finished.pid");
  });
  // A wait that slept its whole time would report no end.
  EXPECT_TRUE(watch.wait(30s));
  chain.join();
}

TEST_F(ChainEndWatchTest, TheChainsExitStatusEndsTheWaitAlsoWhenItCameFirst) {
  ChainEndWatch watch(dir.path(), "test-skill");
  // The status is written under a .tmp name and renamed into place before wait is called.
  dir.write(".skyloft/test-skill.chain.status.tmp", "1\n");
  std::filesystem::rename(dir.path() / ".skyloft/test-skill.chain.status.tmp",
                          dir.path() / ".skyloft/test-skill.chain.status");
  EXPECT_TRUE(watch.wait(30s));
}

// A log write and another skill's status file must not end the wait, so the 100 ms wait returns
// false.
TEST_F(ChainEndWatchTest, OtherFilesDoNotEndIt) {
  ChainEndWatch watch(dir.path(), "test-skill");
  dir.write("log_mesh.txt", "a step\n");
  dir.write(".skyloft/other-skill.chain.status", "0\n");
  EXPECT_FALSE(watch.wait(100ms));
}

}  // namespace
}  // namespace skyloft::cli
