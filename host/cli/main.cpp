// skyloft: drives the wing agent's skills from a shell.
//
//   skyloft skills
//   skyloft inputs SKILL
//   skyloft adv-params [--adv-params FILE] [--adv NAME=JSON]...
//   skyloft phase SKILL PHASE --case-dir DIR [options]
//   skyloft run SKILL --case-dir DIR [options] [--poll SECONDS] [--timeout SECONDS]
//   skyloft call SKILL OPERATION [--arg NAME=JSON]... [--case-dir DIR]
//
// Errors end the command with one line "<Kind>: <message>" on standard
// error and exit status 2.

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <limits>
#include <string_view>

#include "commands.hpp"
#include "host_session.hpp"
#include "option_checks.hpp"
#include "operation_call.hpp"
#include "skyloft_host/error_line.hpp"

namespace fs = std::filesystem;
using namespace skyloft;

namespace {

// Exit status for a usage error, a raised error, or a command that returns without a handler.
constexpr int kError = 2;

// CLI11 writes parsed values straight into the caller's CaseArgs, so `args` must outlive
// app.parse.
void add_case_options(CLI::App& command, cli::CaseArgs& args) {
  command.add_option("SKILL", args.skill, "Skill name (see `skyloft skills`)")->required();
  command.add_option("--case-dir", args.case_dir, "Case directory (created when missing)")->required();
  // expected(1) with TakeAll lets the option repeat, each occurrence adding one NAME=JSON word to
  // the vector.
  command.add_option("--input", args.inputs, "Input value as NAME=JSON; may be repeated")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command.add_option("--inputs", args.inputs_file, "JSON file with an object of input values");
  command.add_option("--adv", args.adv, "Advanced setting as NAME=JSON; may be repeated")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command.add_option("--adv-params", args.adv_file, "JSON file of advanced settings ({\"NAME\": {\"value\": ...}})");
  command.add_flag("--dry-run", args.dry_run, "Print every command list instead of running it; start no server");
  command.add_option("--assets", args.assets, "Folder of the asset package whose scripts the case lacks");
  command.add_flag("--standin", args.standin, "Use the stand-in asset scripts and tools (synthetic results)");
  // The validator sees the raw text before CLI11 converts it, so its message can quote what was
  // typed.
  command.add_option("--gallery-port", args.gallery_port, "Serve the figure gallery on this port instead of 8001")
      ->check(cli::port_number());
  command.add_option("--viewer-port", args.viewer_port, "Serve the 3-D viewer on this port instead of 8002")
      ->check(cli::port_number());
}

// Setting up options is a good part of a short call, so a subcommand gets
// its options only when the command line names it (which any use of them,
// or of its --help, does).  The subcommand is the first word that is not the
// command's own option or its value; later words (a phase called "run", say)
// name none.
std::string_view chosen_subcommand(int argc, char** argv) {
  // --module is the only option of the app that takes a value, so its next word is skipped. Any
  // other dash word such as --help is passed over. Example: `skyloft --module m.so run X` skips
  // m.so and returns "run".
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--module") {
      ++i;
    } else if (word.empty() || word.front() != '-') {
      return word;
    }
  }
  // With no subcommand word no subcommand gets options, and the parse then fails on
  // require_subcommand.
  return {};
}

