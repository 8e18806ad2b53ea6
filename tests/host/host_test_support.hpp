#pragma once

// Helpers of the host tests: running the skyloft command as a subprocess,
// free ports on 127.0.0.1, bounded waits and JSON lines.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "skyloft/value.hpp"

namespace skyloft::testing {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end with standard input from /dev/null.
Outcome run_program(const std::vector<std::string>& argv);

// Runs the built skyloft command with these arguments.
Outcome run_skyloft(const std::vector<std::string>& args);

// A port on 127.0.0.1 that nothing listens on now and that no other test
// process on this machine is given while this one runs.
int free_port();

// Whether a server could listen on the port now: bound as `skyloft-serve`
// binds, so that connections of an earlier server still in TIME_WAIT do not
// count, but a socket that some process listens on does.
bool port_takeable_by_server(int port);

// Polls `done` until it holds or `limit` passes; returns whether it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));

// Each non-empty line parsed as JSON.
std::vector<Value> json_lines(const std::string& text);

// The non-empty lines of a text.
std::vector<std::string> text_lines(const std::string& text);

std::string read_file(const std::string& path);

// A small tmpfs mounted at `where` (created when missing) while the object
// lives, for filling a disk; not mounted where the machine does not allow
// it (the tests need root for it), `why_not` then says why.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::filesystem::path& where, const std::string& size);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  // Gives the file system a new size, keeping its files.
  bool resize(const std::string& size);

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string why_not_;
};

// Writes `file` until the disk it is on takes no more.
void fill_disk(const std::filesystem::path& file);

// Temporary files (".tmp" in the name) anywhere below the folder.
std::vector<std::string> temporary_files(const std::filesystem::path& folder);

}  // namespace skyloft::testing
