// When a process the host started counts as ended: only once every one of
// its threads has, since until then it keeps its descriptors (a server's
// listening socket among them).

#include "skyloft_host/process.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "host_test_support.hpp"
#include "skyloft_host/http_client.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::host {
namespace {

using namespace std::chrono_literals;
using testing::TempCaseDir;
using testing::wait_until;

// The state letter of the process's main thread, or 0 when there is none.
char main_thread_state(pid_t pid) {
  const std::string stat = testing::read_file(fmt::format("/proc/{}/stat", pid));
  const auto close_paren = stat.rfind(')');
  return close_paren == std::string::npos || close_paren + 2 >= stat.size() ? 0 : stat[close_paren + 2];
}

TEST(ProcessLife, AProcessWhoseMainThreadEndedLivesUntilItsLastThreadEnds) {
  const TempCaseDir dir;
  const pid_t pid = spawn_detached(
      ProcessSpec{{THREAD_OUTLIVES_MAIN_EXE, (dir.path() / "release").string()}, dir.path(), dir.path() / "out.log", false});
  ASSERT_TRUE(wait_until([&] { return main_thread_state(pid) == 'Z'; }, 10000ms)) << main_thread_state(pid);
  EXPECT_TRUE(process_alive(pid));
  EXPECT_TRUE(process_group_alive(pid));

  dir.write("release");
  EXPECT_TRUE(wait_until([&] { return !process_alive(pid); }, 10000ms));
  EXPECT_TRUE(wait_until([&] { return !process_group_alive(pid); }, 10000ms));
}

TEST(ProcessLife, AnEndedServerNeverStillHoldsItsPort) {
  // After SIGTERM the server's main thread can be gone while its workers
  // still end; the port must be free as soon as the end is reported.
  const TempCaseDir dir;
  dir.write("pages/index.html", "<p>index</p>\n");
  const int port = testing::free_port();
  constexpr int kRounds = 300;
  int not_started = 0;
  int not_ended = 0;
  int still_held = 0;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t pid =
        spawn_detached(ProcessSpec{{SKYLOFT_SERVE_EXE, "--port", std::to_string(port), "--root", dir.str(), "--pages",
                                    dir.str() + "/pages", "--index", "index.html"},
                                   dir.path(),
                                   dir.path() / "serve.log",
                                   true});
    if (!wait_until([&] { return http_get(port, "/", 500ms).has_value(); }, 10000ms)) ++not_started;
    if (!end_process(pid, 2000ms)) ++not_ended;
    if (!testing::port_takeable_by_server(port)) {
      ++still_held;
      // Each round starts with the port free, so one late end is counted once.
      wait_until([&] { return testing::port_takeable_by_server(port); }, 10000ms);
    }
  }
  EXPECT_EQ(not_started, 0) << testing::read_file(dir.str() + "/serve.log");
  EXPECT_EQ(not_ended, 0);
  EXPECT_EQ(still_held, 0) << "of " << kRounds << " ends";
}

}  // namespace
}  // namespace skyloft::host
