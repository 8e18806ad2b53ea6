/*
 * Finds this program through /proc/self/exe and builds the module and server paths beside it. It
 * also assembles one session: a framework with the host installed, a module loaded into that
 * framework, and the agent the module constructs, in that order.
 */
#include "host_session.hpp"

#include <cstdlib>
#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft_host/http_client.hpp"
#include "skyloft_host/install_host.hpp"

namespace fs = std::filesystem;

namespace skyloft::cli {

fs::path own_executable() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw FileError(fmt::format("cannot tell where this program lies: {}", ec.message()));
  return self;
}

fs::path default_module_path() {
  // An empty SKYLOFT_MODULE counts as unset, so the file beside the executable is used.
  if (const char* env = std::getenv("SKYLOFT_MODULE"); env != nullptr && *env != '\0') return env;
  return own_executable().parent_path() / "libskyloft_wing.so";
}

fs::path server_program_path() { return own_executable().parent_path() / host::kServerProgramName; }

HostSession::HostSession(const fs::path& module, const host::HostOptions& options)
    : framework_(std::make_unique<Framework>()) {
  host::install_host(*framework_, options);
  module_ = load_module(module, *framework_);
  agent_ = module_->construct_agent();
}

BaseSkill& HostSession::skill(std::string_view name) const {
  if (const auto found = agent_->find_skill(name)) return *found;
  std::string known;
  // Joins every registered skill name with ", " (for example "mesh, solve") for the message; with
  // no skills the list is empty.
  for (const auto& s : agent_->skills()) known += (known.empty() ? "" : ", ") + s->name;
  throw KeyError(fmt::format("no skill named '{}' (skills: {})", name, known));
}

}  // namespace skyloft::cli
