#pragma once

// The log of a coupled aero-structural run condensed into its record
// (`AeroStructLogData`): coupling iterations and their residuals, whether
// the coupling converged, the force coefficients per coupling-iteration
// block, the number of flow solutions and converged-function lines, the
// initial residuals of the last flow solution, and whether NaN or Inf shows.
//
// The record is the one that these patterns give, matched against the whole
// decoded text (Unicode classes; "^" in line mode; [^\S\n] is whitespace
// other than a line feed):
//
//   coupling iteration  NL:[^\S\n]+NLBGS[^\S\n]+(\d+)[^\S\n]+;[^\S\n]+(N)[^\S\n]+(N)
//   block cut           NL:[^\S\n]+NLBGS[^\S\n]+\d+[^\S\n]+;
//   convergence marker  the text "NL: NLBGS Converged"
//   coefficient         ^CD:\s*(N)(?:[^\S\n]+\w+:[^\S\n]*(N))?   (also CL, CM)
//   primal run          Running Primal Solver\s+\d+
//   converged function  Function\s+CD\s+std\s+(N)\s+satisfied the prescribed tolerance\s+(N)
//   initial residual    ^U0\s+initRes:\s*(N)   (also U1, U2, he, p, nuTilda)
//   NaN/Inf word        \b(nan|inf)\b, ignoring letter case
//
// with N the number text [\d.eE+\-]+.  A coupling line, and the optional
// second name and number of a coefficient line, never reach past their own
// line: the usual CD, CL and CM lines one under the other each keep their
// own value, and a coupling line with one number adds nothing.

#include <string>
#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft::wing {

// Parses decoded text (valid UTF-8 with "\n" line ends, as `read_log_text`
// gives).  A malformed number in a line whose number the record takes
// raises a ValueError that quotes it.
Value parse_aero_struct_text(std::string_view text);

// Parses raw bytes, decoding them in place first.
Value parse_aero_struct_bytes(std::string bytes);

// Parses the file at `path`, taken exactly as given.  A file that cannot be
// read raises a FileError.
Value parse_aero_struct_file(const std::string& path);

}  // namespace skyloft::wing
