/*
 * Starts the gallery and viewer servers through launch_gallery and launch_viewer, then checks them
 * over HTTP with http_get and through review_gallery and review_viewer, which return a list of a
 * running flag and the server's address. The Servers fixture takes two free ports, writes a
 * figure, a plot log and a VTK file into a temporary case directory, and points HostOptions at the
 * test server program, so every test starts from the same case. A launch records its server's pid
 * in a file under the case directory, named by server_pid_path, and the fixture's destructor calls
 * stop_host_server on both ports. Other tests put foreign listeners or sleeping processes on the
 * ports to pin down what counts as running and which recorded processes a stop may end.
 */
#include "skyloft_host/viewer_servers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host_test_support.hpp"
#include "skyloft/json.hpp"
#include "skyloft_host/case_state.hpp"
#include "skyloft_host/http_client.hpp"
#include "skyloft_host/process.hpp"
#include "temp_case_dir.hpp"

namespace skyloft::host {
namespace {

using namespace std::chrono_literals;
using testing::TempCaseDir;

// Reads the pid that the last launch on this port wrote for the case directory; std::stol throws
// when the file holds no number, so the test fails instead of going on with a wrong pid.
pid_t recorded_server(const TempCaseDir& dir, int port) {
  return static_cast<pid_t>(std::stol(testing::read_file(server_pid_path(dir.path(), port).string())));
}

class Servers : public ::testing::Test {
 protected:
  // The ports come from free_port and reach the servers through options; the 8001 and 8002 in the
  // keyword maps below never show up in an expected address, so these options decide the port.
  Servers() : gallery(testing::free_port()), viewer(testing::free_port()) {
    options.server_program = SKYLOFT_SERVE_EXE;
    options.notices = &notices;
    options.gallery_port = gallery;
    options.viewer_port = viewer;
    // The server sends the file byte for byte, so the content need not be an image.
    dir.write("plots/a.png", "not really a png");
    // The <b> tag lets the gallery test check that the log text is HTML-escaped in the page.
    dir.write("log_plot.txt", "line one\n<b>plot done</b>\n");
    // "<VTKFile/>" is 10 bytes, the size the viewer's listing must show.
    dir.write("VTK/boundary.vtp", "<VTKFile/>");
  }

  // Runs after every test, whether it launched one server, both or none, so a failed assertion
  // does not leave a server holding a port for the next test.
  ~Servers() override {
    stop_host_server(dir.path(), gallery);
    stop_host_server(dir.path(), viewer);
  }

  // The keywords a skill passes; log_html.txt is where the gallery server writes its request log,
  // which two tests read back.
  Map gallery_keywords() const {
    return Map{{"port", Value(8001)}, {"plot_log_filename", Value("log_plot.txt")},
               {"server_log_filename", Value("log_html.txt")}};
  }

  TempCaseDir dir;
  int gallery;
  int viewer;
  // Collects what the host reports instead of throwing; tests print it when a launch fails and
  // search it for the reason.
  std::ostringstream notices;
  HostOptions options;
};

TEST_F(Servers, GalleryServesItsPageAndTheFigures) {
  const Value launched = launch_gallery("test-skill", dir.path(), "cfd.html",
                                        List{Value("plots/a.png"), Value("plots/b.png")}, gallery_keywords(), options);
  const std::string address = "http://127.0.0.1:" + std::to_string(gallery) + "/cfd.html";
  EXPECT_EQ(launched, Value(List{Value(true), Value(address)})) << notices.str();
  EXPECT_EQ(review_gallery("cfd.html", Map{{"port", Value(8001)}}, options), Value(List{Value(true), Value(address)}));

  // The 2000 ms bound keeps a dead server from hanging the test.
  const auto page = http_get(gallery, "/cfd.html", 2000ms);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<img src=\"plots/a.png\""), std::string::npos);
  EXPECT_NE(page->body.find("plots/b.png was not produced."), std::string::npos);
  EXPECT_NE(page->body.find("&lt;b&gt;plot done&lt;/b&gt;"), std::string::npos);
  const auto figure = http_get(gallery, "/plots/a.png", 2000ms);
  ASSERT_TRUE(figure);
  EXPECT_EQ(figure->body, "not really a png");
  // Both a plain and a percent-encoded ".." must stay inside the case directory and get 404.
  EXPECT_EQ(http_get(gallery, "/../etc/passwd", 2000ms).value().status, 404);
  EXPECT_EQ(http_get(gallery, "/plots/%2e%2e/%2e%2e/etc/passwd", 2000ms).value().status, 404);
  // The flag says a server answers on the port, whatever it says of the page.
  EXPECT_EQ(review_gallery("other.html", Map{}, options),
            Value(List{Value(true), Value("http://127.0.0.1:" + std::to_string(gallery) + "/other.html")}));
  // The server's log lands in the case directory and records each request with its status.
  EXPECT_NE(testing::read_file(dir.str() + "/log_html.txt").find("GET /cfd.html 200"), std::string::npos);
}

