#pragma once

// Values that must hold a list before a phase iterates them.  The bare
// kind error of a value ("expected list, got float") does not say which
// input or setting was wrong, so these name it.

#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft::wing {

// The items of `value`; a TypeError naming `what` ("input 'spans'") and the
// kind found when it is not a list.
const List& required_list(const Value& value, std::string_view what);

}  // namespace skyloft::wing
