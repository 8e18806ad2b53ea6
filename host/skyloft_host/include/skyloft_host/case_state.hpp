#pragma once

// What the host keeps in a case directory's `.skyloft/` folder: the audit
// log of every command list, the run chains (script, output, process id,
// exit status), the kept inputs of each skill, the gallery and viewer pages
// and the process ids of the servers.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace skyloft::host {

inline constexpr std::string_view kStateFolder = ".skyloft";
inline constexpr std::string_view kAuditLog = "commands.jsonl";

std::filesystem::path state_dir(const std::filesystem::path& case_dir);
// The folder, created (with the case directory) when missing.
std::filesystem::path ensure_state_dir(const std::filesystem::path& case_dir);

std::filesystem::path audit_log_path(const std::filesystem::path& case_dir);
// The skill's inputs as the host keeps them between calls.
std::filesystem::path kept_inputs_path(const std::filesystem::path& case_dir, std::string_view skill);
// Output of a foreground command list of one phase.
std::filesystem::path foreground_output_path(const std::filesystem::path& case_dir, std::string_view skill,
                                             std::string_view phase);
// Generated pages that the servers of this case directory serve.
std::filesystem::path pages_dir(const std::filesystem::path& case_dir);
std::filesystem::path server_pid_path(const std::filesystem::path& case_dir, int port);

// The files of a skill's background chain.
struct ChainFiles {
  std::filesystem::path script;  // "set -e" and the lines
  std::filesystem::path output;  // what the lines print without a redirection of their own
  std::filesystem::path pid;     // the chain's process id, as text
  std::filesystem::path status;  // its exit status, written when it ends
};
ChainFiles chain_files(const std::filesystem::path& case_dir, std::string_view skill);

// What the host knows of the last chain it started for a skill.
struct ChainState {
  bool recorded = false;            // a chain was started (its pid file exists)
  pid_t pid = -1;
  bool ended = false;               // its process is gone
  std::optional<int> exit_status;   // as the chain recorded it when it ended
  std::filesystem::path output;
};
ChainState read_chain_state(const std::filesystem::path& case_dir, std::string_view skill);

// Whether the chain started as `pid` still runs: that process (and not
// some other that has since taken over the number), or, once it is gone,
// any process of its process group.
bool chain_process_alive(pid_t pid);

// Reads a small text file whole; nothing when it cannot be read.
std::optional<std::string> read_text_file(const std::filesystem::path& path);
// Writes a file through a temporary beside it, so readers never see half of it.
void write_text_file_atomically(const std::filesystem::path& path, std::string_view text);

}  // namespace skyloft::host