// A second launch on the same port ends the first server and records a new pid, yet the first page
// is still served, because both pages live in the same case directory.
TEST_F(Servers, ALaunchReplacesTheServerThisHostStartedOnThePort) {
  launch_gallery("test-skill", dir.path(), "mesh.html", List{}, gallery_keywords(), options);
  const pid_t first = recorded_server(dir, gallery);
  launch_gallery("test-skill", dir.path(), "cfd.html", List{}, gallery_keywords(), options);
  const pid_t second = recorded_server(dir, gallery);
  EXPECT_NE(first, second);
  // The old process may take a moment to exit, so this polls for up to five seconds.
  EXPECT_TRUE(testing::wait_until([&] { return !process_alive(first); }, 5000ms));
  // The pages of the same case directory stay served.
  EXPECT_EQ(review_gallery("mesh.html", Map{}, options).as_list()[0], Value(true));
  EXPECT_EQ(review_gallery("cfd.html", Map{}, options).as_list()[0], Value(true));
}

// The first launch is for another case directory; when the second case takes the port, the old pid
// file must go along with the old server.
TEST_F(Servers, ReplacingAnotherCasesServerLeavesNoPidFileOfItBehind) {
  TempCaseDir first;
  launch_gallery("test-skill", first.path(), "mesh.html", List{}, gallery_keywords(), options);
  const pid_t replaced = recorded_server(first, gallery);
  launch_gallery("test-skill", dir.path(), "cfd.html", List{}, gallery_keywords(), options);
  EXPECT_FALSE(process_alive(replaced));
  // Killing what the first case's file names would hit whatever took the pid.
  EXPECT_FALSE(first.exists(".skyloft/server-" + std::to_string(gallery) + ".pid"));
  EXPECT_TRUE(dir.exists(".skyloft/server-" + std::to_string(gallery) + ".pid"));
}

// Before any launch, review_viewer reports false together with the address the viewer would have.
TEST_F(Servers, ViewerListsTheCaseFiles) {
  const std::string address = "http://127.0.0.1:" + std::to_string(viewer) + "/";
  EXPECT_EQ(review_viewer(Map{{"port", Value(8002)}}, options), Value(List{Value(false), Value(address)}));
  const Value launched = launch_viewer("test-skill", dir.path(), List{Value("VTK/boundary.vtp"), Value("wing.stl")},
                                       Map{{"port", Value(8002)}, {"server_log_filename", Value("log_trame.txt")}},
                                       options);
  EXPECT_EQ(launched, Value(List{Value(true), Value(address)})) << notices.str();
  EXPECT_EQ(review_viewer(Map{}, options), Value(List{Value(true), Value(address)}));
  const auto page = http_get(viewer, "/", 2000ms);
  ASSERT_TRUE(page);
  // The link text is the relative path and the size is the byte count of "<VTKFile/>".
  EXPECT_NE(page->body.find("<a href=\"VTK/boundary.vtp\">VTK/boundary.vtp</a> (10 bytes)"), std::string::npos);
  // wing.stl is requested but not in the case, so the listing marks it missing.
  EXPECT_NE(page->body.find("wing.stl is missing"), std::string::npos);
  // Once stopped, the same review reports false.
  stop_host_server(dir.path(), viewer);
  EXPECT_EQ(review_viewer(Map{}, options).as_list()[0], Value(false));
}

