#pragma once

// Starting, watching and ending the processes the host runs: foreground
// shells it waits for, and detached chains and servers that outlive it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace skyloft::host {

struct ProcessSpec {
  std::vector<std::string> argv;   // argv[0] is the program's path
  std::filesystem::path cwd;       // working directory
  std::filesystem::path output;    // standard output and error go here
  bool append_output = false;      // add to `output` instead of starting it afresh
};

// Runs the program with standard input from /dev/null and waits for it.
// Returns its exit status, or 128 + the signal that ended it; 127 when it
// could not be started (the reason is written to `output`).
int run_and_wait(const ProcessSpec& spec);

// Starts the program in a session of its own, with standard input from
// /dev/null and no other descriptor of ours, as a grandchild so that it is
// nobody's zombie when it ends; returns at once with its process id, which
// is also the id of the process group that it and its children run in.
pid_t spawn_detached(const ProcessSpec& spec);

// Whether the process exists and has not ended.
bool process_alive(pid_t pid);

// Whether any process of the group has not ended.
bool process_group_alive(pid_t group);

// The process's command line, its arguments separated by NUL; empty when it
// cannot be read.
std::string process_command_line(pid_t pid);

// Sends SIGTERM, waits up to `grace` for the process to end, then SIGKILL.
// Returns whether it has ended.
bool end_process(pid_t pid, std::chrono::milliseconds grace);

}  // namespace skyloft::host
