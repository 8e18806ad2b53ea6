/*
 * Runs the solver skills' case preparation and the helpers it shares: the host checks the given
 * coefficients and picks the solver, the workflow script's command line is built and run, and the
 * prepared coefficients are read back. prepare_solver_case keeps that order, so each step sees
 * what the previous one stored in `inputs`.
 */
#include "wing_run_aero_simulation/case_preparation.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"
#include "skyloft/json.hpp"
#include "wing_generate_cfd_mesh/case_paths.hpp"
#include "wing_generate_cfd_mesh/command_text.hpp"
#include "wing_generate_cfd_mesh/detached_run.hpp"
#include "wing_generate_cfd_mesh/review_record.hpp"
#include "wing_generate_cfd_mesh/value_conversions.hpp"
#include "wing_run_aero_simulation/required_list.hpp"

namespace skyloft::wing {
namespace {

// The host's answer is returned unchecked; the caller stores it as solver_name.
Value choose_solver(const WingSkill& skill, SolverChoiceArguments solver_choice) {
  const HostFunction& resolve = skill.host_functions().resolve_solver_name;
  const Value& requested = adv_value(skill, "solver_name");
  const Value& mach_number = input_value(skill, "mach_number");
  const Value& mach_boundary = adv_value(skill, "transonic_mach_boundary");
  if (solver_choice == SolverChoiceArguments::Keywords) {
    return call_host(
        resolve, List{requested, mach_number},
        Map{{"supersonic_solver_name", Value(kSupersonicSolver)}, {"transonic_mach_boundary", mach_boundary}});
  }
  return call_host(resolve, List{requested, mach_number, Value(kSupersonicSolver), mach_boundary});
}

List read_prepared_coefficients(const std::string& path) {
  // Read with strict UTF-8 decoding; members other than cst_coeffs are ignored, and the array's
  // items are not checked here.
  const Value document = read_json_file(path, Utf8Mode::Strict, LoneSurrogates::Keep);
  if (!document.is_map()) {
    throw TypeError(fmt::format("{} must hold a JSON object, not {}", path, document.kind_name()));
  }
  const Value* member = document.as_map().find("cst_coeffs");
  if (member == nullptr) throw KeyError(fmt::format("{} has no member 'cst_coeffs'", path));
  const Value& coefficients = *member;
  if (!coefficients.is_list()) {
    throw TypeError(fmt::format("cst_coeffs of {} must be an array, not {}", path, coefficients.kind_name()));
  }
  return coefficients.as_list();
}

}  // namespace

std::size_t section_count(const Value& chords) {
  // Numbers, truth values and null raise, so a null chords fails here, before the host is asked to
  // validate the coefficients.
  if (chords.is_list() || chords.is_map() || chords.is_text()) return chords.length();
  throw TypeError(fmt::format("input 'chords' has no length: it holds {}, not a list", chords.kind_name()));
}

Value review_prerequisite_files(const WingSkill& skill, const std::vector<std::string_view>& relative_paths,
                                std::string_view note_prefix) {
  const List missing = missing_entries(skill.case_dir, relative_paths);
  if (missing.empty()) return Value(review_record("review_prepare", skill, Value(kPass)));
  return Value(fail_record("review_prepare", skill, std::string(note_prefix) + list_notation(Value(missing))));
}

std::string cst_coeffs_argument(const Value& cst_coeffs) {
  // Null means none were given, so the script fits them; an empty list still emits the flag.
  if (cst_coeffs.is_null()) return {};
  std::vector<std::string> words;
  // Each entry must convert to a floating number; a text entry raises, naming input 'cst_coeffs'.
  for (const Value& c : required_list(cst_coeffs, "input 'cst_coeffs'")) {
    words.push_back(floating_text(to_floating(c, "input 'cst_coeffs'")));
  }
  return " --cst-coeffs " + join_words(words);
}

std::string case_preparation_command(const Value& airfoil_profiles, std::int64_t n_cst_coeffs, const Value& solver_name,
                                     const Value& turbulence_model, std::string_view cst_coeffs_arg) {
  std::vector<std::string> profiles;
  for (const Value& profile : required_list(airfoil_profiles, "input 'airfoil_profiles'")) {
    profiles.push_back(command_text(profile));
  }
  // The case folder is passed as ".", relative to where the command runs, and the coefficient part
  // is appended unchanged.
  return "python script_workflow_helpers.py prepare-wing-case --airfoil-profiles " + join_words(profiles) +
         " --n-cst-coeffs " + whole_text(n_cst_coeffs) + " --solver-name " + command_text(solver_name) +
         " --turbulence-model " + command_text(turbulence_model) + " --case-dir ." + std::string(cst_coeffs_arg);
}

void prepare_solver_case(WingSkill& skill, SolverChoiceArguments solver_choice) {
  // Read first, so a bad setting stops preparation before the host is called.
  const std::int64_t n_cst_coeffs = adv_whole(skill, "n_cst_coeffs");

  // Copies: storing solver_name below may move the entries of `inputs`.
  const Value given_coeffs = input_value(skill, "cst_coeffs");
  const std::size_t n_sections = section_count(input_value(skill, "chords"));
  // The host checks the given coefficients against n_cst_coeffs and the section count for the
  // wing; its result is discarded, so only an error from it stops preparation.
  call_host(skill.host_functions().validate_section_cst_coeffs,
            List{given_coeffs, Value(n_cst_coeffs), Value(n_sections), Value("wing")});

  // From here solver_name holds the host's choice; the command below reads it back from inputs.
  skill.inputs.set("solver_name", choose_solver(skill, solver_choice));

  // Built from the copy taken before the store, not from inputs.
  const std::string cst_coeffs_arg = cst_coeffs_argument(given_coeffs);
  const Value& airfoil_profiles = input_value(skill, "airfoil_profiles");
  const Value& solver_name = input_value(skill, "solver_name");
  const Value& turbulence_model = adv_value(skill, "turbulence_model");
  const std::string command =
      case_preparation_command(airfoil_profiles, n_cst_coeffs, solver_name, turbulence_model, cst_coeffs_arg);
  // Runs in the foreground under the label prepare; the coefficient file is read only after it
  // returns.
  run_in_foreground(skill, List{Value(command)}, "prepare");

  // Replaces any given coefficients with the array the script wrote.
  skill.inputs.set("cst_coeffs", Value(read_prepared_coefficients(join_path(skill.case_dir, kPreparedCoeffsFile))));
}

}  // namespace skyloft::wing
