#pragma once

// The coupled convergence metrics (`AeroStructAnalysisMetrics`) of a parsed
// coupled log: its flags and counts, the coupling tolerances in force, the
// final coupling residuals and their orders above the tolerances, the change
// of each force coefficient over the last two coupling iterations, their
// oscillation, and the residual drop of the last flow solution.

#include <functional>

#include "skyloft/value.hpp"

namespace skyloft::wing {

// Reads the tolerance pair [rtol, atol] from a solver script.
using ToleranceReader = std::function<Value(const Value& script_file)>;
// Orders of magnitude by which a residual lies above a tolerance.
using OrdersAboveTol = std::function<Value(const Value& value, const Value& tol)>;

// `data` is the record of a coupled log; every one of its ten keys must be
// there.  A tolerance that is given (not null) is used as given; only when
// one is missing does `read_tolerances` read `script_file`, once, and fill in
// only the missing one.  A `script_file` that is neither text nor null is a
// TypeError before anything else.
Value build_aero_struct_metrics(const Value& data, const Value& script_file, const Value& nlbgs_rel_tol,
                                const Value& nlbgs_abs_tol, const ToleranceReader& read_tolerances,
                                const OrdersAboveTol& orders_above);

}  // namespace skyloft::wing
