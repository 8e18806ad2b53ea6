#pragma once

// The coupling tolerances in force and how far a residual lies above one.

#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft::wing {

// The relative and absolute tolerance of the coupled solver's NLBGS solver as
// the script sets them: for each, the first NonlinearBlockGS(...) call whose
// arguments before its first ")" set `rtol` (or `atol`) to a literal number.
// Searches the text of the script with
//   NonlinearBlockGS\s*\([^)]*rtol\s*=\s*([\d.eE+\-]+)   (and atol)
// Returns the pair [rtol, atol], null for one not found.  A path that is not
// text is a TypeError; one that names no regular file gives [null, null]
// without reading anything; a file that cannot be read is a FileError and a
// malformed number a ValueError.
Value parse_nlbgs_tolerances(const Value& script_file);

// The same on a script's decoded text.
Value nlbgs_tolerances_in(std::string_view script_text);

// Orders of magnitude by which `value` lies above `tol`: log10(value / tol),
// negative below it.  Null when either is null or not positive.  A quotient
// that leaves the double range is measured as log10(value) - log10(tol), so
// far-apart values still give their true distance.  Anything but a number
// or null (truth values included) is a TypeError.
Value orders_above_tol(const Value& value, const Value& tol);

}  // namespace skyloft::wing
