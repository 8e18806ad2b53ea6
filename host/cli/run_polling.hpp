#pragma once

// Waiting for a background run: `review_run` polled while it answers
// "running", with progress on standard error, and the end of a chain that
// stopped before it created its completion marker.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "phase_driver.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/value.hpp"

namespace skyloft::cli {

// A run that was still going when the caller's time limit passed.
class TimeoutError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "TimeoutError"; }
};

inline constexpr std::string_view kRunning = "running";

bool has_status(const Value& record, std::string_view status);

// The run log that a pending record's note names ("Progress is being written
// to log_mesh.txt."), as a path in the case directory.
std::optional<std::filesystem::path> run_log_of(const Value& record, const std::filesystem::path& case_dir);

// When the skill's last chain has ended and the record still says
// "running", the sentence that says so: its exit status and the log to read.
std::optional<std::string> ended_chain_hint(const std::filesystem::path& case_dir, const std::string& skill,
                                            const Value& record);

struct PollSettings {
  double poll_seconds = 5.0;
  double timeout_seconds = 0.0;  // 0: no limit
};

enum class PollOutcome { Finished, ChainEnded };

struct PollResult {
  PollOutcome outcome;
  Value record;  // the last review_run record
};

// Calls review_run until it stops answering "running" or the chain has
// ended without its marker (the hint is then written on `progress`).  A
// TimeoutError when the limit passes first.
PollResult poll_review_run(PhaseDriver& driver, const std::filesystem::path& case_dir, const PollSettings& settings,
                           std::ostream& progress);

}  // namespace skyloft::cli
