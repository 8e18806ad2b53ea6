#pragma once

// The parallel solver launch that the solver skills' `run` hands to the host
// in the background: an optional warm-start step, the driver under mpirun,
// the post-processing tail and the completion marker; and the run review's
// run-log check.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

// The two results of the host's reference_geometry, asked once per run with
// the inputs chords and spans and the settings reference_area and
// reference_length (unconverted, null allowed).
struct ReferenceGeometry {
  Value area;
  Value length;
};
ReferenceGeometry reference_geometry(const WingSkill& skill);

// The command text of `initialize_from` when it asks for a warm start: any
// value but null, false, a zero number, an empty text, list or mapping.
std::optional<std::string> warm_start_source(const Value& initialize_from);

// "python script_workflow_helpers.py stage-warm-start --initialize-from SRC
//  --case-dir . > log_warmstart.txt 2>&1 || exit $?"
std::string warm_start_line(std::string_view source);

// The driver's own option for a warm start: "-initialize_from=SRC".
std::string initialize_from_token(std::string_view source);

// The solver line, token by token: "mpirun -np N", "python", the driver
// script, then options.  List options keep what the host's quoted_values
// returned until the line is joined, where every word must be a text.
class SolverCommand {
 public:
  SolverCommand(std::int64_t n_cpu_cores, std::string_view driver_script);

  void token(std::string text);
  // Option word ending in "=" followed directly by the value's text.
  void option(std::string_view option_word, std::string value_text);
  // Option word followed by one token per word of quoted_values(list).
  void list_option(const WingSkill& skill, std::string_view option_word, const Value& list);
  // Option word followed by one token per entry of `entries`, each its
  // command text; `what` names the value when it is not a list.
  void entries_option(std::string_view option_word, const Value& entries, std::string_view what);

  // The tokens joined with one blank, then " > RUN_LOG 2>&1".
  std::string line(std::string_view run_log) const;

 private:
  List tokens_;
};

// The flow options that open both simulations' solver lines, in this order:
// -angle_of_attack=, -fixed_lift_coeff=, -mach_number= (floating),
// -solver_name= (the input `prepare` stored) and -turbulence_model= (the setting).
void add_flow_condition_options(const WingSkill& skill, SolverCommand& solver);

// The chain: the warm-start line when there is one, the solver line,
// "reconstructPar -withZero" and "rm -rf processor*" appending to the run
// log, the skill's further lines, and "touch run_finished.pid".
List solver_chain(const std::optional<std::string>& warm_start, const std::string& solver_line,
                  std::string_view run_log, const std::vector<std::string>& further_lines);

// The simulations' export of the flow result: the old VTK folder removed,
// the wing and symmetry patches of the latest time written with the fields
// U, p, T, rho and nut as one boundary file, and that file moved up to
// VTK/boundary.vtp (a move that never fails the chain); each appends to the
// run log.
std::vector<std::string> boundary_export_lines(std::string_view run_log);

// What the optimizations' run reviews test once the run log exists: the
// fail note for result files that are missing, or nothing when all exist.
using RunResultsCheck = std::function<std::optional<std::string>()>;

// The run review: the host's pending record while the marker is absent;
// then fail with `missing_note` when the run log is not a regular file; then
// fail with the note of `results_check`, if there is one and it has a note;
// otherwise pass.
Value review_run_log(WingSkill& skill, std::string_view pending_message, std::string_view run_log,
                     std::string_view missing_note, const RunResultsCheck& results_check = {});

}  // namespace skyloft::wing