// Three links: one to a file outside the case, one to a directory outside, and one relative link
// within plots.
TEST_F(Servers, ALinkInTheCaseDirectoryDoesNotLeadOutOfIt) {
  TempCaseDir outside;
  outside.write("secret.txt", "not for the gallery");
  std::filesystem::create_symlink(outside.path() / "secret.txt", dir.path() / "plots" / "secret.png");
  std::filesystem::create_symlink(outside.path(), dir.path() / "elsewhere");
  dir.write("plots/real.png", "a figure");
  // A relative target resolves from the link's own directory, so alias.png points at
  // plots/real.png.
  std::filesystem::create_symlink("real.png", dir.path() / "plots" / "alias.png");
  launch_gallery("test-skill", dir.path(), "cfd.html", List{}, gallery_keywords(), options);
  // Both links that leave the case directory must answer 404, not the outside file.
  for (const char* path : {"/plots/secret.png", "/elsewhere/secret.txt"}) {
    const auto answer = http_get(gallery, path, 2000ms);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
  }
  // A link that stays inside is served.
  const auto inside = http_get(gallery, "/plots/alias.png", 2000ms);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->body, "a figure");
}

// The review must report true for a listener that only answers with 404, since any HTTP answer on
// the port counts.
TEST_F(Servers, AnyHttpAnswerOnThePortCountsAsRunning) {
  // A server that is not ours and knows no such page still answers.
  TempCaseDir other;
  // The script writes "ready" once bound and handles at most two requests, each waiting up to 30
  // s, so it ends on its own even if the test does not end it.
  const std::string script = "import http.server\n"
                             "class H(http.server.BaseHTTPRequestHandler):\n"
                             "    def do_GET(self):\n"
                             "        self.send_error(404)\n"
                             "    def log_message(self, *a):\n"
                             "        pass\n"
                             "s = http.server.HTTPServer(('127.0.0.1', " + std::to_string(viewer) + "), H)\n"
                             "open('ready', 'w').close()\n"
                             "s.timeout = 30\n"
                             "s.handle_request()\n"
                             "s.handle_request()\n";
  const pid_t foreign = spawn_detached(
      ProcessSpec{{"/usr/bin/env", "python3", "-c", script}, other.path(), other.path() / "foreign.log", false});
  // Stops waiting as soon as the file appears or the process dies, so a missing python3 fails here
  // rather than at the review.
  ASSERT_TRUE(testing::wait_until([&] { return other.exists("ready") || !process_alive(foreign); }, 10000ms));
  const Value reviewed = review_viewer(Map{}, options);
  // Ends the listener before the assertion, so a failing check does not leave it running.
  end_process(foreign, 1000ms);
  // The listener's own log is printed when the review disagrees.
  EXPECT_EQ(reviewed, Value(List{Value(true), Value("http://127.0.0.1:" + std::to_string(viewer) + "/")}))
      << testing::read_file((other.path() / "foreign.log").string());
}

// With dry_run, the launch reports false, writes no pid file and nothing answers; the short 500 ms
// wait suffices because no answer is expected.
TEST_F(Servers, DryRunStartsNothing) {
  options.dry_run = true;
  const Value launched = launch_gallery("test-skill", dir.path(), "cfd.html", List{}, gallery_keywords(), options);
  EXPECT_EQ(launched.as_list()[0], Value(false));
  EXPECT_FALSE(dir.exists(".skyloft/server-" + std::to_string(gallery) + ".pid"));
  EXPECT_FALSE(http_get(gallery, "/cfd.html", 500ms).has_value());
}

