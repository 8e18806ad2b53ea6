#pragma once

// Text that the host writes onto shell command lines.

#include <string>
#include <string_view>

#include "skyloft/value.hpp"

namespace skyloft::host {

// One shell word holding exactly `text`: unchanged when it is made only of
// A-Z a-z 0-9 @ % + = : , . / _ - (and not empty), otherwise POSIX
// single-quoted, each ' inside written '"'"'.
std::string shell_word(std::string_view text);

// The command text of a list item: a whole number in decimal, a
// floating-point number in floating text (5000000.0, 1e-05), a text
// unchanged, None/True/False for null and truth values.  Lists and mappings
// have no command text: a TypeError.
std::string item_command_text(const Value& item);

}  // namespace skyloft::host
