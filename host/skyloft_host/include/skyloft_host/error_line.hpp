#pragma once

// Errors as a user sees them: one line "<Kind>: <message>".

#include <exception>
#include <string>

namespace skyloft::host {

// The kind of a system error (Error::kind()), or a name for the standard
// failures ("MemoryError", "IndexError", "Error"), then ": " and the message.
std::string error_line(const std::exception& error);

}  // namespace skyloft::host
