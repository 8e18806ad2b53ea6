#pragma once

// The optimizer an optimization runs, and the log that optimizer writes.

#include <string>
#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft::wing {

// The text form of the input `optimizer` (a value that is not a text in its
// plain text), upper-cased; it is not checked against the optimizers known.
std::string optimizer_name(const Value& optimizer);

// "opt_IPOPT.txt", "opt_SNOPT_summary.txt" or "opt_SLSQP.txt" for the
// upper-cased names IPOPT, SNOPT and SLSQP; any other name reads SLSQP's.
std::string_view optimizer_log(std::string_view optimizer_name);

}  // namespace skyloft::wing
