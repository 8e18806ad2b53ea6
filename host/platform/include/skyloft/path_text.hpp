#pragma once

// Texts that are handed to the system as paths.  The system reads a path up
// to its first NUL byte, so a text holding one (a value can: JSON writes it
// as \u0000) would name another file than the one given.

#include <string_view>

namespace skyloft {

inline bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Raises a ValueError when `path` holds a NUL character, showing the path as
// a JSON text after `what` (what the path is, such as "log_file").
void require_path_without_nul(std::string_view path, std::string_view what);

}  // namespace skyloft
