#pragma once

#include <string>
#include <string_view>

namespace skyloft {

// One POSIX shell word holding exactly `text`: unchanged when it is made only
// of A-Z a-z 0-9 @ % + = : , . / _ - (and is not empty), otherwise
// single-quoted with each ' inside written '"'"', so that the shell runs
// nothing a value holds.
std::string shell_word(std::string_view text);

}  // namespace skyloft
