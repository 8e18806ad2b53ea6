/*
 * Runs a skill's command lines as one shell script. execute_commands checks that every line is a
 * text and appends an audit record to the case's log. It then stops there on a dry run, waits for
 * the script in the foreground, or starts it as a detached chain. Detached starts in one case
 * directory are serialized by a file lock held from the search for a running chain until the new
 * chain's pid is written. A wrapper shell records the chain's exit status when the chain ends.
 */
#include "skyloft_host/command_runner.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "skyloft_host/case_state.hpp"
#include "skyloft_host/process.hpp"
#include "skyloft_host/shell_words.hpp"
#include "skyloft_host/whole_files.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

// Seconds and milliseconds are taken from the same now(), so they agree. The text has three-digit
// milliseconds and a trailing Z for UTC.
std::string utc_time_stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return fmt::format("{}.{:03d}Z", text, static_cast<int>(millis));
}

// A newline follows every line, the last one included; a line that is not a text is a TypeError.
// An empty list gives an empty script.
std::string script_of(const List& commands) {
  std::string script;
  for (const Value& line : commands) {
    if (!line.is_text()) throw TypeError(fmt::format("a command line must be a text, not {}", line.kind_name()));
    script += line.as_text();
    script += '\n';
  }
  return script;
}

// A phase that is not a text, null included, is named "commands" in log file names and notices.
std::string phase_text(const Value& phase) { return phase.is_text() ? phase.as_text() : "commands"; }

Value run_foreground(const CommandCall& call, const RunShape& shape, const HostOptions& options) {
  const std::string script = script_of(call.commands);
  const fs::path output = foreground_output_path(call.case_dir, call.skill, phase_text(shape.phase));
  // The log of one skill and phase starts afresh on each run, replacing the previous run's output.
  const int status = run_and_wait(ProcessSpec{{options.shell, "-c", script}, call.case_dir, output, false});
  // Any nonzero status is reported on the notices stream but still returned rather than thrown.
  // This includes 127 for a shell that could not start and 128 plus a signal number.
  if (status != 0) {
    *options.notices << fmt::format(
        "skyloft: the {} commands of {} ended with exit status {}; see {} and the logs the commands write\n",
        phase_text(shape.phase), call.skill, status, output.string());
  }
  return Value(status);
}

// Looks at every "<skill>.chain.pid" file, of any skill, and refuses when that chain is recorded
// and not ended. A host folder that cannot be listed counts as having no chains, because the error
// code is only collected.
void refuse_overlapping_chain(const fs::path& case_dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(state_dir(case_dir), ec)) {
    const std::string file = entry.path().filename().string();
    constexpr std::string_view suffix = ".chain.pid";
    // Names no longer than the suffix are skipped, so a file named just ".chain.pid" yields no
    // empty skill name.
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string skill = file.substr(0, file.size() - suffix.size());
    const ChainState state = read_chain_state(case_dir, skill);
    if (state.recorded && !state.ended) {
      throw ValueError(fmt::format(
          "a run chain of {} is still running in {} (process group {}); wait for it to end, or stop it with "
          "kill -- -{}, before starting another",
          skill, case_dir.string(), state.pid, state.pid));
    }
  }
}

// Held from the check for a running chain until the new chain's pid is
// recorded, so that two hosts starting chains in one case directory at the
// same moment cannot both pass the check.
class ChainStartLock {
 public:
  explicit ChainStartLock(const fs::path& case_dir) {
    const fs::path path = state_dir(case_dir) / "chain.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) throw FileError(fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
    // flock blocks until the lock is free, and an interrupted wait is retried. Any other failure
    // closes the descriptor before throwing, since the destructor will not run.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd_);
      throw FileError(fmt::format("cannot lock {}: {}", path.string(), std::strerror(error)));
    }
  }
  ~ChainStartLock() { ::close(fd_); }
  ChainStartLock(const ChainStartLock&) = delete;
  ChainStartLock& operator=(const ChainStartLock&) = delete;

 private:
  int fd_ = -1;
};

