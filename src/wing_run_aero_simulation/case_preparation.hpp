#pragma once

// The solver skills' `prepare`: the host checks the CST coefficients and
// chooses the flow solver, the workflow script prepares the case in the
// foreground and writes the coefficients (fitted from the airfoil profiles
// when none were given) to cst_coeffs.prepare.json, which is read back into
// `inputs`.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "skyloft/value.hpp"
#include "wing_generate_cfd_mesh/skill_metadata.hpp"

namespace skyloft::wing {

inline constexpr std::string_view kPreparedCoeffsFile = "cst_coeffs.prepare.json";
inline constexpr std::string_view kSupersonicSolver = "DAHisaFoam";

// How resolve_solver_name receives the supersonic solver and the Mach
// boundary: as third and fourth positional arguments, or by the keywords
// supersonic_solver_name and transonic_mach_boundary.
enum class SolverChoiceArguments { Positional, Keywords };

// Stores `solver_name` in `inputs` as soon as the host has chosen it, and
// replaces `cst_coeffs` only once the file has been read back; an error on
// the way leaves what was stored so far.
void prepare_solver_case(WingSkill& skill, SolverChoiceArguments solver_choice = SolverChoiceArguments::Positional);

// The number of sections: one chord per section.  A TypeError names an
// input `chords` without a length.
std::size_t section_count(const Value& chords);

// The prerequisite review that tests the given case-relative paths for
// existence (a file or a folder): pass when all are there, otherwise fail
// with `note_prefix` followed by the missing full paths in list notation.
Value review_prerequisite_files(const WingSkill& skill, const std::vector<std::string_view>& relative_paths,
                                std::string_view note_prefix);

// The coefficient part of the preparation command: " --cst-coeffs " and the
// coefficients as floating text for a list (also an empty one), nothing for null.
std::string cst_coeffs_argument(const Value& cst_coeffs);

// The workflow script's prepare-wing-case line.  Each profile name is its
// own word; the coefficient part comes last, after " --case-dir .".
std::string case_preparation_command(const Value& airfoil_profiles, std::int64_t n_cst_coeffs, const Value& solver_name,
                                     const Value& turbulence_model, std::string_view cst_coeffs_arg);

}  // namespace skyloft::wing
