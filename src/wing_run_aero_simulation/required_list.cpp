/*
 * Checks that a value holds a list and returns its items by reference, or throws a TypeError that
 * names the value.
 */
#include "wing_run_aero_simulation/required_list.hpp"

#include <fmt/format.h>

#include "skyloft/errors.hpp"

namespace skyloft::wing {

const List& required_list(const Value& value, std::string_view what) {
  if (!value.is_list()) throw TypeError(fmt::format("{} must be a list, not {}", what, value.kind_name()));
  return value.as_list();
}

}  // namespace skyloft::wing
