/*
 * Turns the record parsed from a coupled log into convergence metrics. `build_aero_struct_metrics`
 * checks `script_file` and `data`, then fills in any missing tolerance through the
 * `read_tolerances` callback. It takes the last coupling iteration's residuals and gets their
 * orders above tolerance from the `orders_above` callback. For the three force series it computes
 * the last value, the change over the last two items and the `_std` spread, and it reports the
 * largest spread. For every initial-residual field it computes the orders of drop. The helpers
 * raise `KeyError` or `TypeError` with the offending key, so a bad record fails before any output
 * is built.
 */
#include "wing_run_aero_struct_simulation/aero_struct_metrics.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "skyloft/errors.hpp"
#include "skyloft_wing/numeric_helpers.hpp"

namespace skyloft::wing {
namespace {

// `kSeries` and `kForceNames` are index-aligned: the k-th series is reported under the k-th name
// in `force_std`.
constexpr std::array<std::string_view, 3> kSeries = {"nlbgs_cd", "nlbgs_cl", "nlbgs_cm"};
constexpr std::array<std::string_view, 3> kForceNames = {"CD", "CL", "CM"};

const Value& data_key(const Map& data, std::string_view key) {
  const Value* value = data.find(key);
  if (value == nullptr) throw KeyError(fmt::format("the log record has no '{}'", key));
  return *value;
}

// A coefficient series: a list whose items must all be numbers as soon as
// arithmetic needs them (two items or more).
const List& series(const Map& data, std::string_view key) {
  const Value& value = data_key(data, key);
  if (!value.is_list()) throw TypeError(fmt::format("{} must be a list, not {}", key, value.kind_name()));
  const List& items = value.as_list();
  // Lists with zero or one item are returned unchecked, so a lone non-number passes through and
  // `final_of` reports it as is.
  if (items.size() >= 2) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i].is_number()) {
        throw TypeError(fmt::format("{} must hold numbers, item {} is {}", key, i, items[i].kind_name()));
      }
    }
  }
  return items;
}

// |last - second to last|, a whole number when both are whole numbers.
Value delta_last_two(const List& items) {
  // Fewer than two items gives null rather than zero.
  if (items.size() < 2) return Value();
  const Value& last = items[items.size() - 1];
  const Value& before = items[items.size() - 2];
  if (last.is_int() && before.is_int()) {
    std::int64_t diff = 0;
    // Integers stay integers unless the subtraction overflows or gives `INT64_MIN`, whose negation
    // would overflow; those cases fall back to doubles. For example, 9 and 5 give 4, while 9.0 and
    // 5 give 4.0.
    if (!__builtin_sub_overflow(last.as_int(), before.as_int(), &diff) && diff != INT64_MIN) {
      return Value(diff < 0 ? -diff : diff);
    }
  }
  return Value(std::fabs(last.numeric() - before.numeric()));
}

// The largest of the values that are not null, the first one kept on ties
// and against NaN, as a running maximum does.
Value largest(const List& values) {
  // `best` starts null, so an empty or all-null list yields null. A NaN never wins the `>` test,
  // but one seen first stays.
  Value best;
  for (const Value& v : values) {
    if (v.is_null()) continue;
    if (best.is_null() || v.numeric() > best.numeric()) best = v;
  }
  return best;
}

// Minus log10 of the last initial residual: how many orders it lies below 1.
Value drop_orders(const Value& residuals, std::string_view field) {
  if (residuals.is_null()) return Value();
  if (!residuals.is_list()) {
    throw TypeError(fmt::format("last_init_res['{}'] must be a list, not {}", field, residuals.kind_name()));
  }
  const List& items = residuals.as_list();
  if (items.empty()) return Value();
  const Value& last = items.back();
  if (!last.is_number()) {
    throw TypeError(fmt::format("last_init_res['{}'] must end in a number, not {}", field, last.kind_name()));
  }
  // A zero, negative or NaN residual gives null. For example, 1e-6 gives 6.0 and 10 gives -1.0.
  if (!(last.numeric() > 0.0)) return Value();
  return Value(-std::log10(last.numeric()));
}

}  // namespace

