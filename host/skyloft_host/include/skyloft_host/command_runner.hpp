#pragma once

// `_execute_commands`: a command list run as one shell script in the case
// directory, in the foreground or as a detached background chain, and
// logged to .skyloft/commands.jsonl either way.

#include <filesystem>
#include <string>

#include "skyloft/value.hpp"
#include "skyloft_host/host_options.hpp"

namespace skyloft::host {

struct CommandCall {
  std::string skill;
  std::filesystem::path case_dir;
  List commands;   // the lines, each a text
  Map keywords;    // run_mode, detached, phase
};

// The call shape, with the host's defaults filled in: `detached` defaults to
// true unless `run_mode` is "Direct"; `run_mode` defaults to "Direct" for a
// foreground run and "Detached" otherwise.
struct RunShape {
  Value phase;
  std::string run_mode;
  bool detached = true;
};
RunShape run_shape(const Map& keywords);

// The audit-log object of a call: skill, phase, run_mode, detached,
// commands, time (UTC, ISO 8601), and dry_run when true.
Map audit_record(const CommandCall& call, const RunShape& shape, bool dry_run);

// Foreground (not detached): the lines joined by newlines run as one
// /bin/sh script, every line even after a failing one; waits and returns the
// exit status, reporting a non-zero one on the notices stream.  Their output
// without a redirection of its own goes to .skyloft/<skill>.<phase>.log.
//
// Background: the script starts with "set -e", so the chain stops at the
// first failing line, and runs detached in its own session; the call returns
// at once with null.  The chain's process id and, when it ends, its exit
// status are kept in .skyloft/<skill>.chain.pid and .chain.status.  A chain
// of this case directory that is still running is a ValueError: two chains
// would write the same files.
Value execute_commands(const CommandCall& call, const HostOptions& options);

}  // namespace skyloft::host