Value start_background(const CommandCall& call, const HostOptions& options) {
  const ChainStartLock lock(call.case_dir);
  refuse_overlapping_chain(call.case_dir);
  const ChainFiles files = chain_files(call.case_dir, call.skill);
  std::error_code ec;
  // The old status and pid files go first, so the new chain is never paired with the previous
  // chain's exit status.
  fs::remove(files.status, ec);
  fs::remove(files.pid, ec);
  // With set -e the chain stops at its first failing line, and the wrapper records that line's
  // status.
  write_text_file_atomically(files.script, "set -e\n" + script_of(call.commands));
  const auto relative = [&](const fs::path& p) { return shell_word(p.lexically_relative(call.case_dir).string()); };
  const std::string status = relative(files.status);
  const std::string status_tmp = shell_word(files.status.lexically_relative(call.case_dir).string() + ".tmp");
  // The wrapper records the exit status once the chain's shell has ended,
  // whatever line stopped it; a status it cannot write whole is left out.
  const std::string wrapper =
      fmt::format("{} {}; s=$?; echo \"$s\" > {} && mv -f {} {} || rm -f {}", shell_word(options.shell),
                  relative(files.script), status_tmp, status_tmp, status, status_tmp);
  // The wrapper's output and the script's output both go to the chain output file, which starts
  // afresh. The returned pid also names the chain's process group.
  const pid_t pid = spawn_detached(ProcessSpec{{options.shell, "-c", wrapper}, call.case_dir, files.output, false});
  try {
    // This is written while the lock is still held, so a host waiting on the lock finds this chain
    // running.
    write_text_file_atomically(files.pid, fmt::format("{}\n", pid));
  } catch (const Error&) {
    // A chain nobody knows of would run beside the next one.
    ::kill(-pid, SIGKILL);
    throw;
  }
  return Value();
}

}  // namespace

// An explicit boolean detached wins; otherwise only run_mode "Direct" runs in the foreground. For
// example, no keywords give detached true and run_mode "Detached", and detached False alone gives
// run_mode "Direct". A run_mode text is kept as given even when it disagrees with detached.
RunShape run_shape(const Map& keywords) {
  RunShape shape;
  if (const Value* phase = keywords.find("phase")) shape.phase = *phase;
  const Value* run_mode = keywords.find("run_mode");
  if (run_mode != nullptr && !run_mode->is_null() && !run_mode->is_text()) {
    throw TypeError(fmt::format("run_mode must be a text, not {}", run_mode->kind_name()));
  }
  const bool direct = run_mode != nullptr && run_mode->is_text() && run_mode->as_text() == "Direct";
  const Value* detached = keywords.find("detached");
  if (detached != nullptr && !detached->is_null()) {
    if (!detached->is_bool()) throw TypeError(fmt::format("detached must be True or False, not {}", detached->kind_name()));
    shape.detached = detached->as_bool();
  } else {
    shape.detached = !direct;
  }
  if (run_mode != nullptr && run_mode->is_text()) {
    shape.run_mode = run_mode->as_text();
  } else {
    shape.run_mode = shape.detached ? "Detached" : "Direct";
  }
  return shape;
}

// The key "dry_run" is added only when it is true, so records of real runs do not have it.
Map audit_record(const CommandCall& call, const RunShape& shape, bool dry_run) {
  Map record{
      {"skill", Value(call.skill)},
      {"phase", shape.phase},
      {"run_mode", Value(shape.run_mode)},
      {"detached", Value(shape.detached)},
      {"commands", Value(call.commands)},
      {"time", Value(utc_time_stamp())},
  };
  if (dry_run) record.set("dry_run", Value(true));
  return record;
}

Value execute_commands(const CommandCall& call, const HostOptions& options) {
  const RunShape shape = run_shape(call.keywords);
  script_of(call.commands);  // every line a text, before anything is logged
  ensure_state_dir(call.case_dir);
  const std::string record = to_json(Value(audit_record(call, shape, options.dry_run)));
  append_line_whole(audit_log_path(call.case_dir), record);
  // A dry run logs and prints the record but runs nothing, and answers as a real run would: null
  // when detached, 0 otherwise.
  if (options.dry_run) {
    *options.out << record << std::endl;
    return shape.detached ? Value() : Value(0);
  }
  return shape.detached ? start_background(call, options) : run_foreground(call, shape, options);
}

}  // namespace skyloft::host
