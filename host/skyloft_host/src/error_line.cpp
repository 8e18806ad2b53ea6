/*
 * Turns any exception into one line of the form "Kind: message", with newlines and carriage
 * returns replaced by blanks.
 */
#include "skyloft_host/error_line.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <new>
#include <stdexcept>

#include "skyloft/errors.hpp"

namespace skyloft::host {
namespace {

std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

// Errors of the host's own hierarchy give their own kind. bad_alloc maps to MemoryError,
// out_of_range to IndexError and filesystem_error to FileError; anything else is plain "Error".
std::string error_line(const std::exception& error) {
  const char* kind = "Error";
  if (const auto* system = dynamic_cast<const Error*>(&error)) {
    kind = system->kind();
  } else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    kind = "MemoryError";
  } else if (dynamic_cast<const std::out_of_range*>(&error) != nullptr) {
    kind = "IndexError";
  } else if (dynamic_cast<const std::filesystem::filesystem_error*>(&error) != nullptr) {
    kind = "FileError";
  }
  return fmt::format("{}: {}", kind, one_line(error.what()));
}

}  // namespace skyloft::host