TEST_F(Servers, AServerThatCannotListenIsReportedNotRaised) {
  // A listener that is not ours holds the port: it must be left alone, and
  // the launch reports that its server did not start.
  TempCaseDir other;
  // Binds and listens on the gallery port, then writes "ready" and keeps the port for 30 s.
  const std::string script = "import socket,time\ns=socket.socket()\ns.bind(('127.0.0.1'," + std::to_string(gallery) +
                             "))\ns.listen()\nopen('ready','w').close()\ntime.sleep(30)";
  const pid_t blocker = spawn_detached(
      ProcessSpec{{"/usr/bin/env", "python3", "-c", script}, other.path(), other.path() / "blocker.log", false});
  ASSERT_TRUE(testing::wait_until([&] { return other.exists("ready") || !process_alive(blocker); }, 10000ms));
  // Shortens the wait for the server to come up, so the failed start is reported after 3 s.
  options.server_start_timeout = 3000ms;
  const Value launched = launch_gallery("test-skill", dir.path(), "cfd.html", List{}, gallery_keywords(), options);
  // The blocker must survive the launch: the host may not end a listener it did not record.
  EXPECT_TRUE(process_alive(blocker));
  end_process(blocker, 1000ms);
  EXPECT_EQ(launched.as_list()[0], Value(false));
  // No pid is left behind for a server that is gone: it could name another
  // process by the time someone kills what the file says.
  EXPECT_FALSE(dir.exists(".skyloft/server-" + std::to_string(gallery) + ".pid"));
  // The notice names the port, and the server's own log gives the reason.
  EXPECT_NE(notices.str().find("did not start on port " + std::to_string(gallery)), std::string::npos);
  EXPECT_NE(testing::read_file(dir.str() + "/log_html.txt").find("cannot listen"), std::string::npos);
}

TEST_F(Servers, AMissingServerProgramIsReportedNotRaised) {
  // A path that does not exist; the launch reports false, writes no pid file and names the program
  // in a notice.
  options.server_program = dir.path() / "no-such-skyloft-serve";
  const Value launched = launch_viewer("test-skill", dir.path(), List{}, Map{}, options);
  EXPECT_EQ(launched.as_list()[0], Value(false));
  EXPECT_FALSE(dir.exists(".skyloft/server-" + std::to_string(viewer) + ".pid"));
  EXPECT_NE(notices.str().find("no-such-skyloft-serve is missing"), std::string::npos) << notices.str();
}

// Each case runs python3 under a linked name with words after the script, records its pid as the
// port's server and calls stop_host_server; only the cases marked ended may be killed.
TEST_F(Servers, ARecordedServerIsEndedOnlyWhenItsCommandLineIsOurServersOnThePort) {
  // Sleepers whose command lines look like servers: the program's name and
  // the port decide, and the `skyloft serve` of earlier hosts counts too.
  std::filesystem::create_directories(dir.path() / "bin");
  for (const char* name : {"skyloft-serve", "skyloft", "other"}) {
    // Linking keeps python3 as the program while the command line carries the chosen name.
    std::filesystem::create_symlink("/usr/bin/python3", dir.path() / "bin" / name);
  }
  const std::string port = std::to_string(gallery);
  const std::string other_port = std::to_string(viewer);
  const struct {
    const char* program;
    std::vector<std::string> words;
    bool ended;
  } cases[] = {
      {"skyloft-serve", {"--port", port}, true},
      {"skyloft", {"serve", "--port", port}, true},
      {"skyloft", {"--port", port}, false},
      {"other", {"serve", "--port", port}, false},
      {"skyloft-serve", {"--port", other_port}, false},
  };
  for (const auto& c : cases) {
    // Python takes the words after the -c script as its own arguments, so the command line reads
    // as the program name followed by serve and --port.
    std::vector<std::string> argv{(dir.path() / "bin" / c.program).string(), "-c", "import time; time.sleep(30)"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    const pid_t sleeper = spawn_detached(ProcessSpec{argv, dir.path(), dir.path() / "sleeper.log", false});
    // Waits until the command line shows the script, so stop_host_server sees the sleeper's final
    // command line.
    ASSERT_TRUE(testing::wait_until(
        [&] { return process_command_line(sleeper).find("time.sleep") != std::string::npos; }, 5000ms));
    // Writes the pid file as a launch would, pointing at the sleeper.
    write_text_file_atomically(server_pid_path(dir.path(), gallery), std::to_string(sleeper) + "\n");
    stop_host_server(dir.path(), gallery);
    // Cases that must end get 3 s to die; the others must still be alive after 200 ms, so the poll
    // result is compared with c.ended.
    EXPECT_EQ(testing::wait_until([&] { return !process_alive(sleeper); }, c.ended ? 3000ms : 200ms), c.ended)
        << c.program << " " << c.words.back();
    // Ends the sleeper whichever way the case went, before the next case reuses the pid file.
    end_process(sleeper, 1000ms);
  }
}

}  // namespace
}  // namespace skyloft::host
