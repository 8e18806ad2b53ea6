/*
 * Polls a skill's review_run through a PhaseDriver until the record's status is no longer
 * "running", printing the last line of the run log as progress. Between polls it waits on a
 * ChainEndWatch with an interval that starts at 0.05 s and grows by half each time up to --poll. A
 * chain state that has ended while the record still says running gets one more review, then a hint
 * naming the exit status and logs. Passing the time limit raises TimeoutError.
 */
#include "run_polling.hpp"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <fstream>
#include <regex>

#include "chain_watch.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/utf8.hpp"
#include "skyloft_host/case_state.hpp"

namespace fs = std::filesystem;

namespace skyloft::cli {
namespace {

// Shown lines are cut to this many bytes.
constexpr std::size_t kShownLine = 160;

// Short chains end within a second: the first polls come quickly and the
// interval then grows towards the caller's --poll.
constexpr double kFirstPollSeconds = 0.05;
// With --poll 5 the waits run 0.05, 0.075, 0.1125 and so on, reaching 5 after twelve growths.
constexpr double kPollGrowth = 1.5;

// Reads at most the last 4096 bytes and strips trailing newlines, returns and spaces. It keeps the
// text after the last line break and gives "(no log yet)" when the file cannot be opened. Cutting
// at 160 bytes, or starting mid-file, can split a UTF-8 sequence, and drop_invalid_utf8 then
// removes the broken bytes.
std::string last_line(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  if (!in) return "(no log yet)";
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::streamoff>(in.tellg());
  in.seekg(std::max<std::streamoff>(0, size - 4096));
  std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) tail.pop_back();
  const auto newline = tail.find_last_of("\r\n");
  std::string line = newline == std::string::npos ? tail : tail.substr(newline + 1);
  if (line.size() > kShownLine) line = line.substr(0, kShownLine) + "...";
  return drop_invalid_utf8(line);
}

fs::path shown_log(const fs::path& case_dir, const std::string& skill, const Value& record) {
  // A log named in the record's note wins; otherwise the chain's own output file is shown.
  if (auto log = run_log_of(record, case_dir)) return *log;
  return host::chain_files(case_dir, skill).output;
}

}  // namespace

bool has_status(const Value& record, std::string_view status) {
  if (!record.is_map()) return false;
  const Value* s = record.as_map().find("status");
  return s != nullptr && s->is_text() && s->as_text() == status;
}

std::optional<fs::path> run_log_of(const Value& record, const fs::path& case_dir) {
  if (!record.is_map()) return std::nullopt;
  const Value* note = record.as_map().find("note");
  if (note == nullptr || !note->is_text()) return std::nullopt;
  // The lazy \S+? must be followed by "." and a blank or the end, so "written to log_mesh.txt."
  // captures "log_mesh.txt" without the final dot.
  static const std::regex written_to(R"(written to (\S+?)\.(\s|$))");
  std::smatch match;
  if (!std::regex_search(note->as_text(), match, written_to)) return std::nullopt;
  return case_dir / match[1].str();
}

std::optional<std::string> ended_chain_hint(const fs::path& case_dir, const std::string& skill, const Value& record) {
  // Only a record that still says running can be contradicted by an ended chain; any other status
  // needs no hint.
  if (!has_status(record, kRunning)) return std::nullopt;
  const host::ChainState state = host::read_chain_state(case_dir, skill);
  if (!state.recorded || !state.ended) return std::nullopt;
  const std::string how =
      state.exit_status ? fmt::format("exit status {}", *state.exit_status) : std::string("no recorded exit status");
  return fmt::format(
      "skyloft: the run chain of {} ended with {} without creating run_finished.pid (a step failed); read {} "
      "(the chain's own output is in {})",
      skill, how, shown_log(case_dir, skill, record).string(), state.output.string());
}

PollResult poll_review_run(PhaseDriver& driver, const fs::path& case_dir, const PollSettings& settings,
                           std::ostream& progress) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const std::string& skill = driver.skill().name;
  std::string last_shown;
  // Starting an hour back makes the first progress line print at once.
  auto last_print = start - std::chrono::hours(1);
  // Watching from before the first review, so that an end in between wakes the first wait.
  ChainEndWatch watch(case_dir, skill);
  // A poll_seconds below 0.05 s is used from the first wait on.
  double interval = std::min(kFirstPollSeconds, settings.poll_seconds);
  while (true) {
    Value record = *driver.call("review_run");
    if (!has_status(record, kRunning)) return {PollOutcome::Finished, record};
    if (const auto hint = ended_chain_hint(case_dir, skill, record)) {
      // The marker may have come just before the chain ended: ask once more.
      record = *driver.call("review_run");
      if (!has_status(record, kRunning)) return {PollOutcome::Finished, record};
      progress << *hint << std::endl;
      return {PollOutcome::ChainEnded, record};
    }
    const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
    // The limit is checked only after a review, so a run that finishes right at the limit is still
    // reported as finished.
    if (settings.timeout_seconds > 0 && elapsed >= settings.timeout_seconds) {
      throw TimeoutError(fmt::format("{} is still running after {:.0f} s; its chain goes on in the background", skill,
                                     elapsed));
    }
    const fs::path log = shown_log(case_dir, skill, record);
    const std::string line = last_line(log);
    // A line is printed when the log tail changed or 10 s have passed since the last print, so a
    // quiet log still gets a line every 10 s.
    if (line != last_shown || clock::now() - last_print >= std::chrono::seconds(10)) {
      progress << fmt::format("skyloft: {} running, {:.0f} s | {}: {}", skill, elapsed, log.filename().string(), line)
               << std::endl;
      last_shown = line;
      last_print = clock::now();
    }
    double wait = interval;
    // The wait never passes the deadline: with a 30 s limit at 28 s elapsed, a 5 s interval is cut
    // to 2 s.
    if (settings.timeout_seconds > 0) wait = std::min(wait, std::max(0.0, settings.timeout_seconds - elapsed));
    watch.wait(std::chrono::duration<double>(wait));
    interval = std::min(interval * kPollGrowth, settings.poll_seconds);
  }
}

}  // namespace skyloft::cli
