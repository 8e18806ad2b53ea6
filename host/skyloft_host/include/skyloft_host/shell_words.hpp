#pragma once

// Text that the host writes onto shell command lines.

#include <string>
#include <string_view>

#include "skyloft/shell_quote.hpp"
#include "skyloft/value.hpp"

namespace skyloft::host {

// The command text of a list item: a whole number in decimal, a
// floating-point number in floating text (5000000.0, 1e-05), a text
// unchanged, None/True/False for null and truth values.  Lists and mappings
// have no command text: a TypeError.
std::string item_command_text(const Value& item);

}  // namespace skyloft::host