Value build_aero_struct_metrics(const Value& data, const Value& script_file, const Value& nlbgs_rel_tol,
                                const Value& nlbgs_abs_tol, const ToleranceReader& read_tolerances,
                                const OrdersAboveTol& orders_above) {
  if (!script_file.is_text() && !script_file.is_null()) {
    throw TypeError(fmt::format("script_file must be a text path or null, not {}", script_file.kind_name()));
  }
  if (!data.is_map()) throw TypeError(fmt::format("data must be a mapping, not {}", data.kind_name()));
  const Map& log = data.as_map();

  Value rtol = nlbgs_rel_tol;
  Value atol = nlbgs_abs_tol;
  // The reader is called at most once, and only when a tolerance is null. Its first item fills
  // `rtol` and its second fills `atol`.
  if (rtol.is_null() || atol.is_null()) {
    const Value parsed = read_tolerances(script_file);
    if (rtol.is_null()) rtol = parsed.as_list().at(0);
    if (atol.is_null()) atol = parsed.as_list().at(1);
  }

  const Value& iters = data_key(log, "nlbgs_iters");
  Value final_abs;
  Value final_rel;
  // Only the last item of `nlbgs_iters` is checked and read. If the value is not set, both final
  // residuals stay null and `orders_above` receives null.
  if (iters.is_set()) {
    if (!iters.is_list()) throw TypeError(fmt::format("nlbgs_iters must be a list, not {}", iters.kind_name()));
    const Value& last = iters.as_list().back();
    if (!last.is_map()) {
      throw TypeError(fmt::format("the items of nlbgs_iters must be mappings, not {}", last.kind_name()));
    }
    final_abs = data_key(last.as_map(), "abs_res");
    final_rel = data_key(last.as_map(), "rel_res");
  }
  const Value abs_orders = orders_above(final_abs, atol);
  const Value rel_orders = orders_above(final_rel, rtol);

  std::array<const List*, 3> lists{};
  // All three series are checked before any spread is computed, so a type error in one stops the
  // whole build.
  for (std::size_t k = 0; k < kSeries.size(); ++k) lists[k] = &series(log, kSeries[k]);

  Map force_std;
  List stddevs;
  for (std::size_t k = 0; k < kSeries.size(); ++k) {
    // Each spread goes both into `force_std` under its force name and into `stddevs`, which feeds
    // `worst_force_std`.
    Value deviation = _std(Value(*lists[k]));
    stddevs.push_back(deviation);
    force_std.set(std::string(kForceNames[k]), std::move(deviation));
  }

  const Value& init_res = data_key(log, "last_init_res");
  if (!init_res.is_map()) {
    throw TypeError(fmt::format("last_init_res must be a mapping, not {}", init_res.kind_name()));
  }
  Map drops;
  // Every field of `last_init_res` gets an entry, null when its list is null, empty or ends in a
  // non-positive value.
  for (const auto& [field, residuals] : init_res.as_map()) drops.set(field, drop_orders(residuals, field));

  // An empty series reports null as its final value.
  const auto final_of = [](const List& items) { return items.empty() ? Value() : items.back(); };
  Map out;
  out.set("has_nan_inf", data_key(log, "has_nan_inf"));
  out.set("nlbgs_converged", data_key(log, "nlbgs_converged"));
  out.set("n_nlbgs", data_key(log, "n_nlbgs"));
  out.set("n_primal_runs", data_key(log, "n_primal_runs"));
  out.set("n_cfd_converged", data_key(log, "n_cfd_converged"));
  out.set("rtol", rtol);
  out.set("atol", atol);
  out.set("final_cd", final_of(*lists[0]));
  out.set("final_cl", final_of(*lists[1]));
  out.set("final_cm", final_of(*lists[2]));
  out.set("final_abs_residual", final_abs);
  out.set("final_rel_residual", final_rel);
  out.set("final_abs_tol_orders", abs_orders);
  out.set("final_rel_tol_orders", rel_orders);
  out.set("cd_delta_last_two", delta_last_two(*lists[0]));
  out.set("cl_delta_last_two", delta_last_two(*lists[1]));
  out.set("cm_delta_last_two", delta_last_two(*lists[2]));
  out.set("force_std", Value(std::move(force_std)));
  out.set("worst_force_std", largest(stddevs));
  out.set("last_primal_residual_drop_orders", Value(std::move(drops)));
  // The record's `nlbgs_iters` value is passed through unchanged, including when it is not set.
  out.set("nlbgs_iters", iters);
  return Value(std::move(out));
}

}  // namespace skyloft::wing
