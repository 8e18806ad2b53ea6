#include "skyloft_host/case_state.hpp"

#include <unistd.h>

#include <charconv>
#include <fmt/format.h>
#include <fstream>
#include <iterator>

#include "skyloft/errors.hpp"
#include "skyloft_host/process.hpp"
#include "skyloft_host/whole_files.hpp"

namespace fs = std::filesystem;

namespace skyloft::host {
namespace {

std::optional<long> whole_in(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view t(*text);
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ' || t.back() == '\r')) t.remove_suffix(1);
  long value = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), value);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  return value;
}

}  // namespace

fs::path state_dir(const fs::path& case_dir) { return case_dir / kStateFolder; }

fs::path ensure_state_dir(const fs::path& case_dir) {
  const fs::path dir = state_dir(case_dir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    throw FileError(fmt::format("cannot create the host folder {}: {}", dir.string(), ec.message()));
  }
  return dir;
}

fs::path audit_log_path(const fs::path& case_dir) { return state_dir(case_dir) / kAuditLog; }

fs::path kept_inputs_path(const fs::path& case_dir, std::string_view skill) {
  return state_dir(case_dir) / "inputs" / fmt::format("{}.json", skill);
}

fs::path foreground_output_path(const fs::path& case_dir, std::string_view skill, std::string_view phase) {
  return state_dir(case_dir) / fmt::format("{}.{}.log", skill, phase);
}

fs::path pages_dir(const fs::path& case_dir) { return state_dir(case_dir) / "pages"; }

fs::path server_pid_path(const fs::path& case_dir, int port) {
  return state_dir(case_dir) / fmt::format("server-{}.pid", port);
}

ChainFiles chain_files(const fs::path& case_dir, std::string_view skill) {
  const fs::path dir = state_dir(case_dir);
  return ChainFiles{
      dir / fmt::format("{}.chain.sh", skill),
      dir / fmt::format("{}.chain.out", skill),
      dir / fmt::format("{}.chain.pid", skill),
      dir / fmt::format("{}.chain.status", skill),
  };
}

bool chain_process_alive(pid_t pid) {
  if (process_alive(pid)) {
    const std::string command_line = process_command_line(pid);
    // Unreadable means we cannot tell; believe the pid file then.
    return command_line.empty() || command_line.find(".chain.sh") != std::string::npos;
  }
  // The chain's first process is gone, but what it started may still run:
  // the chain lives on in its process group.  (While a group has members
  // its number names no new process, so the group is still the chain's.)
  return process_group_alive(pid);
}

ChainState read_chain_state(const fs::path& case_dir, std::string_view skill) {
  const ChainFiles files = chain_files(case_dir, skill);
  ChainState state;
  state.output = files.output;
  const auto pid = whole_in(read_text_file(files.pid));
  if (!pid) return state;
  state.recorded = true;
  state.pid = static_cast<pid_t>(*pid);
  // The status is written last, after the chain's lines; read it before
  // looking at the process so that a chain ending in between is seen ended.
  auto status = whole_in(read_text_file(files.status));
  if (!status && !chain_process_alive(state.pid)) {
    status = whole_in(read_text_file(files.status));
    state.ended = true;
  }
  if (status) {
    state.ended = true;
    state.exit_status = static_cast<int>(*status);
  }
  return state;
}

std::optional<std::string> read_text_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_text_file_atomically(const fs::path& path, std::string_view text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  write_file_whole(path, text);
}

}  // namespace skyloft::host