bool named(int argc, char** argv, std::string_view subcommand) { return chosen_subcommand(argc, argv) == subcommand; }

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Drive the wing agent's skills on a case directory."};
  // Exactly one subcommand per call; none or two give a ParseError, reported below as a
  // UsageError.
  app.require_subcommand(1);
  std::string module_option;
  app.add_option("--module", module_option, "The module to load (default: libskyloft_wing.so beside skyloft)");

  // Every subcommand is registered whatever the command line names, so --help lists them all; only
  // their options depend on `named`.
  CLI::App* skills = app.add_subcommand("skills", "One JSON line per skill: name, description, prereq_skill");

  std::string inputs_skill;
  CLI::App* inputs = app.add_subcommand("inputs", "A skill's input table as JSON");
  // When another subcommand is named this one cannot be parsed, so leaving out its required SKILL
  // changes nothing.
  if (named(argc, argv, "inputs")) inputs->add_option("SKILL", inputs_skill, "Skill name")->required();

  std::optional<std::string> adv_file;
  std::vector<std::string> adv_pairs;
  CLI::App* adv = app.add_subcommand("adv-params", "The advanced settings as JSON (defaults and overrides)");
  if (named(argc, argv, "adv-params")) {
    adv->add_option("--adv-params", adv_file, "JSON file of advanced settings");
    adv->add_option("--adv", adv_pairs, "Advanced setting as NAME=JSON")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }

  // `phase` and `run` each fill their own CaseArgs, so the two option sets never share targets.
  cli::CaseArgs phase_args;
  std::string phase_name;
  CLI::App* phase = app.add_subcommand("phase", "Run one phase; a review prints its record as one JSON line");
  if (named(argc, argv, "phase")) {
    add_case_options(*phase, phase_args);
    phase->add_option("PHASE", phase_name, "prepare, review_prepare, run, review_run, analyze or review_analyze")
        ->required();
  }

  cli::CaseArgs run_args;
  cli::PollSettings poll;
  CLI::App* run = app.add_subcommand("run", "Run the six phases in order, polling the background run");
  if (named(argc, argv, "run")) {
    add_case_options(*run, run_args);
    // The 0.05 s floor matches the first poll interval used while waiting.
    run->add_option("--poll", poll.poll_seconds, "Seconds between two polls of review_run")
        ->check(cli::number_in(0.05, 86400.0, "a number of seconds from 0.05 to 86400"));
    // Any finite non-negative number is accepted; 0 turns the limit off.
    run->add_option("--timeout", poll.timeout_seconds, "Give up polling after this many seconds (0: never)")
        ->check(cli::number_in(0.0, std::numeric_limits<double>::max(), "a number of seconds, 0 or more (0: no limit)"));
  }

  cli::OperationCallArgs call_args;
  CLI::App* call = app.add_subcommand("call", "Call an operation a skill offers besides its phases; prints its result");
  if (named(argc, argv, "call")) {
    call->add_option("SKILL", call_args.skill, "Skill name")->required();
    call->add_option("OPERATION", call_args.operation, "Operation name (such as parse_aero_struct_log)")->required();
    call->add_option("--arg", call_args.arguments, "Argument as NAME=JSON; may be repeated")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    call->add_option("--case-dir", call_args.case_dir, "Case directory the skill is given (nothing is created)");
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::cerr << "UsageError: " << error.what() << " (see skyloft --help)" << std::endl;
    return kError;
  }

  try {
    // The module path is worked out only when a handler needs it, so `adv-params` never reads
    // SKYLOFT_MODULE or /proc/self/exe. An explicit --module wins over both.
    const auto module = [&] { return module_option.empty() ? cli::default_module_path() : fs::path(module_option); };
    // Only one subcommand can have been parsed, so the first match decides; the handler's return
    // value becomes the exit status.
    if (skills->parsed()) return cli::list_skills(module());
    if (inputs->parsed()) return cli::show_inputs(module(), inputs_skill);
    if (adv->parsed()) return cli::show_adv_params(adv_file, adv_pairs);
    if (phase->parsed()) return cli::run_one_phase(module(), phase_args, phase_name);
    if (run->parsed()) return cli::run_all_phases(module(), run_args, poll);
    if (call->parsed()) return cli::call_skill_operation(module(), call_args);
  } catch (const std::exception& error) {
    std::cerr << host::error_line(error) << std::endl;
    return kError;
  } catch (...) {
    // An exception of any other type carries no message but still ends with status 2.
    std::cerr << "Error: an unknown failure" << std::endl;
    return kError;
  }
  return kError;
}
