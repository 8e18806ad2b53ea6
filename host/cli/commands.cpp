/*
 * Implements the skyloft subcommands. The listing commands build a HostSession with default
 * options and print each record as one JSON line. The phase commands go through open_case, which
 * parses inputs and advanced parameters and normalises the case directory before creating the
 * session, resolving the skill, preparing the directory and building a PhaseDriver. run_all_phases
 * walks kPhases in order, polls review_run, and stops at the first failing record.
 */
#include "commands.hpp"

#include <fmt/format.h>
#include <iostream>

#include "case_setup.hpp"
#include "host_session.hpp"
#include "phase_driver.hpp"
#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"

namespace fs = std::filesystem;

namespace skyloft::cli {
namespace {

// Exit code 2 is not returned here; it comes from exceptions raised to the caller.
constexpr int kAllPassed = 0;
constexpr int kReviewFailed = 1;

// endl flushes each record, so a reader of the output sees it at once.
void print_record(const Value& record) { std::cout << to_json(record) << std::endl; }

// Only a "fail" status fails; a "warn" status passes.
bool failed(const Value& record) { return has_status(record, "fail"); }

// Everything a phase call needs, built in the order that reports a bad
// argument before anything is created or loaded.
struct CaseCall {
  Map inputs;
  Map adv;
  std::string case_dir;
  // The session is declared before the driver, so the driver, which is built from the session's
  // agent, is destroyed first.
  std::unique_ptr<HostSession> session;
  std::unique_ptr<PhaseDriver> driver;
};

std::unique_ptr<CaseCall> open_case(const fs::path& module, const CaseArgs& args) {
  auto call = std::make_unique<CaseCall>();
  const auto optional_path = [](const std::optional<std::string>& p) -> std::optional<fs::path> {
    if (p) return fs::path(*p);
    return std::nullopt;
  };
  // Inputs and the case directory are parsed first, so a bad argument is reported before a session
  // is created or any directory is touched.
  call->inputs = caller_inputs(optional_path(args.inputs_file), args.inputs);
  call->adv = caller_adv_params(optional_path(args.adv_file), args.adv);
  call->case_dir = normalized_case_dir(args.case_dir);

  host::HostOptions options;
  options.dry_run = args.dry_run;
  options.gallery_port = args.gallery_port;
  options.viewer_port = args.viewer_port;
  options.server_program = server_program_path();
  call->session = std::make_unique<HostSession>(module, options);
  BaseSkill& skill = call->session->skill(args.skill);
  // Only a call that names a real skill touches the case directory.
  prepare_case_dir(call->case_dir, CaseSetup{optional_path(args.assets), args.standin}, std::cerr);
  call->driver = std::make_unique<PhaseDriver>(call->session->agent(), skill, call->case_dir, call->inputs, call->adv);
  return call;
}

}  // namespace

int list_skills(const fs::path& module) {
  const HostSession session(module, host::HostOptions{});
  for (const auto& skill : session.agent().skills()) {
    print_record(Value(Map{{"name", Value(skill->name)},
                           {"description", Value(skill->description())},
                           {"prereq_skill", skill->prereq_skill()}}));
  }
  return kAllPassed;
}

int show_inputs(const fs::path& module, const std::string& skill) {
  const HostSession session(module, host::HostOptions{});
  print_record(Value(session.skill(skill).input_info()));
  return kAllPassed;
}

int show_adv_params(const std::optional<std::string>& adv_file, const std::vector<std::string>& adv) {
  std::optional<fs::path> file;
  if (adv_file) file = fs::path(*adv_file);
  print_record(Value(caller_adv_params(file, adv)));
  return kAllPassed;
}

// The phase name is checked before open_case, so an unknown phase creates nothing.
int run_one_phase(const fs::path& module, const CaseArgs& args, const std::string& phase) {
  if (!is_phase(phase)) {
    throw ValueError(fmt::format("unknown phase '{}' (phases: prepare, review_prepare, run, review_run, analyze, "
                                 "review_analyze)",
                                 phase));
  }
  const auto call = open_case(module, args);
  const std::optional<Value> record = call->driver->call(phase);
  // A phase that returns no record prints nothing and counts as passed.
  if (!record) return kAllPassed;
  print_record(*record);
  if (phase == "review_run") {
    // For review_run, an ended-chain hint goes to stderr and the exit code is 1 even when the
    // record itself passed.
    if (const auto hint = ended_chain_hint(call->case_dir, args.skill, *record)) {
      std::cerr << *hint << std::endl;
      return kReviewFailed;
    }
  }
  return failed(*record) ? kReviewFailed : kAllPassed;
}

int run_all_phases(const fs::path& module, const CaseArgs& args, const PollSettings& poll) {
  const auto call = open_case(module, args);
  for (const std::string_view phase : kPhases) {
    std::optional<Value> record;
    if (phase == "review_run" && !args.dry_run) {
      // A dry run started no chain, so there is nothing to wait for.
      const PollResult result = poll_review_run(*call->driver, call->case_dir, poll, std::cerr);
      print_record(result.record);
      // A chain that ended returns 1 right after its record is printed, so the later phases never
      // run.
      if (result.outcome == PollOutcome::ChainEnded) return kReviewFailed;
      record = result.record;
    } else {
      record = call->driver->call(phase);
      if (record) print_record(*record);
    }
    // The first failing record stops the loop, and the remaining phases are skipped.
    if (record && failed(*record)) return kReviewFailed;
  }
  return kAllPassed;
}

}  // namespace skyloft::cli
